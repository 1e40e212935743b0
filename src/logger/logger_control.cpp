#include "logger/logger_control.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"
#include "platform/services.h"

#include <algorithm>

#include "link/command_channel.h"
#include "logger/log_frames.h"
#include "logger/logger_modes.h"
#include "logger/sampling.h"
#include "logger/trend_plot.h"
#include "protocol/hex.h"
#include "protocol/logger_block.h"

namespace rovozo {

namespace {

QString trimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

// A parameter goes into a command as typed, but it must not break the command's
// grammar: no separators of commands or fields, no frame bytes.
bool safeParameter(const QString& s) {
    for (QChar c : s)
        if (c == QLatin1Char(';') || c == QLatin1Char(',') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// Sets a push-style check box back to released without running its handler's work.
void release(CheckBox& box, bool& guard) {
    const bool was = guard;
    guard = true;
    box.setValue(0);
    guard = was;
}

}  // namespace

LoggerControl::LoggerControl(MainForm& form, const ChannelState& ch, LoggerState& log, const ReplyState& rep,
                             CommandChannel& channel, LogFrames& logFrames, LoggerModes& loggerModes,
                             Sampling& sampling, TrendPlot& trend, Dialogs& dialogs, Beeper* beeper)
    : form_(form),
      ch_(ch),
      log_(log),
      rep_(rep),
      channel_(channel),
      logFrames_(logFrames),
      loggerModes_(loggerModes),
      sampling_(sampling),
      trend_(trend),
      dialogs_(dialogs),
      beeper_(beeper) {
    MainForm& f = form_;
    f.chkLog0.onClick = [this] { chkLog0_Click(); };
    f.chkLog1.onClick = [this] { chkLog1_Click(); };
    for (int i = 0; i < 2; ++i) {
        f.cmdLog[i].onClick = [this, i] { cmdLog_Click(i); };
        f.cmdSet[i].onClick = [this, i] { cmdSet_Click(i); };
        f.cmdSud[i].onClick = [this, i] { cmdSud_Click(i); };
        f.txtFn[i].onMouseDown = [this, i] { txtFn_MouseDown(i); };
    }
    f.cmdSetup.onClick = [this] { cmdSetup_Click(); };
    f.chkSub.onClick = [this] { chkSub_Click(); };
    f.cmdSub[0].onClick = [this] { cmdSub_Click(0); };
}

void LoggerControl::chkLog0_Click() {
    if (recalling_) return;  // a click while a recall runs, or our own release
    if (!ch_.RxUpdate && form_.chkMld.value() == 0 && form_.cmbDmod.listIndex() == LoggerModes::DataLogger) {
        recalling_ = true;
        recall();
        recalling_ = false;
        reportEarlyEnd();
    }
    release(form_.chkLog0, recalling_);
}

void LoggerControl::recall() {
    lastRecall_ = RecallOutcome{};
    if (failed(channel_.sendCmd(QStringLiteral("DPC02")))) {
        lastRecall_.end = RecallEnd::LinkLost;
        return;
    }
    const Outcome cleared = clearLog();
    lastRecall_.cleared = true;
    if (failed(cleared)) {
        lastRecall_.end = RecallEnd::LinkLost;
        return;
    }
    // Each "DPC03" answer is a block that dspLog appends; the loop ends at the end
    // record, and also when the link fails, the instrument refuses, or a block
    // brings no row: the rows received so far stay in the grid.
    RecallEnd end = RecallEnd::EndOfData;
    while (!log_.LogEnd) {
        const std::int16_t before = log_.LogRow;
        const Outcome block = channel_.sendCmd(QStringLiteral("DPC03"));
        if (failed(block)) {
            end = RecallEnd::LinkLost;
            break;
        }
        if (block == Outcome::Refused) {
            end = RecallEnd::Refused;
            break;
        }
        if (!log_.LogEnd && log_.LogRow == before) {
            end = RecallEnd::NoData;
            break;
        }
    }
    // The grid's row limit ends a transfer as the end record does, but not its data.
    const int last = log_.LogRow - 1;
    if (end == RecallEnd::EndOfData && last >= 1 &&
        form_.grdLog.textMatrix(last, 1).trimmed() != protocol::LoggerEndMarker)
        end = RecallEnd::GridFull;
    lastRecall_.end = end;
    lastRecall_.records = std::max(0, last);
}

QString LoggerControl::earlyEndText(const RecallOutcome& outcome) {
    QString why;
    switch (outcome.end) {
    case RecallEnd::LinkLost: why = QStringLiteral("the link to the instrument was lost"); break;
    case RecallEnd::Refused: why = QStringLiteral("the instrument refused the next block"); break;
    case RecallEnd::NoData: why = QStringLiteral("the instrument sent a block without records"); break;
    case RecallEnd::GridFull: why = QStringLiteral("the log grid holds no more rows"); break;
    default: return QString();
    }
    if (!outcome.cleared) return QString();  // it never began: the link's own message says why
    const QString arrived = outcome.records == 1 ? QStringLiteral("1 record arrived")
                                                 : QStringLiteral("%1 records arrived").arg(outcome.records);
    return QStringLiteral("The recall stopped before the end of the logger memory: %1.\n%2.").arg(why, arrived);
}

void LoggerControl::reportEarlyEnd() {
    const QString text = earlyEndText(lastRecall_);
    if (text.isEmpty()) return;
    // The row after the last record: in the window only, so that saved and printed
    // logs hold the records alone.
    logFrames_.writeMarker(StopMarker, QStringLiteral("Recall stopped"));
    dialogs_.message(text, QStringLiteral("Recall"), MsgIcon::Exclamation, MsgButtons::Ok);
}

Outcome LoggerControl::clearLog() {
    MainForm& f = form_;
    Grid& g = f.grdLog;
    if (g.cols() < 4) g.setCols(4);
    g.setRows(13);
    g.clear();
    g.setTopRow(1);
    logFrames_.writeHeadings();
    g.refresh();
    trend_.restart();
    log_.LogRow = 1;
    log_.LogEnd = false;
    return channel_.sendCmd(QStringLiteral("DPC02;STS??"));
}

void LoggerControl::chkLog1_Click() {
    if (releasingLog1_) return;
    MainForm& f = form_;
    release(f.chkLog1, releasingLog1_);  // the caption, set by the "sts" reply, shows the state
    if (f.panTrd.visible() && f.barTrd.value() == TrendPlot::LastPoint) {
        f.cmdLoad[1].setEnabled(true);
        return;
    }
    f.cmdLoad[1].setEnabled(f.chkLog1.caption() == QLatin1String("Stop"));
    f.cmdStart.setCaption(QStringLiteral("Start"));
    f.txtSTime.setText(QStringLiteral("0.5"));
    sampling_.cmdStart_Click();
    log_.LogEnd = false;
    channel_.sendCmd(QStringLiteral("DPC04;STS??"));
}

void LoggerControl::cmdLog_Click(int index) {
    MainForm& f = form_;
    if (index == 1) {
        clearLog();
        return;
    }
    if (index != 0) return;
    const int mode = f.cmbDmod.listIndex();
    QString cmd = QStringLiteral("DPS") + (f.optLog[0].value() ? QStringLiteral("0,") : QStringLiteral("1,"));
    if (mode == LoggerModes::DataLogger) {
        const QString a = f.txtLog[0].text(), b = f.txtLog[1].text(), c = f.txtLog[2].text();
        if (!safeParameter(a) || !safeParameter(b) || !safeParameter(c)) {
            beep(beeper_);
            return;
        }
        cmd += a + QLatin1Char(',') + b + QLatin1Char(',') + c;
    } else if (mode == LoggerModes::TrendPlot) {
        const QString a = f.txtLog[0].text(), b = f.txtLog[1].text();
        if (!safeParameter(a) || !safeParameter(b)) {
            beep(beeper_);
            return;
        }
        const int span = std::clamp(log_.SpanIdx, 0, 11);
        cmd += a + QLatin1Char(',') + b + QLatin1Char(',') + protocol::hexDigits(span, 1);
    } else {
        return;  // the button is only shown in those two modes
    }
    channel_.sendCmd(cmd + QStringLiteral(";DPS??"));
}

void LoggerControl::cmdSetup_Click() {
    loggerModes_.openSetting();
    // Asked with the panel shown: the answer fills its boxes with the instrument's values.
    channel_.sendCmd(QStringLiteral("DPS??"));
}

void LoggerControl::cmdSet_Click(int index) {
    MainForm& f = form_;
    if (index == 1) {
        loggerModes_.closeSetting();
        return;
    }
    if (index != 0) return;
    const QString ref = trimRight(f.txtSet[0].text());
    if (!safeParameter(ref)) {
        beep(beeper_);
        return;
    }
    QString cmd = QStringLiteral("DPS") + ref;
    if (f.txtSet[1].visible()) {
        const QString lo = trimRight(f.txtSet[1].text());
        if (!safeParameter(lo)) {
            beep(beeper_);
            return;
        }
        cmd += QLatin1Char(',') + lo;
    }
    channel_.sendCmd(cmd);
}

void LoggerControl::chkSub_Click() {
    // The "sts" reply mirrors the instrument's pause into the box; only a user's
    // click sends.
    if (ch_.RxUpdate) return;
    channel_.sendCmd(QStringLiteral("DPC01"));
}

void LoggerControl::cmdSub_Click(int index) {
    if (index != 0) return;
    channel_.sendCmd(QStringLiteral("DPC00;STS??"));
}

void LoggerControl::showSpan() { form_.lblStm.setCaption(rep_.SpanText[static_cast<size_t>(log_.SpanIdx)]); }

void LoggerControl::cmdSud_Click(int index) {
    int& span = log_.SpanIdx;
    span = std::clamp(span, 0, 11);
    if (index == 0 && span != 0) --span;
    if (index == 1 && span < 11) ++span;
    showSpan();
}

void LoggerControl::txtFn_MouseDown(int index) {
    if (index < 0 || index > 1) return;
    TextBox& box = form_.txtFn[static_cast<size_t>(index)];
    if (box.text() == QLatin1String("File Name")) box.setText(QString());
}

}  // namespace rovozo
