#pragma once
// The main window's controls, by the names the program has always used. This is
// the state of the instrument as the window shows it; the logic reads and writes it,
// the Qt view mirrors it. The constructor sets the design-time captions, values and
// the outline geometry (twips); each subsystem adds what it draws at design time.
#include <array>

#include "platform/controls.h"

namespace rovozo {

struct MainForm {
    MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    Window frmMain;

    // Top row and link.
    Button cmdClock, cmdSprint;
    std::array<Button, 2> cmdBttn;  // 0 "L I N K", 1 "Exit"
    TabControl SSTab1;              // 0 "Scope", 1 "DMM && Logger"
    StatusBar StatusBar1;

    // Left group, both tabs.
    Panel picMscope;
    Label lblMname;
    std::array<Lamp, 2> Txled;  // 0 TX, 1 RX
    Label lblSTime;             // "S/time"
    TextBox txtSTime;
    Button cmdStart;
    Timer tmrInt;  // sampling poll
    Timer tmrCom;  // serial answer time-out

    // Scope screen and its readouts.
    PictureSurface picScope;
    std::array<Label, 2> posDV;    // channel zero markers "CHA" / "CHB"
    Label posT;                    // trigger level marker
    Label markT;                   // horizontal trigger position marker
    Label lblDmm;                  // meter text on the scope screen
    Label panAfn;                  // function name ("afn")
    std::array<Label, 6> lblSinf;  // summary line under the screen

    // Scope control group.
    Panel panScon;
    std::array<Panel, 3> picScon;        // "CH A", "CH B", "Horiz && Trigger"
    std::array<Button, 2> cmdVu, cmdVd;  // V/DIV up, down per channel
    std::array<CheckBox, 2> chkVac, chkVat, chkVof;
    std::array<Label, 2> lblVd;
    std::array<Slider, 2> sldPosV;
    std::array<Button, 2> cmdTud;  // time/div up, down
    Label lblHd;
    CheckBox chkHat;
    Slider sldPosH;
    CheckBox chkAt, chkSgl;
    Button cmdSlp;
    OptionGroup optTSGroup;
    std::array<OptionButton, 3> optTS;  // CHA, CHB, EXT
    Slider trgLvl;
    Panel fraFun;  // "Measurement Function"
    ComboBox cmbFun;
    std::array<Label, 2> lblMeas;  // automatic measurements of A and B, under cmbFun
    Panel fraMem;                  // "Memory Managements"
    TextBox txtMad;
    std::array<Button, 2> madUD;  // page down, up
    CheckBox chkMld, chkMhld;
    std::array<TextBox, 2> txtFn;  // file-name boxes per tab
    std::array<Button, 2> cmdSave, cmdLoad;

    // Meter view.
    PictureSurface picDmm;
    Label dmmMrdg, dmmMrge;  // reading, range and unit
    OptionGroup optFunGroup;
    std::array<OptionButton, 8> optFun;  // DCV ACV OHM BZ FRQ RPM P/W Dty
    CheckBox chkDmAt;
    std::array<Button, 2> mrgUD;  // range down, up

    // Logger group.
    Panel panDlog;
    Label lblDttl;  // " DATA LOGGER " / " TREND PLOT "
    ComboBox cmbDmod;
    Grid grdLog;
    Panel panTrd;
    PictureSurface picTrd;
    ProgressBar barTrd;
    std::array<Label, 8> vdtrd;  // trend scale labels
    Button cmdLprt;
    OptionGroup optFmtGroup;
    std::array<OptionButton, 2> optFmt;  // "txt", "xls"

    // Logger panel.
    std::array<Panel, 2> picSwin;  // 0 logger panel, 1 statistics panel
    std::array<Label, 4> lblSrdg;
    OptionGroup optLogGroup;
    std::array<OptionButton, 2> optLog;
    std::array<TextBox, 3> txtLog;
    Panel picStm;
    std::array<Button, 2> cmdSud;  // span "<", ">"
    Label lblStm;
    std::array<Button, 2> cmdLog;  // 0 "Set", 1 "Clear"
    CheckBox chkLog1, chkLog0;     // "Start"/"Stop", "Recall"
    Button cmdSetup;

    // Statistics panel.
    std::array<Label, 5> lblXrdg, lblYdg;
    std::array<Button, 1> cmdSub;  // "Reset"
    CheckBox chkSub, chkHold;

    // Setting panel.
    Panel picSet;
    std::array<Label, 2> lblSet;
    std::array<TextBox, 2> txtSet;
    std::array<Button, 2> cmdSet;  // "Set", "Exit"
};

}  // namespace rovozo
