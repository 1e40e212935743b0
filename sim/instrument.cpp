#include "sim/instrument.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace rovozo::sim {

namespace {

constexpr int kRecordSize = 289;
constexpr int kRecordsPerBlock = 24;
constexpr int kMemoryCapacity = 17000;
constexpr int kTrendPoints = 120;
constexpr int kReadyRowLimit = 64;
constexpr int kCommandLimit = 4096;
constexpr int kAnswerLimit = 601;
constexpr std::array<int, 12> kSpanSeconds{20, 40, 60, 120, 300, 600, 1200, 3000, 3600, 7200, 18000, 36000};

const char kHex[] = "0123456789ABCDEF";

QByteArray hex2(int v) {
    QByteArray out(2, '0');
    out[0] = kHex[(v >> 4) & 15];
    out[1] = kHex[v & 15];
    return out;
}

std::optional<int> parseHex2(const QByteArray& arg) {
    if (arg.size() != 2) return std::nullopt;
    int v = 0;
    for (char c : arg) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

std::optional<int> parseDigits(const QByteArray& text, int maxDigits) {
    const QByteArray t = text.trimmed();
    if (t.isEmpty() || t.size() > maxDigits) return std::nullopt;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

QByteArray digits(int v, int width) { return QByteArray::number(v).rightJustified(width, '0', true); }

QByteArray fitted(const QByteArray& text, int width) { return text.left(width).leftJustified(width, ' '); }

QByteArray timeText(const QTime& t) { return t.toString(QStringLiteral("hh:mm:ss")).toLatin1(); }

QByteArray durationText(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms / 1000);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>((s / 3600) % 100),
                  static_cast<int>((s / 60) % 60), static_cast<int>(s % 60));
    return buf;
}

QByteArray frame(const QByteArray& content) {
    QByteArray out;
    out.reserve(content.size() + 2);
    out.append(kStx);
    out.append(content);
    out.append(kEtx);
    return out;
}

const QByteArray kAckFrame("\x02\x06\x03", 3);
const QByteArray kEnqFrame("\x02\x05\x03", 3);

}  // namespace

Instrument::Instrument(InstrumentOptions options) : options_(std::move(options)), rng_(options_.seed) {
    model_ = options_.model;
    steadyStart_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    clockBase_ = QDateTime(QDate(2007, 12, 21), QTime(9, 27, 5));
    clockBaseMs_ = nowMs();
    refillMemory(options_.loggerRecords);
    // Stored pages: the power-on settings at different time bases; every fourth page
    // keeps channel B as a reference trace.
    const ScopeSettings live = scope_;
    for (int p = 0; p < 16; ++p) {
        scope_.timebase = 6 + p % 8;
        scope_.hpos = 5 + 7 * p;
        QByteArray rec = waveformRecord(p);
        pages_[static_cast<size_t>(p)] = rec;
    }
    scope_ = live;
    frameCount_ = 0;
    lastRecord_.clear();
}

qint64 Instrument::nowMs() const {
    if (options_.manualClock) return manualMs_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() -
           steadyStart_;
}

void Instrument::advance(qint64 ms) {
    if (options_.manualClock && ms > 0) manualMs_ += ms;
}

QDateTime Instrument::clockTime() const { return clockBase_.addMSecs(nowMs() - clockBaseMs_); }

void Instrument::setModel(const QString& model) {
    model_ = model;
    if (function_ >= functionCount()) function_ = 0;
}

void Instrument::setLoggerRecords(int count) { refillMemory(count); }

void Instrument::setLink(Link link) {
    options_.link = link;
    if (options_.samples != Samples::FullRange) return;
    for (size_t p = 0; p < pages_.size(); ++p) fillSweep(pages_[p], static_cast<std::uint32_t>(p));
    if (lastRecord_.size() == kRecordSize) fillSweep(lastRecord_, frameCount_ == 0 ? 0 : frameCount_ - 1);
}

void Instrument::refillMemory(int count) {
    count = std::clamp(count, 0, kMemoryCapacity);
    memory_.clear();
    memory_.reserve(static_cast<size_t>(count));
    Random rng(options_.seed ^ 0x5A5A1234u);
    const QTime start = clockTime().time().addSecs(-count);
    for (int i = 0; i < count; ++i) {
        // A log that went through the meter functions, one block's worth each.
        const int f = (i / kRecordsPerBlock) % 8;
        const double v = nominalValue(f) * (1.0 + 0.002 * rng.uniform());
        memory_.push_back({i + 1, timeText(start.addSecs(i)), formatReading(f, autoRange(f, v), v).log});
    }
    recallPos_ = 0;
    recallDone_ = false;
}

