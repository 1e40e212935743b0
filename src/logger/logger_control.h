#pragma once
// Logger control: recall of the logger memory, start/stop logging, clear, the
// logger and setting-panel parameters, pause/reset and the trend span buttons.
// Every command goes out through ctx.channel->sendCmd.
#include <QString>

#include "link/transport.h"

namespace rovozo {

class Beeper;
class CommandChannel;
class Dialogs;
class LogFrames;
class LoggerModes;
class Sampling;
class TrendPlot;
struct ChannelState;
struct LoggerState;
struct MainForm;
struct ReplyState;

class LoggerControl {
public:
    // The time column of the row where an early-ended recall stopped.
    static inline const QString StopMarker = QStringLiteral("--STOP--");

    // `beeper` may be null.
    LoggerControl(MainForm& form, const ChannelState& ch, LoggerState& log, const ReplyState& rep,
                  CommandChannel& channel, LogFrames& logFrames, LoggerModes& loggerModes, Sampling& sampling,
                  TrendPlot& trend, Dialogs& dialogs, Beeper* beeper);

    // How the last recall ended, and what it brought.
    enum class RecallEnd { NotRun, EndOfData, LinkLost, Refused, NoData, GridFull };
    struct RecallOutcome {
        RecallEnd end = RecallEnd::NotRun;
        bool cleared = false;  // the grid was emptied for it (false: the grid is as it was)
        int records = 0;       // rows it wrote, the end record's included
    };
    const RecallOutcome& lastRecall() const { return lastRecall_; }
    RecallEnd lastRecallEnd() const { return lastRecall_.end; }
    // What the user is told about a recall that stopped before the end of the data
    // (empty for one that reached it, or that never began).
    static QString earlyEndText(const RecallOutcome& outcome);

    void chkLog0_Click();  // recall
    void chkLog1_Click();  // start or stop logging
    void cmdLog_Click(int index);
    void cmdSetup_Click();
    void cmdSet_Click(int index);
    void chkSub_Click();
    void cmdSub_Click(int index);
    void cmdSud_Click(int index);
    void txtFn_MouseDown(int index);

    // Clear: empty grid with headings, trend restarted, LogRow 1, LogEnd cleared,
    // then "DPC02;STS??", whose outcome it returns.
    Outcome clearLog();

private:
    void recall();
    // Marks the grid where an early-ended recall stopped and tells the user.
    void reportEarlyEnd();
    void showSpan();

    MainForm& form_;
    const ChannelState& ch_;
    LoggerState& log_;
    const ReplyState& rep_;
    CommandChannel& channel_;
    LogFrames& logFrames_;
    LoggerModes& loggerModes_;
    Sampling& sampling_;
    TrendPlot& trend_;
    Dialogs& dialogs_;
    Beeper* beeper_;
    bool recalling_ = false;
    bool releasingLog1_ = false;
    RecallOutcome lastRecall_;
};

}  // namespace rovozo
