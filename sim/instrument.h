#pragma once
// The virtual instrument's protocol engine: it keeps the instrument's settings and
// answers command texts as the instrument does. Transport-free: the pty server and
// the in-process HID device feed it command texts and send back what it returns.
//
// Time: the instrument's own clock (logging, trend points, elapsed times) runs on a
// time source in milliseconds; by default the steady clock, or a manual clock that
// only advance() moves, so tests and benchmarks are deterministic.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "sim/faults.h"
#include "sim/signals.h"

namespace rovozo::sim {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;

struct InstrumentOptions {
    QString model = QStringLiteral("R7710");  // "R7710", "R7610", "R7614", "R7830"
    QString name = QStringLiteral("Rovozo Virtual Instrument");
    int loggerRecords = 100;            // records in the logger memory at power-on
    std::uint32_t seed = 1;             // noise and reading jitter
    int waveNoise = 1;                  // +- sample units of noise on the traces
    Samples samples = Samples::Inputs;  // measured traces, or the full byte range
    Link link = Link::Usb;              // which byte values the samples may take
    int lateMs = 2000;                  // delay of a Late answer
    int overlongBytes = 700;            // length of an Overlong answer frame
    bool manualClock = false;           // time moves only by advance()
    bool readingEveryStatus = false;    // while logging, every "STS??" makes a reading ready
};

// One answer as the transports deliver it: the bytes (byte-level faults applied)
// and the timing faults the transport has to play.
struct Reply {
    QByteArray bytes;     // empty: no answer at all
    int lateMs = 0;       // deliver after this delay
    bool unplug = false;  // the device goes away part way through the answer
};

// The instrument's settings; public so tests and the demo can read and preset them.
struct ChannelSettings {
    int sensitivity = 4;  // VdivText index 0..12
    bool ac = false;
    bool autoSens = false;
    bool on = true;
    int position = 41;  // 21..101
};

struct ScopeSettings {
    // Power-on: channel A in the upper half of the screen, channel B in the lower.
    std::array<ChannelSettings, 2> ch{ChannelSettings{5, false, false, true, 47},
                                      ChannelSettings{6, false, false, true, 95}};
    int timebase = 9;  // TdivText index 0..20
    bool autoTime = false;
    int hpos = 5;        // 3..122
    int trigSource = 0;  // 0 CHA, 1 CHB, 2 EXT
    bool slopeFalling = false;
    bool trigAuto = true;
    int trigLevel = 0x80;  // 0..255; 128 is the trigger channel's zero line
    bool singleShot = false;
    bool singleDone = false;  // the single shot has fired; the screen holds it
};

struct LoggerSettings {
    // DATA LOGGER
    int method = 0;  // 0 time, 1 peak
    int sampleTime = 1, startAddress = 0, stopAddress = 17000;
    // RELATIVE / COMPARE
    QByteArray reference = "-1.234mV";
    QByteArray hiLimit = "+1.300 V";
    QByteArray loLimit = "+1.200 V";
    // TREND PLOT
    int plotMode = 0;
    double trendOffset = 0.0, trendPerDiv = 1.0;
    int span = 0;  // SpanText index 0..11
};

class Instrument {
public:
    explicit Instrument(InstrumentOptions options = {});

    // One command text (without STX/ETX); returns the answer frame, STX..ETX
    // included, or an empty array when the instrument gives no answer. Every
    // injected fault, also the byte-level ones, is applied.
    QByteArray answer(const QByteArray& commandText);
    // The same with the timing faults left to the transport.
    Reply reply(const QByteArray& commandText);

    // The next `count` answers get fault `kind` (queued behind earlier ones).
    void injectFault(Fault kind, int count = 1) { faults_.inject(kind, count); }
    void clearFaults() { faults_.clear(); }
    int pendingFaults() const { return faults_.pending(); }

    // Time. advance() moves the manual clock; with the steady clock it does nothing.
    void advance(qint64 ms);
    qint64 nowMs() const;

    // The link the answers travel on; the pty server sets Link::Serial. Stored memory
    // pages are brought within the new link's byte values.
    void setLink(Link link);
    Link link() const { return options_.link; }

    // Model and memory (also settable after construction, e.g. by control lines).
    void setModel(const QString& model);
    QString model() const { return model_; }
    void setLoggerRecords(int count);
    int loggerRecords() const { return static_cast<int>(memory_.size()); }

    // Read access for tests and the demo.
    const ScopeSettings& scope() const { return scope_; }
    ScopeSettings& scope() { return scope_; }
    const LoggerSettings& logger() const { return log_; }
    int mode() const { return mode_; }          // 0 scope, 1..5 meter with logger mode 0..4
    int function() const { return function_; }  // 0..7, 8 Dwell on R7830
    int meterRange() const { return range_; }
    bool logging() const { return logging_; }
    bool hold() const { return hold_; }
    bool remote() const { return remote_; }  // false after "GTL" until the next command
    QDateTime clockTime() const;             // the instrument's date and time of day now