// ---------------------------------------------------------------- answering

QByteArray Instrument::answer(const QByteArray& commandText) { return reply(commandText).bytes; }

Reply Instrument::reply(const QByteArray& commandText) {
    Reply r;
    const std::optional<Fault> fault = faults_.take();
    if (fault == Fault::NoAnswer) return r;  // lost on the way: not executed either
    if (fault == Fault::Enq) {
        r.bytes = kEnqFrame;
        return r;
    }
    r.bytes = compose(commandText);
    if (!fault) return r;
    switch (*fault) {
    case Fault::GarbageBeforeStx: r.bytes = withGarbage(r.bytes); break;
    case Fault::DropBytes: r.bytes = withDroppedBytes(r.bytes); break;
    case Fault::Late: r.lateMs = options_.lateMs; break;
    case Fault::Overlong: r.bytes = overlong(r.bytes, options_.overlongBytes); break;
    case Fault::Unplug: r.unplug = true; break;
    case Fault::Twice: r.bytes += r.bytes; break;
    default: break;
    }
    return r;
}

QByteArray Instrument::compose(const QByteArray& commandText) {
    haveReading_ = false;  // one fresh meter reading per command text
    updateLogging();
    if (commandText.isEmpty() || commandText.size() > kCommandLimit) return kEnqFrame;
    Result result;
    qsizetype from = 0;
    while (from <= commandText.size()) {
        qsizetype end = commandText.indexOf(';', from);
        if (end < 0) end = commandText.size();
        // Commands before a bad one stay applied, as the instrument works through the
        // text in order; the whole answer is then the refusal.
        if (execute(commandText.mid(from, end - from), result) != Outcome::Ok) return kEnqFrame;
        from = end + 1;
    }
    if (!result.frame.isEmpty()) return result.frame;
    // The host keeps at most 601 bytes of an answer: a longer token list is refused.
    if (result.tokens.size() + 2 > kAnswerLimit) return kEnqFrame;
    if (!result.tokens.isEmpty()) return frame(result.tokens);
    return kAckFrame;
}

Instrument::Outcome Instrument::execute(const QByteArray& command, Result& r) {
    if (command.size() < 3) return Outcome::Unknown;
    const QByteArray key = command.left(3);
    for (char c : key)
        if (c < 'A' || c > 'Z') return Outcome::Unknown;
    const QByteArray arg = command.mid(3);

    if (key == "GTL") {
        if (!arg.isEmpty()) return Outcome::Unknown;
        remote_ = false;
        return Outcome::Ok;
    }
    if (key == "SCK") return setClock(arg) ? Outcome::Ok : Outcome::Unknown;
    if (key == "DPS") {
        if (arg == "??") {
            r.tokens += (r.tokens.isEmpty() ? "" : ",") + tokenDps();
            return Outcome::Ok;
        }
        return setDps(arg) ? Outcome::Ok : Outcome::Unknown;
    }
    if (arg.size() != 2) return Outcome::Unknown;
    remote_ = true;
    if (key == "VDA") return channelCommand(0, arg, r);
    if (key == "VDB") return channelCommand(1, arg, r);
    return queryOrSet(key, arg, r);
}

Instrument::Outcome Instrument::channelCommand(int ch, const QByteArray& arg, Result& r) {
    ChannelSettings& c = scope_.ch[static_cast<size_t>(ch)];
    if (arg == "??") {
        r.tokens += (r.tokens.isEmpty() ? "" : ",") + tokenVd(ch);
    } else if (arg == "up") {
        c.autoSens = false;
        c.sensitivity = std::min(c.sensitivity + 1, kSensitivityCodes - 1);
    } else if (arg == "dn") {
        c.autoSens = false;
        c.sensitivity = std::max(c.sensitivity - 1, 0);
    } else if (arg == "ac" || arg == "dc") {
        c.ac = arg == "ac";
    } else if (arg == "at") {
        c.autoSens = true;
        c.sensitivity = autoSensitivity(ch);
    } else if (arg == "mn") {
        c.autoSens = false;
    } else if (arg == "on" || arg == "of") {
        c.on = arg == "on";
    } else {
        return Outcome::Unknown;
    }
    return Outcome::Ok;
}

