#include "form/main_form.h"

namespace rovozo {

namespace {

template <typename T, size_t N>
void nameArray(std::array<T, N>& a, const char* base) {
    for (size_t i = 0; i < N; ++i) a[i].name = QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i);
}

template <size_t N>
void group(OptionGroup& g, std::array<OptionButton, N>& a) {
    for (auto& b : a) {
        g.add(&b);
        b.group = &g;
    }
}

void label(Label& l, const char* name, const QString& caption, int left, int top, int width, int height = 255,
           Color fore = colors::ButtonText) {
    l.name = QLatin1String(name);
    l.setCaption(caption);
    l.setGeometry(left, top, width, height);
    l.setForeColor(fore);
}

}  // namespace

MainForm::MainForm() {
    frmMain.name = "frmMain";
    frmMain.setCaption("Zedur Aduru");
    frmMain.setGeometry(0, 0, 10960, 5790);

    cmdClock.name = "cmdClock";
    cmdClock.setCaption("Clock Set");
    cmdClock.setGeometry(5760, 80, 1065, 300);
    cmdSprint.name = "cmdSprint";
    cmdSprint.setCaption("Screen Print");
    cmdSprint.setGeometry(6840, 80, 1185, 300);
    nameArray(cmdBttn, "cmdBttn");
    cmdBttn[0].setCaption("L I N K");
    cmdBttn[0].setGeometry(8040, 80, 1455, 320);
    cmdBttn[1].setCaption("Exit");
    cmdBttn[1].setGeometry(9480, 80, 1215, 320);

    SSTab1.name = "SSTab1";
    SSTab1.setGeometry(120, 120, 10605, 4815);
    SSTab1.setTabs(2);
    SSTab1.setTabCaption(0, "Scope");
    SSTab1.setTabCaption(1, "DMM && Logger");

    StatusBar1.name = "StatusBar1";
    StatusBar1.setGeometry(0, 5025, 10755, 300);
    StatusBar1.setPanel(2, "COM1:9600");
    StatusBar1.setPanel(3, "Disconnected");

    // Left group.
    picMscope.name = "picMscope";
    picMscope.setGeometry(120, 120, 4935, 4095);
    label(lblMname, "lblMname", "Rovozo", 240, 120, 1200);
    nameArray(Txled, "Txled");
    Txled[0].caption = "TX";
    Txled[1].caption = "RX";
    label(lblSTime, "lblSTime", "S/time", 2400, 120, 600);
    txtSTime.name = "txtSTime";
    txtSTime.setText("0.5");
    txtSTime.toolTip = "Sampling Time";
    cmdStart.name = "cmdStart";
    cmdStart.setCaption("Start");
    cmdStart.toolTip = "Start of Sampling";
    tmrInt.name = "tmrInt";
    tmrCom.name = "tmrCom";

    // Scope screen.
    picScope.name = "picScope";
    picScope.setGeometry(120, 480, 4695, 3375);
    nameArray(posDV, "posDV");
    label(posDV[0], "posDV(0)", "CHA", 90, 1200, 360, 255, colors::Red);
    label(posDV[1], "posDV(1)", "CHB", 90, 1920, 360, 255, rgb(0, 192, 0));
    label(posT, "posT", "T", 4320, 1560, 315, 255, colors::Red);
    label(markT, "markT", "T", 480, 960, 195, 135, colors::Red);
    markT.bold = true;
    label(lblDmm, "lblDmm", "", 480, 60, 2415, 255, rgb(255, 255, 0));
    lblDmm.fontSize = 11.25;
    lblDmm.bold = true;
    label(panAfn, "panAfn", "", 2040, 120, 2160, 255, rgb(255, 255, 0));
    nameArray(lblSinf, "lblSinf");
    label(lblSinf[0], "lblSinf(0)", "CHA/Div", 480, 3095, 735, 255, colors::Red);
    label(lblSinf[1], "lblSinf(1)", "CHB/Div", 1320, 3095, 735, 255, rgb(0, 192, 0));
    label(lblSinf[2], "lblSinf(2)", "Time/Div", 2140, 3095, 735, 255, rgb(255, 255, 0));
    label(lblSinf[3], "lblSinf(3)", "+", 3000, 3095, 135, 255, rgb(255, 255, 0));
    label(lblSinf[4], "lblSinf(4)", "Sour", 3240, 3095, 375, 255, rgb(255, 255, 0));
    label(lblSinf[5], "lblSinf(5)", "T/mode", 3680, 3095, 615, 255, rgb(255, 255, 0));

    // Scope controls.
    panScon.name = "panScon";
    panScon.setGeometry(5200, 120, 4960, 4095);
    nameArray(picScon, "picScon");
    picScon[0].setCaption("CH A");
    picScon[0].setGeometry(120, 360, 1260, 2400);
    picScon[1].setCaption("CH B");
    picScon[1].setGeometry(1440, 360, 1380, 2400);
    picScon[2].setCaption("Horiz && Trigger");
    picScon[2].setGeometry(2880, 360, 1980, 2400);
    nameArray(cmdVu, "cmdVu");
    nameArray(cmdVd, "cmdVd");
    nameArray(chkVac, "chkVac");
    nameArray(chkVat, "chkVat");
    nameArray(chkVof, "chkVof");
    nameArray(lblVd, "lblVd");
    nameArray(sldPosV, "sldPosV");
    for (int k = 0; k < 2; ++k) {
        cmdVu[k].toolTip = "V/DIV Up";
        cmdVd[k].toolTip = "V/DIV Down";
        chkVac[k].setCaption("AC");
        chkVac[k].toolTip = "Coupling AC/DC";
        chkVat[k].setCaption("AT");
        chkVat[k].toolTip = "V/Div Auto Set";
        chkVof[k].setCaption("OFF");
        chkVof[k].toolTip = "Waveform On/Off";
        sldPosV[k].vertical = true;
        sldPosV[k].setRange(21, 101);
        sldPosV[k].smallChange = 1;
        sldPosV[k].largeChange = 5;
    }
    sldPosV[0].setValue(41);
    sldPosV[0].toolTip = "CHA Position";
    sldPosV[1].setValue(81);
    sldPosV[1].toolTip = "CHB Position";
    nameArray(cmdTud, "cmdTud");
    cmdTud[0].toolTip = "Time/DIV Up";
    cmdTud[1].toolTip = "Time/DIV Down";
    lblHd.name = "lblHd";
    chkHat.name = "chkHat";
    chkHat.setCaption("AT");
    chkHat.toolTip = "Time/Div Auto Set";
    sldPosH.name = "sldPosH";
    sldPosH.setRange(3, 122);
    sldPosH.setValue(5);
    sldPosH.toolTip = "Horizontal Position";
    chkAt.name = "chkAt";
    chkAt.setCaption("Auto");
    chkSgl.name = "chkSgl";
    chkSgl.setCaption("Sgl");
    cmdSlp.name = "cmdSlp";
    cmdSlp.setCaption("+");
    nameArray(optTS, "optTS");
    group(optTSGroup, optTS);
    optTS[0].setCaption("CHA");
    optTS[1].setCaption("CHB");
    optTS[2].setCaption("EXT");
    trgLvl.name = "trgLvl";
    trgLvl.vertical = true;
    trgLvl.setRange(101, 193);
    trgLvl.setValue(144);
    trgLvl.toolTip = "Trigger Level";
    fraFun.name = "fraFun";
    fraFun.setCaption("Measurement Function");
    cmbFun.name = "cmbFun";
    cmbFun.toolTip = "DMM Function Selector";
    // Measurement readouts in fraFun's free space; shown once a record is drawn.
    nameArray(lblMeas, "lblMeas");
    label(lblMeas[0], "lblMeas(0)", "", 60, 730, 2040, 240, colors::Red);
    label(lblMeas[1], "lblMeas(1)", "", 60, 970, 2040, 240, rgb(0, 128, 0));
    for (auto& l : lblMeas) {
        l.fontSize = 6.75;
        l.setVisible(false);
    }
    fraMem.name = "fraMem";
    fraMem.setCaption("Memory Managements");
    txtMad.name = "txtMad";
    txtMad.setText("00");
    nameArray(madUD, "madUD");
    chkMld.name = "chkMld";
    chkMld.setCaption("Load");
    chkMhld.name = "chkMhld";
    chkMhld.setCaption("Hold");
    nameArray(txtFn, "txtFn");
    txtFn[0].setText("File Name");
    txtFn[1].setText("File Name");
    nameArray(cmdSave, "cmdSave");
    nameArray(cmdLoad, "cmdLoad");
    for (int i = 0; i < 2; ++i) {
        cmdSave[i].setCaption("Save");
        cmdLoad[i].setCaption("Load");
    }

    // Meter view.
    picDmm.name = "picDmm";
    picDmm.setGeometry(120, 480, 4695, 3495);
    picDmm.setVisible(false);
    dmmMrdg.name = "dmmMrdg";
    dmmMrge.name = "dmmMrge";
    nameArray(optFun, "optFun");
    group(optFunGroup, optFun);
    const char* funCaptions[8] = {"DCV", "ACV", "OHM", "BZ", "FRQ", "RPM", "P/W", "Dty"};
    for (int i = 0; i < 8; ++i) optFun[i].setCaption(funCaptions[i]);
    chkDmAt.name = "chkDmAt";
    chkDmAt.setCaption("Auto");
    nameArray(mrgUD, "mrgUD");

    // Logger group.
    panDlog.name = "panDlog";
    panDlog.setGeometry(5160, 120, 5055, 4095);
    panDlog.setVisible(false);
    lblDttl.name = "lblDttl";
    lblDttl.setCaption(" DATA LOGGER ");
    cmbDmod.name = "cmbDmod";
    grdLog.name = "grdLog";
    grdLog.setCols(4);
    grdLog.setRows(13);
    grdLog.setColWidth(1, 1200);
    panTrd.name = "panTrd";
    panTrd.setVisible(false);
    picTrd.name = "picTrd";
    picTrd.setGeometry(0, 0, 4670, 3015);
    barTrd.name = "barTrd";
    barTrd.setRange(0, 119);
    nameArray(vdtrd, "vdtrd");
    vdtrd[0].setCaption("R");
    vdtrd[1].setCaption("+100mV");
    vdtrd[2].setCaption("-100mV");
    vdtrd[3].setCaption("20Sec");
    vdtrd[4].setCaption(" / Div");
    vdtrd[6].setCaption("Offset:");
    vdtrd[7].setCaption("20Sec");
    cmdLprt.name = "cmdLprt";
    cmdLprt.setCaption("Print");
    nameArray(optFmt, "optFmt");
    group(optFmtGroup, optFmt);
    optFmt[0].setCaption("txt");
    optFmt[1].setCaption("xls");
    optFmt[0].setValue(true);

    // Logger panel.
    nameArray(picSwin, "picSwin");
    picSwin[1].setVisible(false);
    nameArray(lblSrdg, "lblSrdg");
    lblSrdg[0].setCaption("Sample Method:");
    lblSrdg[1].setCaption("Sample Time(Sec):");
    lblSrdg[2].setCaption("Start Address:");
    lblSrdg[3].setCaption("Stop Address:");
    nameArray(optLog, "optLog");
    group(optLogGroup, optLog);
    optLog[0].setCaption("Time");
    optLog[1].setCaption("Peak");
    optLog[0].setValue(true);
    nameArray(txtLog, "txtLog");
    txtLog[0].setText("00001");
    txtLog[1].setText("00000");
    txtLog[2].setText("17000");
    picStm.name = "picStm";
    picStm.setVisible(false);
    nameArray(cmdSud, "cmdSud");
    cmdSud[0].setCaption("<");
    cmdSud[1].setCaption(">");
    lblStm.name = "lblStm";
    nameArray(cmdLog, "cmdLog");
    cmdLog[0].setCaption("Set");
    cmdLog[1].setCaption("Clear");
    chkLog1.name = "chkLog1";
    chkLog1.setCaption("Start");
    chkLog1.pushStyle = true;
    chkLog0.name = "chkLog0";
    chkLog0.setCaption("Recall");
    chkLog0.pushStyle = true;
    cmdSetup.name = "cmdSetup";
    cmdSetup.setCaption("SetUp");

    // Statistics panel.
    nameArray(lblXrdg, "lblXrdg");
    nameArray(lblYdg, "lblYdg");
    const char* xCaptions[5] = {"MAX:", "AVG:", "MIN:", "TOTAL SAMPLES:", "ELAPSED TIME:"};
    for (int i = 0; i < 5; ++i) lblXrdg[i].setCaption(xCaptions[i]);
    nameArray(cmdSub, "cmdSub");
    cmdSub[0].setCaption("Reset");
    chkSub.name = "chkSub";
    chkSub.setCaption("Pause");
    chkSub.pushStyle = true;
    chkHold.name = "chkHold";
    chkHold.setCaption("Hold");

    // Setting panel.
    picSet.name = "picSet";
    picSet.setVisible(false);
    nameArray(lblSet, "lblSet");
    lblSet[0].setCaption("Reference:");
    lblSet[1].setCaption("LO Limit:");
    nameArray(txtSet, "txtSet");
    txtSet[0].setText("-1.234mV");
    txtSet[1].setText("-010.0mV");
    nameArray(cmdSet, "cmdSet");
    cmdSet[0].setCaption("Set");
    cmdSet[1].setCaption("Exit");
}

}  // namespace rovozo
