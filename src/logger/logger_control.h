#pragma once
// Logger control: recall of the logger memory, start/stop logging, clear, the
// logger and setting-panel parameters, pause/reset and the trend span buttons.
// Every command goes out through ctx.channel->sendCmd.
#include <QString>

namespace rovozo {

class AppContext;

class LoggerControl {
public:
    explicit LoggerControl(AppContext& ctx);

    // How the last recall ended.
    enum class RecallEnd { NotRun, EndOfData, LinkLost, Refused, NoData };
    RecallEnd lastRecallEnd() const { return lastRecall_; }

    void chkLog0_Click();   // recall
    void chkLog1_Click();   // start or stop logging
    void cmdLog_Click(int index);
    void cmdSetup_Click();
    void cmdSet_Click(int index);
    void chkSub_Click();
    void cmdSub_Click(int index);
    void cmdSud_Click(int index);
    void txtFn_MouseDown(int index);

    // Clear: empty grid with headings, trend restarted, LogRow 1, LogEnd cleared,
    // then "DPC02;STS??".
    void clearLog();

private:
    void recall();
    // Sends one command; true when the link failed during the exchange.
    bool exchangeFailed(const QString& cmd);
    void showSpan();

    AppContext& ctx_;
    bool recalling_ = false;
    bool releasingLog1_ = false;
    RecallEnd lastRecall_ = RecallEnd::NotRun;
};

}  // namespace rovozo