Instrument::Outcome Instrument::queryOrSet(const QByteArray& key, const QByteArray& arg, Result& r) {
    const bool query = arg == "??";
    auto addToken = [&](const QByteArray& t) {
        r.tokens += (r.tokens.isEmpty() ? "" : ",") + t;
        return Outcome::Ok;
    };
    auto setFrame = [&](const QByteArray& f) {
        if (r.frame.isEmpty()) r.frame = f;
    };

    if (key == "VPA" || key == "VPB") {
        const int ch = key == "VPA" ? 0 : 1;
        if (query) return addToken(tokenVp(ch));
        const auto v = parseHex2(arg);
        if (!v) return Outcome::Unknown;
        scope_.ch[static_cast<size_t>(ch)].position = std::clamp(*v, 21, 101);
        return Outcome::Ok;
    }
    if (key == "HDV") {
        if (query) return addToken(tokenHdv());
        if (arg == "up" || arg == "dn") {
            scope_.autoTime = false;  // a manual step ends automatic time base
            scope_.timebase = std::clamp(scope_.timebase + (arg == "up" ? 1 : -1), 0, kTimebaseCodes - 1);
        } else if (arg == "at") {
            scope_.autoTime = true;
            scope_.timebase = autoTimebase();
        } else if (arg == "mn") {
            scope_.autoTime = false;
        } else {
            return Outcome::Unknown;
        }
        return Outcome::Ok;
    }
    if (key == "HPO") {
        if (query) return addToken(tokenHpo());
        const auto v = parseHex2(arg);
        if (!v) return Outcome::Unknown;
        scope_.hpos = std::clamp(*v, 3, 122);
        return Outcome::Ok;
    }
    if (key == "TLV") {
        if (query) return addToken(tokenTlv());
        const auto v = parseHex2(arg);
        if (!v) return Outcome::Unknown;
        scope_.trigLevel = *v;
        return Outcome::Ok;
    }
    if (key == "TRG") {
        if (query)
            addToken(tokenTrg());
        else if (arg == "sa")
            scope_.trigSource = 0;
        else if (arg == "sb")
            scope_.trigSource = 1;
        else if (arg == "se")
            scope_.trigSource = 2;
        else if (arg == "l+")
            scope_.slopeFalling = false;
        else if (arg == "l-")
            scope_.slopeFalling = true;
        else if (arg == "at")
            scope_.trigAuto = true;
        else if (arg == "nr")
            scope_.trigAuto = false;
        else if (arg == "so" || arg == "sf") {
            scope_.singleShot = arg == "so";
            scope_.singleDone = false;  // armed again
        } else {
            return Outcome::Unknown;
        }
        return Outcome::Ok;
    }
    if (key == "DHD") {
        if (query)
            addToken(tokenSts());
        else if (arg == "on")
            hold_ = true;
        else if (arg == "of")
            hold_ = false;
        else
            return Outcome::Unknown;
        return Outcome::Ok;
    }
    if (key == "STS") {
        if (!query) return Outcome::Unknown;
        addToken(tokenSts());
        return Outcome::Ok;
    }
    if (key == "DFN") {
        if (query) return addToken(tokenDfn());
        if (arg[0] < '0' || arg[0] > '5' || arg[1] < '0' || arg[1] > '9') return Outcome::Unknown;
        const int m = arg[0] - '0', f = arg[1] - '0';
        if (m != mode_) {
            if (mode_ >= 1) lastLoggerMode_ = mode_ - 1;
            logging_ = false;
            readyRows_.clear();
            resetStatistics();
            paused_ = false;
        }
        mode_ = m;
        if (mode_ >= 1) lastLoggerMode_ = mode_ - 1;
        // A function digit the model lacks ("no button selected" sends 8) keeps the
        // function and still switches the mode.
        if (f < functionCount() && f != function_) {
            function_ = f;
            rangeAuto_ = true;
            resetStatistics();
        }
        return Outcome::Ok;
    }
    if (key == "DRG") {
        if (query) return addToken(tokenDrg());
        if (arg == "up" || arg == "dn") {
            rangeAuto_ = false;
            range_ = std::clamp(range_ + (arg == "up" ? 1 : -1), 0, rangeCount(function_) - 1);
        } else if (arg == "at" || arg == "mn") {
            rangeAuto_ = arg == "at";
        } else {
            return Outcome::Unknown;
        }
        return Outcome::Ok;
    }
    if (key == "DPC") {
        if (arg == "00") {
            resetStatistics();
        } else if (arg == "01") {
            if (paused_)
                stats_.pausedMs += nowMs() - stats_.pauseStartMs;
            else
                stats_.pauseStartMs = nowMs();
            paused_ = !paused_;
        } else if (arg == "02") {
            recallPos_ = 0;
            recallDone_ = false;
        } else if (arg == "03") {
            setFrame(lgdBlock());
        } else if (arg == "04") {
            const int lm = mode_ >= 1 ? mode_ - 1 : -1;
            if (lm != 0 && lm != 4) return Outcome::Ok;  // logging runs in DATA LOGGER and TREND PLOT only
            logging_ = !logging_;
            if (logging_) {
                // A new log; readings taken before a stop can still be fetched.
                readyRows_.clear();
                nextSampleMs_ = nowMs();
                if (lm == 0) {
                    memory_.clear();
                    recallPos_ = 0;
                    recallDone_ = false;
                } else {
                    trendIndex_ = -1;
                }
                updateLogging();
            }
        } else if (arg == "??") {
            addToken(tokenSts());
        } else {
            return Outcome::Unknown;
        }
        return Outcome::Ok;
    }
    if (!query) {
        if (key == "MEM") {
            const auto page = parseHex2(arg);
            if (!page || *page > 15) return Outcome::Unknown;
            QByteArray rec = pages_[static_cast<size_t>(*page)];
            setFrame(rec.append(kEtx));
            return Outcome::Ok;
        }
        return Outcome::Unknown;
    }
    // Queries only.
    if (key == "DRS") {
        QByteArray rec = waveformRecord();
        setFrame(rec.append(kEtx));
    } else if (key == "DRM")
        addToken(tokenDrm());
    else if (key == "DRP")
        addToken(tokenDrp());
    else if (key == "DRT") {
        const QByteArray t = tokenDrt();
        if (!t.isEmpty()) addToken(t);
    } else if (key == "SID")
        addToken("sid:" + fitted(options_.name.toLatin1(), 30));
    else if (key == "SIM")
        addToken("sim:" + fitted(model_.toLatin1(), 6));
    else if (key == "AFN")
        setFrame(afnFrame());
    else if (key == "TRD")
        addToken("trd:" + digits(std::max(trendIndex_, 0), 3));
    else
        return Outcome::Unknown;
    return Outcome::Ok;
}