    // One waveform record (289 bytes) as "DRS??" would send it, without STX/ETX
    // framing beyond the record's own start byte; `page` < 0 for live data.
    QByteArray waveformRecord(int page = -1);

private:
    enum class Outcome { Ok, Unknown };
    struct Result {
        QByteArray tokens;  // comma-joined tokens
        QByteArray frame;   // a whole frame (drs, mem, lgd, afn) if a command produced one
    };
    QByteArray compose(const QByteArray& commandText);
    Outcome execute(const QByteArray& command, Result& result);
    Outcome channelCommand(int ch, const QByteArray& arg, Result& r);
    Outcome queryOrSet(const QByteArray& key, const QByteArray& arg, Result& r);

    // Tokens (without the leading key separator handling; each starts with its key).
    QByteArray tokenVd(int ch) const;
    QByteArray tokenVp(int ch) const;
    QByteArray tokenHdv() const;
    QByteArray tokenHpo() const;
    QByteArray tokenTlv() const;
    QByteArray tokenTrg() const;
    QByteArray tokenDfn() const;
    QByteArray tokenDrg() const;
    // The values the tokens above carry in two hex digits.
    int codeVd(int ch) const;
    int codeVp(int ch) const { return scope_.ch[static_cast<size_t>(ch)].position; }
    int codeHdv() const { return scope_.timebase | (scope_.autoTime ? 0x40 : 0); }
    int codeHpo() const { return scope_.hpos; }
    int codeTlv() const { return scope_.trigLevel; }
    int codeTrg() const;
    int codeDrg() const { return (range_ & 7) | (rangeAuto_ ? 0x08 : 0); }
    QByteArray tokenSts();
    QByteArray tokenDps() const;
    QByteArray tokenDrp();
    QByteArray tokenDrm();
    QByteArray tokenDrt();

    double triggerOrigin() const;  // time of the trigger event, seconds
    // Channel B's samples: the square wave's two levels worked out once a record, each
    // point's time as inputVolts would take it.
    struct SquareSteps {
        double origin, dt;
        int hpos;
        double high, low;  // the samples of the wave's two halves
        double sampleAt(int point) const;
    };
    SquareSteps squareSteps(double origin) const;
    // Channel A's samples from point 0 on, the sine's phase turned by one point's angle
    // at a time: a record then costs one sine, not one per point.
    struct SineSteps {
        struct Phase {
            double sin, cos;
        };
        Phase start;
        double stepSin, stepCos;
        double zero, dc, unitsPerVolt;
        double sampleAt(Phase& p) const;  // the sample at p, and p moved on by a point
    };
    SineSteps sineSteps(double origin) const;
    void fillSweep(QByteArray& record, std::uint32_t number) const;
    QByteArray lgdBlock();
    QByteArray afnFrame() const;
    bool setDps(const QByteArray& arg);
    bool setClock(const QByteArray& text);
    int loggerMode() const { return mode_ >= 1 ? mode_ - 1 : lastLoggerMode_; }
    int functionCount() const { return model_.trimmed() == QLatin1String("R7830") ? 9 : 8; }

    // Meter and logger progress.
    Reading takeReading();  // a fresh (or held) reading of the current function
    void applyAutoRange(double value);
    void updateLogging();
    void addStatisticsSample(const Reading& r);
    void resetStatistics();
    QByteArray elapsedText() const;
    void refillMemory(int count);

    InstrumentOptions options_;
    QString model_;
    Faults faults_;
    Random rng_;
    ScopeSettings scope_;
    LoggerSettings log_;
    int mode_ = 0, function_ = 0, lastLoggerMode_ = 0;
    int range_ = 1;
    bool rangeAuto_ = true;
    bool hold_ = false, paused_ = false;
    bool remote_ = false;
    Reading lastReading_{};
    bool haveReading_ = false;

    // Waveform state: the last record shown, for hold, normal mode without trigger
    // and a fired single shot.
    QByteArray lastRecord_;
    std::uint32_t frameCount_ = 0;
    std::array<QByteArray, 16> pages_;

    // Clock.
    qint64 manualMs_ = 0;
    qint64 steadyStart_ = 0;
    QDateTime clockBase_;  // instrument time at clockBaseMs_
    qint64 clockBaseMs_ = 0;

    // Logging (DATA LOGGER and TREND PLOT).
    struct Record {
        int number;
        QByteArray time;     // "hh:mm:ss"
        QByteArray reading;  // 8 characters, unit in the last two
    };
    bool logging_ = false;
    qint64 nextSampleMs_ = 0;
    std::deque<QByteArray> readyRows_;  // "drt" tokens waiting for "DRT??"
    QByteArray lastDrt_;
    std::vector<Record> memory_;
    size_t recallPos_ = 0;
    bool recallDone_ = false;
    int trendIndex_ = -1;

    // Statistics (RECORD, RELATIVE, COMPARE).
    struct Stats {
        int count = 0;
        double sum = 0, max = 0, min = 0, errSum = 0;
        QByteArray maxTime, minTime;
        int pass = 0, high = 0, low = 0;
        qint64 startMs = 0, pausedMs = 0, pauseStartMs = 0;
    } stats_;
};

}  // namespace rovozo::sim
