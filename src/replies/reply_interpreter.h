#pragma once
// The reply token interpreter: one token in, the window brought up to date.
// dspSinf is the failure boundary: a token that fails at some step (a value that
// does not convert, an index outside a table or a control array, a value a control
// rejects) ends there silently, keeping what it changed so far. Nothing escapes it
// and nothing is shown; the next token runs normally. The helpers below it throw.
// The caller sets RxUpdate for the whole call, so the change handlers that fire
// inside send nothing. The interpreter never sends a command.
#include <QString>
#include <QStringView>

namespace rovozo {

class Beeper;
class ReplyActions;
struct LinkSettings;
struct LoggerState;
struct MainForm;
struct ReplyState;
class CheckBox;

class ReplyInterpreter {
public:
    // `actions` reaches the panels, the trend plot and the log grid; `beeper` may be null.
    ReplyInterpreter(MainForm& form, ReplyState& rep, LoggerState& log, LinkSettings& link, ReplyActions& actions,
                     Beeper* beeper);
    void dspSinf(const QString& token);
    // One channel's vertical readouts from a "vda"/"vdb" code byte (low 8 bits used).
    // Throws on a sensitivity code outside its table, before changing anything.
    void dspVinf(int index, int num);

    // For diagnosis only: tokens that ended at a failing step.
    int failedTokens() const { return failedTokens_; }

private:
    void interpret(QStringView token);

    // Scope settings and the display function.
    void verticalPosition(int channel, int code);
    void timeBase(int code);
    void horizontalPosition(int code);
    void triggerLevel(int code);
    void trigger(int code);
    void displayFunction(QStringView token, int code);

    // Meter, logger and system replies.
    void meterReading(QStringView token);
    void loggerParameters(QStringView token);
    void statistics(QStringView token);
    void loggedReading(QStringView token);
    void trendPoint(QStringView token);
    void logRow(QStringView token);
    void meterRange(int code);
    void status(int code);

    static void setIndicator(CheckBox& box, bool on);

    MainForm& form_;
    ReplyState& rep_;
    LoggerState& log_;
    LinkSettings& link_;
    ReplyActions& actions_;
    Beeper* beeper_;
    int failedTokens_ = 0;
};

}  // namespace rovozo
