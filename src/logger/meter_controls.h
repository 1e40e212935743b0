#pragma once
// The meter front panel: function buttons, display-mode list, range, the two Hold
// boxes and the memory pages. Handlers keep no state: the window shows what the
// instrument answers.
#include <QString>

namespace rovozo {

class CommandChannel;
class LoggerModes;
class TrendPlot;
struct ChannelState;
struct LoggerState;
struct MainForm;

class MeterControls {
public:
    static constexpr int LastPage = 15;

    MeterControls(MainForm& form, const ChannelState& ch, const LoggerState& log, CommandChannel& channel,
                  LoggerModes& loggerModes, TrendPlot& trend);

    void optFun_Click(int index);
    void cmbDmod_Click();
    void chkDmAt_Click();
    void mrgUD_Click(int index);
    void chkHold_Click();
    void chkMhld_Click();
    void chkMld_Click();
    void madUD_Click(int index);

    // The page number of txtMad: its leading whole number (0 when there is none),
    // not clamped.
    int pageNumber() const;

private:
    bool trendMode() const;
    // ";STS??" while the window shows the instrument logging, else nothing.
    QString statusWhileLogging() const;
    void restartTrendIfShown();

    MainForm& form_;
    const ChannelState& ch_;
    const LoggerState& log_;
    CommandChannel& channel_;
    LoggerModes& loggerModes_;
    TrendPlot& trend_;
};

}  // namespace rovozo
