#pragma once
// Sampling and polling: the Start button, the sampling time and the poll timer.
// One tmrInt tick asks the instrument for what the selected tab shows.
#include <QString>

#include <cstdint>

namespace rovozo {

class CommandChannel;
class LogFrames;
struct ChannelState;
struct LinkSettings;
struct LoggerState;
struct MainForm;

class Sampling {
public:
    Sampling(MainForm& form, const ChannelState& ch, LoggerState& log, const LinkSettings& link,
             CommandChannel& channel, LogFrames& logFrames);

    void cmdStart_Click();
    void tmrInt_Timer();
    void txtSTime_KeyPress(int& keyAscii);
    void txtSTime_Change();

    // The "Start" half of the button: sampling time from txtSTime (at least 0.001),
    // caption "Stop", light green, timer on, "AFN??" for the automotive model, and
    // the memory panel's Load and Hold boxes unchecked.
    void startSampling();
    // Caption "Stop", light green, timer on at its current interval (the sampling
    // time of txtSTime when it has none yet).
    void runSampling();
    // Caption "Start", button face, timer off.
    void stopSampling();

    // The leading numeric part of a text ("." decimal point): "0.25s" -> 0.25, "abc" -> 0.
    static double leadingNumber(const QString& text);

    // The timer takes at most 65 535 ms, so a longer sampling time polls on every
    // n-th tick of a shorter interval (n * interval is the sampling time to 0.001%).
    struct TimerPlan {
        int intervalMs = 1;
        std::int64_t ticksPerPoll = 1;
    };
    static TimerPlan planFor(double seconds);

    static constexpr double MinSeconds = 0.001;

private:
    void applySamplingTime();
    void poll();
    MainForm& form_;
    const ChannelState& ch_;
    LoggerState& log_;
    const LinkSettings& link_;
    CommandChannel& channel_;
    LogFrames& logFrames_;
    TimerPlan plan_;
    std::int64_t ticks_ = 0;
};

}  // namespace rovozo