// ---------------------------------------------------------------- tokens

int Instrument::codeVd(int ch) const {
    const ChannelSettings& c = scope_.ch[static_cast<size_t>(ch)];
    return c.sensitivity | (c.ac ? 0x10 : 0) | (c.autoSens ? 0x20 : 0) | (c.on ? 0x40 : 0);
}
int Instrument::codeTrg() const {
    return scope_.trigSource | (scope_.slopeFalling ? 0x04 : 0) | (scope_.trigAuto ? 0x20 : 0);
}
QByteArray Instrument::tokenVd(int ch) const { return (ch == 0 ? "vda:" : "vdb:") + hex2(codeVd(ch)); }
QByteArray Instrument::tokenVp(int ch) const { return (ch == 0 ? "vpa:" : "vpb:") + hex2(codeVp(ch)); }
QByteArray Instrument::tokenHdv() const { return "hdv:" + hex2(codeHdv()); }
QByteArray Instrument::tokenHpo() const { return "hpo:" + hex2(codeHpo()); }
QByteArray Instrument::tokenTlv() const { return "tlv:" + hex2(codeTlv()); }
QByteArray Instrument::tokenTrg() const { return "trg:" + hex2(codeTrg()); }
QByteArray Instrument::tokenDfn() const {
    QByteArray t("dfn:00");
    t[4] = static_cast<char>('0' + mode_);
    t[5] = static_cast<char>('0' + function_);
    return t;
}
QByteArray Instrument::tokenDrg() const { return "drg:" + hex2(codeDrg()); }

