#include "logger/logger_modes.h"

#include "app/app_context.h"

namespace rovozo {

LoggerModes::LoggerModes(AppContext& ctx) : ctx_(ctx) {}

void LoggerModes::loggerTexts(const char* const (&srdg)[4], const char* opt0, const char* opt1) {
    MainForm& f = ctx_.form;
    for (int i = 0; i < 4; ++i) f.lblSrdg[i].setCaption(QString::fromLatin1(srdg[i]));
    f.optLog[0].setCaption(QString::fromLatin1(opt0));
    f.optLog[1].setCaption(QString::fromLatin1(opt1));
}

void LoggerModes::statisticsCaptions(const char* const (&xrdg)[5]) {
    for (int i = 0; i < 5; ++i) ctx_.form.lblXrdg[i].setCaption(QString::fromLatin1(xrdg[i]));
}

void LoggerModes::setSubPan(int index) {
    MainForm& f = ctx_.form;
    f.picSwin[0].setVisible(false);
    f.picSwin[1].setVisible(false);
    switch (index) {
    case DataLogger:
        f.cmdSetup.setEnabled(false);
        loggerTexts({"Sample Method:", "Sample Time(sec):", "Start Address:", "Stop Address:"}, "Time", "Peak");
        f.txtLog[2].setVisible(true);
        f.picStm.setVisible(false);
        f.chkLog0.setVisible(true);
        f.picSwin[0].setVisible(true);
        break;
    case Record:
        statisticsCaptions({"MAX:", "AVG:", "MIN:", "Total Samples:", "Elapsed Time:"});
        f.cmdSetup.setEnabled(false);
        f.picSwin[1].setVisible(true);
        break;
    case Relative:
        statisticsCaptions({"REF:", "DIF:", "ERR:", "Mean ERR:", "Elapsed Time:"});
        f.lblSet[0].setCaption("Reference:");
        f.lblSet[1].setVisible(false);
        f.txtSet[1].setVisible(false);
        f.cmdSetup.setEnabled(true);
        f.picSwin[1].setVisible(true);
        break;
    case Compare:
        statisticsCaptions({"HI Limit:", "LO Limit:", "Reading:", "Pass Muster:", "Elapsed Time:"});
        f.lblSet[0].setCaption("HI Limit:");
        f.lblSet[1].setVisible(true);
        f.txtSet[1].setVisible(true);
        f.cmdSetup.setEnabled(true);
        f.picSwin[1].setVisible(true);
        break;
    case TrendPlot:
        f.cmdSetup.setEnabled(false);
        loggerTexts({"Plot Mode:", "Offset:", "V/Division:", "H/Division:"}, "Line", "Dot");
        f.chkLog0.setVisible(false);
        f.txtLog[2].setVisible(false);
        f.picStm.setVisible(true);
        f.picSwin[0].setVisible(true);
        break;
    default:
        break;
    }
}

}  // namespace rovozo
