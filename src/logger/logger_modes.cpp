#include "logger/logger_modes.h"

#include "form/main_form.h"

namespace rovozo {

LoggerModes::LoggerModes(MainForm& form) : form_(form) {}

void LoggerModes::loggerTexts(const char* const (&srdg)[4], const char* opt0, const char* opt1) {
    MainForm& f = form_;
    for (int i = 0; i < 4; ++i) f.lblSrdg[i].setCaption(QString::fromLatin1(srdg[i]));
    f.optLog[0].setCaption(QString::fromLatin1(opt0));
    f.optLog[1].setCaption(QString::fromLatin1(opt1));
}

void LoggerModes::statisticsCaptions(const char* const (&xrdg)[5]) {
    for (int i = 0; i < 5; ++i) form_.lblXrdg[i].setCaption(QString::fromLatin1(xrdg[i]));
}

LoggerModes::Panel LoggerModes::panelOf(int mode) {
    switch (mode) {
    case DataLogger:
    case TrendPlot: return Panel::Logger;
    case Record:
    case Relative:
    case Compare: return Panel::Statistics;
    default: return Panel::None;
    }
}

void LoggerModes::showPanel(Panel panel) {
    MainForm& f = form_;
    // Hide first, so that two panels never show at once, not even in between.
    if (panel != Panel::Logger) f.picSwin[0].setVisible(false);
    if (panel != Panel::Statistics) f.picSwin[1].setVisible(false);
    if (panel != Panel::Setting) f.picSet.setVisible(false);
    if (panel == Panel::Logger) f.picSwin[0].setVisible(true);
    if (panel == Panel::Statistics) f.picSwin[1].setVisible(true);
    if (panel == Panel::Setting) f.picSet.setVisible(true);
}

void LoggerModes::openSetting() { showPanel(Panel::Setting); }

void LoggerModes::closeSetting() { showPanel(panelOf(form_.cmbDmod.listIndex())); }

void LoggerModes::setSubPan(int index) {
    MainForm& f = form_;
    const bool settingOpen = f.picSet.visible();
    switch (index) {
    case DataLogger:
        f.cmdSetup.setEnabled(false);
        loggerTexts({"Sample Method:", "Sample Time(sec):", "Start Address:", "Stop Address:"}, "Time", "Peak");
        f.txtLog[2].setVisible(true);
        f.picStm.setVisible(false);
        f.chkLog0.setVisible(true);
        break;
    case Record:
        statisticsCaptions({"MAX:", "AVG:", "MIN:", "Total Samples:", "Elapsed Time:"});
        f.cmdSetup.setEnabled(false);
        break;
    case Relative:
        statisticsCaptions({"REF:", "DIF:", "ERR:", "Mean ERR:", "Elapsed Time:"});
        f.lblSet[0].setCaption("Reference:");
        f.lblSet[1].setVisible(false);
        f.txtSet[1].setVisible(false);
        f.cmdSetup.setEnabled(true);
        break;
    case Compare:
        statisticsCaptions({"HI Limit:", "LO Limit:", "Reading:", "Pass Muster:", "Elapsed Time:"});
        f.lblSet[0].setCaption("HI Limit:");
        f.lblSet[1].setVisible(true);
        f.txtSet[1].setVisible(true);
        f.cmdSetup.setEnabled(true);
        break;
    case TrendPlot:
        f.cmdSetup.setEnabled(false);
        loggerTexts({"Plot Mode:", "Offset:", "V/Division:", "H/Division:"}, "Line", "Dot");
        f.chkLog0.setVisible(false);
        f.txtLog[2].setVisible(false);
        f.picStm.setVisible(true);
        break;
    default: break;
    }
    const bool hasSetting = index == Relative || index == Compare;
    showPanel(settingOpen && hasSetting ? Panel::Setting : panelOf(index));
}

}  // namespace rovozo