QByteArray Instrument::tokenSts() {
    const int lm = loggerMode();
    if (options_.readingEveryStatus && logging_ && readyRows_.empty()) {
        nextSampleMs_ = nowMs();
        updateLogging();
    }
    int code = (hold_ ? 0x01 : 0) | (scope_.singleShot ? 0x02 : 0) | (paused_ ? 0x08 : 0);
    if (logging_ && (lm == 0 || lm == 4)) code |= 0x10;
    if (!readyRows_.empty()) code |= 0x40;
    return "sts:" + hex2(code);
}

QByteArray Instrument::tokenDps() const {
    switch (loggerMode()) {
    case 0:
        // Fields at fixed places, separated by blanks: a comma would split the token.
        return "dps:" + QByteArray::number(log_.method) + " " + digits(log_.sampleTime, 5) + " " +
               digits(log_.startAddress, 5) + " " + digits(log_.stopAddress, 5);
    case 1: return "dps:";
    case 2: return "dps:" + fitted(log_.reference, 8);
    case 3: return "dps:" + fitted(log_.hiLimit, 8) + " " + fitted(log_.loLimit, 8);
    default:
        return "dps:" + QByteArray::number(log_.plotMode) + " " + formatQuantity(function_, log_.trendOffset, 8) + " " +
               formatQuantity(function_, log_.trendPerDiv, 8) + " " + QByteArray(1, kHex[log_.span & 15]);
    }
}

bool Instrument::setDps(const QByteArray& arg) {
    // The instrument echoes these texts in its answers: printable characters only.
    for (char c : arg)
        if (c < 0x20 || c > 0x7E) return false;
    const QList<QByteArray> f = arg.split(',');
    switch (loggerMode()) {
    case 0: {
        if (f.size() != 4) return false;
        const auto method = parseDigits(f[0], 1);
        const auto time = parseDigits(f[1], 5), start = parseDigits(f[2], 5), stop = parseDigits(f[3], 5);
        if (!method || *method > 1 || !time || !start || !stop) return false;
        log_.method = *method;
        log_.sampleTime = std::clamp(*time, 1, 99999);
        log_.startAddress = std::clamp(*start, 0, kMemoryCapacity);
        log_.stopAddress = std::clamp(*stop, log_.startAddress, kMemoryCapacity);
        return true;
    }
    case 2:
        if (f.size() != 1 || !parseQuantity(f[0])) return false;
        log_.reference = fitted(f[0].trimmed(), 8);
        resetStatistics();
        return true;
    case 3:
        if (f.size() != 2 || !parseQuantity(f[0]) || !parseQuantity(f[1])) return false;
        log_.hiLimit = fitted(f[0].trimmed(), 8);
        log_.loLimit = fitted(f[1].trimmed(), 8);
        resetStatistics();
        return true;
    case 4: {
        if (f.size() != 4) return false;
        const auto mode = parseDigits(f[0], 1);
        const auto offset = parseQuantity(f[1]), perDiv = parseQuantity(f[2]);
        const auto span = parseHex2(QByteArray("0") + f[3].trimmed());
        if (!mode || *mode > 1 || !offset || !perDiv || *perDiv <= 0 || !span || *span > 11) return false;
        log_.plotMode = *mode;
        log_.trendOffset = *offset;
        log_.trendPerDiv = *perDiv;
        log_.span = *span;
        return true;
    }
    default: return false;  // RECORD MODE takes no parameters
    }
}

bool Instrument::setClock(const QByteArray& text) {
    if (text.size() != 17) return false;
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return false;
    // Two-digit years are this century's.
    clockBase_ = t.date().year() < 2000 ? t.addYears(100) : t;
    clockBaseMs_ = nowMs();
    return true;
}

// ---------------------------------------------------------------- meter

Reading Instrument::takeReading() {
    if (haveReading_ || (hold_ && lastReading_.meter.size() == 6)) {
        haveReading_ = true;
        return lastReading_;
    }
    const double nominal = nominalValue(function_);
    const double value = nominal * (1.0 + 0.002 * rng_.uniform());
    applyAutoRange(value);
    lastReading_ = formatReading(function_, range_, value);
    haveReading_ = true;
    if (mode_ >= 2 && mode_ <= 4 && !paused_) addStatisticsSample(lastReading_);
    return lastReading_;
}

void Instrument::applyAutoRange(double value) {
    if (rangeAuto_) range_ = autoRange(function_, value);
    range_ = std::clamp(range_, 0, rangeCount(function_) - 1);
}

QByteArray Instrument::tokenDrm() {
    const Reading r = takeReading();
    return "drm:" + r.meter + r.unit;
}

