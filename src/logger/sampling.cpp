#include "logger/sampling.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"

#include <cmath>

#include "link/command_channel.h"
#include "logger/log_frames.h"

namespace rovozo {

namespace {
constexpr int EnterKey = 13;
constexpr int MaxTimerMs = 65535;
// Beyond about 30 years a sampling time is taken as that; it keeps the arithmetic finite.
constexpr double MaxMs = 1e12;
}  // namespace

Sampling::Sampling(MainForm& form, const ChannelState& ch, LoggerState& log, const LinkSettings& link,
                   CommandChannel& channel, LogFrames& logFrames)
    : form_(form), ch_(ch), log_(log), link_(link), channel_(channel), logFrames_(logFrames) {
    auto& f = form_;
    f.cmdStart.onClick = [this] { cmdStart_Click(); };
    f.tmrInt.onTick = [this] { tmrInt_Timer(); };
    f.txtSTime.onKeyPress = [this](int& key) { txtSTime_KeyPress(key); };
    f.txtSTime.onChange = [this] { txtSTime_Change(); };
}

double Sampling::leadingNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    QString digits;
    if (i < n && (text[i] == '+' || text[i] == '-')) digits.append(text[i++]);
    bool any = false, point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= '0' && c <= '9') {
            digits.append(c);
            any = true;
        } else if (c == '.' && !point) {
            digits.append(c);
            point = true;
        } else {
            break;
        }
    }
    if (!any) return 0.0;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

Sampling::TimerPlan Sampling::planFor(double seconds) {
    double ms = std::round(seconds * 1000.0);
    if (!(ms >= 1.0)) ms = 1.0;
    if (ms > MaxMs) ms = MaxMs;
    TimerPlan p;
    if (ms <= MaxTimerMs) {
        p.intervalMs = static_cast<int>(ms);
        return p;
    }
    p.ticksPerPoll = static_cast<std::int64_t>(std::ceil(ms / MaxTimerMs));
    p.intervalMs = static_cast<int>(std::lround(ms / static_cast<double>(p.ticksPerPoll)));
    return p;
}

void Sampling::applySamplingTime() {
    plan_ = planFor(leadingNumber(form_.txtSTime.text()));
    ticks_ = 0;
    form_.tmrInt.setInterval(plan_.intervalMs);
}

void Sampling::runSampling() {
    auto& f = form_;
    f.cmdStart.setCaption("Stop");
    f.cmdStart.setBackColor(colors::LightGreen);
    // The tab switch restarts the timer at its last interval; one never given an
    // interval would not tick, so it gets the box's sampling time.
    if (f.tmrInt.interval() == 0) applySamplingTime();
    f.tmrInt.setEnabled(true);
}

void Sampling::stopSampling() {
    auto& f = form_;
    f.cmdStart.setCaption("Start");
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.tmrInt.setEnabled(false);
}

void Sampling::startSampling() {
    auto& f = form_;
    if (leadingNumber(f.txtSTime.text()) < MinSeconds) f.txtSTime.setText("0.001");
    applySamplingTime();
    runSampling();
    if (link_.ModelId.trimmed() == "R7830") channel_.sendCmd("AFN??");
    f.chkMhld.setValue(0);
    f.chkMld.setValue(0);
}

void Sampling::cmdStart_Click() {
    auto& f = form_;
    if (f.cmdStart.caption() == "Start") {
        startSampling();
        return;
    }
    if (f.chkLog1.caption() == "Stop") return;  // the instrument logs: sampling must go on
    stopSampling();
}

void Sampling::txtSTime_KeyPress(int& keyAscii) {
    if (keyAscii != EnterKey) return;
    auto& box = form_.txtSTime;
    if (leadingNumber(box.text()) < MinSeconds) box.setText("0.001");
    form_.cmdStart.click();
}

void Sampling::txtSTime_Change() {
    // While the instrument logs, its sampling time is fixed at 0.5 s.
    if (form_.chkLog1.caption() == "Stop") form_.txtSTime.setText("0.5");
}

void Sampling::tmrInt_Timer() {
    if (plan_.ticksPerPoll > 1 && ++ticks_ < plan_.ticksPerPoll) return;
    ticks_ = 0;
    poll();
}

void Sampling::poll() {
    auto& f = form_;
    if (f.chkMld.value() == 1 || ch_.TxBusy) return;

    QString cmd;
    switch (f.SSTab1.tab()) {
    // Literals: a poll comes with every record, and a literal needs no conversion.
    case 0: cmd = QStringLiteral("DRS??"); break;
    case 1:
        cmd = f.picSwin[1].visible() ? QStringLiteral("DRM??;DRP??") : QStringLiteral("DRM??");
        if (f.chkLog1.caption() == u"Stop") cmd += u";STS??";
        break;
    default: return;
    }
    channel_.sendCmd(cmd);

    auto& log = log_;
    if (!log.DrtReady) return;
    log.DrtReady = false;
    channel_.sendCmd(QStringLiteral("DRT??"));
    if (!log.LogEnd) return;
    logFrames_.writeMarker("--EOD--");
    f.cmdLoad[1].setEnabled(true);
}

}  // namespace rovozo
