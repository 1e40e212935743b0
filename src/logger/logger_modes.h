#pragma once
// The logger modes and their panels: which of the logger panel (picSwin(0)), the
// statistics panel (picSwin(1)) and the setting panel (picSet) fills the meter
// view's lower part, and how their shared labels read in each mode. The three share
// one place: at most one of them is visible at any time.
#include <QString>

namespace rovozo {

struct MainForm;

class LoggerModes {
public:
    // Positions of cmbDmod; the instrument numbers them one higher.
    enum Mode { DataLogger = 0, Record = 1, Relative = 2, Compare = 3, TrendPlot = 4 };

    enum class Panel { None, Logger, Statistics, Setting };

    explicit LoggerModes(MainForm& form);
    // Lays the panels out for a mode and shows its panel. An open setting panel stays
    // open in RELATIVE and COMPARE (its labels follow the mode) and closes in the
    // other modes. Any other index hides every panel and changes nothing else.
    // Never touches the grid or the trend panel.
    void setSubPan(int index);

    // Shows one panel of the lower part and hides the others.
    void showPanel(Panel panel);
    // SetUp: the setting panel in place of the statistics.
    void openSetting();
    // Exit: the panel of the current mode in place of the setting panel.
    void closeSetting();

private:
    // The panel a mode shows when no setting panel is open.
    static Panel panelOf(int mode);
    void loggerTexts(const char* const (&srdg)[4], const char* opt0, const char* opt1);
    void statisticsCaptions(const char* const (&xrdg)[5]);

    MainForm& form_;
};

}  // namespace rovozo