void Instrument::resetStatistics() {
    stats_ = Stats{};
    stats_.startMs = nowMs();
    stats_.pauseStartMs = stats_.startMs;
}

void Instrument::addStatisticsSample(const Reading& r) {
    if (r.overload) return;
    const QByteArray now = timeText(clockTime().time());
    if (stats_.count == 0 || r.value > stats_.max) stats_.max = r.value, stats_.maxTime = now;
    if (stats_.count == 0 || r.value < stats_.min) stats_.min = r.value, stats_.minTime = now;
    stats_.sum += r.value;
    ++stats_.count;
    const double ref = parseQuantity(log_.reference).value_or(0.0);
    if (ref != 0.0) stats_.errSum += (r.value - ref) / ref * 100.0;
    const double hi = parseQuantity(log_.hiLimit).value_or(0.0), lo = parseQuantity(log_.loLimit).value_or(0.0);
    if (r.value > hi)
        ++stats_.high;
    else if (r.value < lo)
        ++stats_.low;
    else
        ++stats_.pass;
}

QByteArray Instrument::elapsedText() const {
    qint64 paused = stats_.pausedMs;
    if (paused_) paused += nowMs() - stats_.pauseStartMs;
    return durationText(nowMs() - stats_.startMs - paused);
}

QByteArray Instrument::tokenDrp() {
    const Reading r = takeReading();
    auto log8 = [&](double v) { return formatReading(function_, range_, v).log; };
    char buf[32];
    switch (loggerMode()) {
    case 1: {
        const bool any = stats_.count > 0;
        const QByteArray max = any ? log8(stats_.max) + " " + stats_.maxTime : QByteArray(17, ' ');
        const QByteArray avg = any ? fitted(log8(stats_.sum / stats_.count), 17) : QByteArray(17, ' ');
        const QByteArray min = any ? log8(stats_.min) + " " + stats_.minTime : QByteArray(17, ' ');
        return "drp:" + fitted(max, 17) + fitted(avg, 17) + fitted(min, 17) +
               digits(std::min(stats_.count, 999999), 6) + elapsedText();
    }
    case 2: {
        const double ref = parseQuantity(log_.reference).value_or(0.0);
        const double err = ref != 0.0 ? (r.value - ref) / ref * 100.0 : 0.0;
        const double mean = stats_.count > 0 ? stats_.errSum / stats_.count : 0.0;
        std::snprintf(buf, sizeof buf, "%+6.2f%%", std::clamp(err, -99.99, 99.99));
        QByteArray errText = fitted(buf, 7);
        std::snprintf(buf, sizeof buf, "%+6.2f%%", std::clamp(mean, -99.99, 99.99));
        return "drp:" + fitted(log_.reference, 8) + log8(r.value - ref) + errText + fitted(buf, 7) + elapsedText();
    }
    case 3: {
        const double hi = parseQuantity(log_.hiLimit).value_or(0.0), lo = parseQuantity(log_.loLimit).value_or(0.0);
        const char* verdict = r.value > hi ? "  HI  " : r.value < lo ? "  LO  " : " PASS ";
        return "drp:" + fitted(log_.hiLimit, 8) + fitted(log_.loLimit, 8) + r.log + verdict + elapsedText();
    }
    default: return "drp:";
    }
}

// ---------------------------------------------------------------- logging

void Instrument::updateLogging() {
    if (!logging_) return;
    const int lm = loggerMode();
    const qint64 now = nowMs();
    const qint64 interval = lm == 0 ? std::max(1, log_.sampleTime) * 1000LL
                                    : kSpanSeconds[static_cast<size_t>(std::clamp(log_.span, 0, 11))] * 1000LL / 20;
    const int capacity = std::clamp(log_.stopAddress - log_.startAddress, 1, kMemoryCapacity);
    while (logging_ && now >= nextSampleMs_) {
        const QDateTime at = clockTime().addMSecs(nextSampleMs_ - now);
        nextSampleMs_ += interval;
        const double value = nominalValue(function_) * (1.0 + 0.002 * rng_.uniform());
        if (lm == 0) {
            const int range = rangeAuto_ ? autoRange(function_, value) : range_;
            Record rec{log_.startAddress + static_cast<int>(memory_.size()) + 1, timeText(at.time()),
                       formatReading(function_, range, value).log};
            memory_.push_back(rec);
            readyRows_.push_back("drt:" + digits(rec.number % 100000, 5) + rec.time + rec.reading);
            if (static_cast<int>(memory_.size()) >= capacity) logging_ = false;
        } else {
            ++trendIndex_;
            const double units = (value - log_.trendOffset) / log_.trendPerDiv * kUnitsPerDiv;
            const int v = static_cast<int>(std::lround(std::clamp(85.0 - units, 0.0, 255.0)));
            // Character 8 is not read; it must not be a comma, which would split the token.
            readyRows_.push_back("drt:" + digits(trendIndex_, 3) + " " + hex2(v));
            if (trendIndex_ >= kTrendPoints - 1) logging_ = false;
        }
        if (static_cast<int>(readyRows_.size()) > kReadyRowLimit) readyRows_.pop_front();
    }
}

