#pragma once
// The logger modes and their panels: which of the logger panel (picSwin(0)) and the
// statistics panel (picSwin(1)) fills the meter view's lower part, and how their
// shared labels read in each mode.
#include <QString>

namespace rovozo {

class AppContext;

class LoggerModes {
public:
    // Positions of cmbDmod; the instrument numbers them one higher.
    enum Mode { DataLogger = 0, Record = 1, Relative = 2, Compare = 3, TrendPlot = 4 };

    explicit LoggerModes(AppContext& ctx);
    // Lays the panels out for a mode; any other index leaves both panels hidden and
    // changes nothing else. Never touches picSet, the grid or the trend panel.
    void setSubPan(int index);

private:
    void loggerTexts(const char* const (&srdg)[4], const char* opt0, const char* opt1);
    void statisticsCaptions(const char* const (&xrdg)[5]);

    AppContext& ctx_;
};

}  // namespace rovozo