QByteArray Instrument::tokenDrt() {
    if (!readyRows_.empty()) {
        lastDrt_ = readyRows_.front();
        readyRows_.pop_front();
    }
    return lastDrt_;  // asked with nothing new: the last reading again
}

QByteArray Instrument::lgdBlock() {
    QByteArray content("lgd:");
    content.reserve(5 + kRecordsPerBlock * 24);
    int n = 0;
    while (!recallDone_ && n < kRecordsPerBlock && recallPos_ < memory_.size()) {
        const Record& rec = memory_[recallPos_++];
        content += digits(rec.number % 100000, 5) + " " + rec.time + " " + rec.reading + " ";
        ++n;
    }
    if (n < kRecordsPerBlock) {
        const int next = memory_.empty() ? log_.startAddress + 1 : memory_.back().number + 1;
        content += digits(next % 100000, 5) + " --EOD--- " + QByteArray(8, ' ') + " ";
        recallDone_ = true;
    }
    return frame(content);
}

QByteArray Instrument::afnFrame() const {
    static const char* const kNames[kFunctions] = {"DC VOLTAGE", "AC VOLTAGE",  "RESISTANCE", "CONTINUITY", "FREQUENCY",
                                                   "RPM",        "PULSE WIDTH", "DUTY CYCLE", "DWELL ANGLE"};
    const char* name = mode_ == 0 ? "SCOPE" : kNames[function_];
    return frame("afn:" + fitted(name, 15));
}

// ---------------------------------------------------------------- waveforms

double Instrument::triggerOrigin() const {
    const int src = scope_.trigSource;
    if (src == 2) return 0.0;  // the external sync runs with channel A's zero crossing
    const ChannelSettings& s = scope_.ch[static_cast<size_t>(src)];
    const double level = (scope_.trigLevel - 128) / static_cast<double>(kUnitsPerDiv) * voltsPerDiv(s.sensitivity);
    const auto t = triggerTime(src, level, scope_.slopeFalling, s.ac);
    // Untriggered in auto mode the trace runs free: it drifts from record to record.
    return t ? *t : std::fmod(frameCount_ * 0.37, 1.0) / kSineHz;
}

Instrument::SquareSteps Instrument::squareSteps(double origin) const {
    const ChannelSettings& c = scope_.ch[1];
    const double zero = c.position - 4;
    const double vpd = voltsPerDiv(c.sensitivity);
    // The wave's level in each half (a quarter and three quarters into a period), scaled as
    // any sample is.
    const double high = inputVolts(1, 0.25 / kSquareHz, c.ac), low = inputVolts(1, 0.75 / kSquareHz, c.ac);
    return {origin, secondsPerDiv(scope_.timebase) / kPointsPerDiv, scope_.hpos, zero - high / vpd * kUnitsPerDiv,
            zero - low / vpd * kUnitsPerDiv};
}

double Instrument::SquareSteps::sampleAt(int point) const {
    // The trigger point sits under the horizontal position marker.
    const double t = origin + (point - (hpos - 2)) * dt;
    double phase = t * kSquareHz;
    phase -= std::floor(phase);
    return phase < 0.5 ? high : low;
}

Instrument::SineSteps Instrument::sineSteps(double origin) const {
    const ChannelSettings& c = scope_.ch[0];
    const double dt = secondsPerDiv(scope_.timebase) / kPointsPerDiv;
    const double w = 2 * std::numbers::pi * kSineHz;
    const double first = w * (origin - (scope_.hpos - 2) * dt);
    SineSteps steps;
    steps.start = {std::sin(first), std::cos(first)};
    steps.stepSin = std::sin(w * dt);
    steps.stepCos = std::cos(w * dt);
    steps.zero = c.position - 4;
    steps.dc = c.ac ? 0.0 : kSineDc;
    steps.unitsPerVolt = kUnitsPerDiv / voltsPerDiv(c.sensitivity);
    return steps;
}

double Instrument::SineSteps::sampleAt(Phase& p) const {
    const double v = zero - (dc + kSineAmplitude * p.sin) * unitsPerVolt;
    p = {p.sin * stepCos + p.cos * stepSin, p.cos * stepCos - p.sin * stepSin};
    return v;
}

void Instrument::fillSweep(QByteArray& record, std::uint32_t number) const {
    if (record.size() < 29 + 2 * kSamples) return;
    for (int i = 0; i < 2 * kSamples; ++i) record[29 + i] = static_cast<char>(sweepSample(options_.link, number, i));
}

QByteArray Instrument::waveformRecord(int page) {
    QByteArray rec(kRecordSize, '0');
    rec[0] = kStx;
    rec.replace(1, 3, page < 0 ? "drs" : "mem");
    rec[4] = ':';
    // The header codes, in the order the record carries them (the tokens' values).
    char* out = rec.data() + 7;
    *out++ = static_cast<char>('0' + mode_);
    *out++ = static_cast<char>('0' + function_);
    for (const int code :
         {codeVd(0), codeVd(1), codeHdv(), codeVp(0), codeVp(1), codeTrg(), codeTlv(), codeDrg(), codeHpo()}) {
        *out++ = kHex[(code >> 4) & 15];
        *out++ = kHex[code & 15];
    }
    rec[27] = (page >= 0 && page % 4 == 3) ? '2' : '0';

    // Samples: frozen while held, while a fired single shot stands, or in normal
    // trigger mode without a trigger (the screen keeps the last sweep).
    bool freeze = page < 0 && lastRecord_.size() == kRecordSize && (hold_ || (scope_.singleShot && scope_.singleDone));
    if (page < 0 && !freeze && !scope_.trigAuto && scope_.trigSource != 2 && lastRecord_.size() == kRecordSize) {
        const ChannelSettings& s = scope_.ch[static_cast<size_t>(scope_.trigSource)];
        const double level = (scope_.trigLevel - 128) / static_cast<double>(kUnitsPerDiv) * voltsPerDiv(s.sensitivity);
        freeze = !triggerTime(scope_.trigSource, level, scope_.slopeFalling, s.ac);
    }
    if (freeze) {
        rec.replace(29, 2 * kSamples, lastRecord_.constData() + 29, 2 * kSamples);
    } else if (options_.samples == Samples::FullRange) {
        fillSweep(rec, page < 0 ? frameCount_ : static_cast<std::uint32_t>(page));
        if (page < 0 && scope_.singleShot) scope_.singleDone = true;
        ++frameCount_;
    } else {
        const double origin = triggerOrigin();
        const SineSteps sine = sineSteps(origin);
        const SquareSteps square = squareSteps(origin);
        for (int ch = 0; ch < 2; ++ch) {
            SineSteps::Phase phase = sine.start;
            for (int k = 0; k < kSamples; ++k) {
                double s = ch == 0 ? sine.sampleAt(phase) : square.sampleAt(k);
                if (options_.waveNoise > 0) s += rng_.between(-options_.waveNoise, options_.waveNoise);
                // Rounded as std::lround does these positive values (halves up), without
                // the library call: c - trunc(c) is exact.
                const double c = std::clamp(s, double(kSampleMin), double(kSampleMax));
                int v = static_cast<int>(c);
                if (c - v >= 0.5) ++v;
                rec[29 + ch * kSamples + k] = static_cast<char>(v);
            }
        }
        if (page < 0 && scope_.singleShot) scope_.singleDone = true;
        ++frameCount_;
    }
    if (page < 0 && hold_ && lastRecord_.size() == kRecordSize) {
        rec.replace(279, 10, lastRecord_.constData() + 279, 10);
    } else {
        const Reading r = page < 0 ? takeReading() : formatReading(function_, range_, nominalValue(function_));
        rec.replace(279, 10, r.meter + r.unit);
    }
    if (page < 0) lastRecord_ = rec;
    return rec;
}

}  // namespace rovozo::sim
