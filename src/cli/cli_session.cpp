// One run of rovozo-cli: the link, the exchange rule and the commands.
//
// The run builds the link alone (the serial and USB transports, the frame router and
// the command channel) and reads what it needs from the decoded answers: no form, no
// window logic behind it. What the window would show of an answer the run keeps as
// plain values (the instrument's name and model, the meter function, whether the
// logger runs, the trend's labels and points, the log's rows).
//
// The exchange rule, the same for every command: an answer that comes complete but
// damaged (another frame, a wrong length, a reading that is no number) or that does not
// come complete within the answer time-out is asked for once more. A second damaged
// answer is skipped and counted (a reading, a waveform record, a logger block); a
// second missing one means the instrument stopped answering (exit 1); a lost link (the
// USB device gone, the serial port closed) ends the run at once (exit 4). After a
// time-out the line is let settle before anything is sent, so a late answer is never
// taken for a later command's. Standard error sums up what was skipped.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_output.h"
#include "cli/cli_trace.h"
#include "formats/log_csv.h"
#include "formats/sigrok_session.h"
#include "formats/table_workbook.h"
#include "formats/trend_file.h"
#include "formats/trend_session.h"
#include "formats/waveform_csv.h"
#include "formats/waveform_session.h"
#include "formats/wfm_file.h"
#include "formats/xls_writer.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/link_events.h"
#include "link/link_state.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/hidapi_bus.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/serial_devices.h"
#include "platform/timer_binding.h"
#include "protocol/answer_fields.h"
#include "protocol/frame.h"
#include "protocol/logger_block.h"
#include "protocol/reading_value.h"
#include "protocol/token_fields.h"
#include "protocol/trend_point.h"
#include "protocol/waveform_record.h"
#include "sim/sim_hid.h"

namespace rovozo::cli {

namespace {

QString isoNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// How one exchange ended, as the command line judges it.
enum class Answer {
    Frame,    // the expected answer, whole
    Damaged,  // a complete frame, but not the expected answer
    Missing,  // no complete frame within the answer time-out
    Refused,  // the instrument answered 0x05
    Lost,     // the link is gone
};

// A check of the answer frame in RxBuf/RxCnt.
using Check = std::function<bool(const ChannelState&)>;

std::span<const std::uint8_t> frameOf(const ChannelState& ch) {
    return {ch.RxBuf.data(), static_cast<std::size_t>(std::clamp(ch.RxCnt, 0, ChannelState::RxBufSize))};
}

QString frameKey(const ChannelState& ch) { return protocol::frameKey(frameOf(ch)); }

Check keyed(const char* key) {
    return [key](const ChannelState& ch) { return frameKey(ch) == QLatin1String(key); };
}

bool anyAnswer(const ChannelState&) { return true; }

// The tokens of a token frame, without the closing ETX.
QStringList tokensOf(const ChannelState& ch) {
    if (ch.RxCnt < 3) return {};
    return codepage::decode(ch.RxBuf.data() + 1, static_cast<size_t>(ch.RxCnt - 2)).split(u',');
}

// A token `key` of at least `length` characters (key and separator included).
bool hasToken(const QStringList& tokens, QLatin1String key, int length) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const QString& t) { return t.startsWith(key) && t.size() >= length; });
}

protocol::LoggerBlock loggerBlock(const ChannelState& ch) { return protocol::parseLoggerBlock(frameOf(ch)); }

// A logger block holds whole 24-character records; one that lost bytes does not.
bool wholeLoggerBlock(const ChannelState& ch) { return frameKey(ch) == QLatin1String("lgd") && loggerBlock(ch).whole; }

std::optional<long long> recordNumber(const QString& text) {
    bool ok = false;
    const long long n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(n) : std::nullopt;
}

// Token keys as the window's interpreter knows them: three lower-case letters.
bool keyIs(const QString& token, const char* key) { return token.size() >= 3 && token.startsWith(QLatin1String(key)); }

// The transports' events: nothing is shown; a lost USB device is remembered for the
// message that ends the run.
class QuietLinkEvents : public LinkEvents {
public:
    void lamp(Lamp, bool, bool) override {}
    void searchStarted() override {}
    void searchEnded() override {}
    void portFound(const QString&) override {}
    void serialFailed() override {}
    void usbConnected() override {}
    void usbDisconnected(bool) override {}
    void usbLost() override { lastUsbFailure = UsbCableText; }

    QString lastUsbFailure;
};

// The meter's logger modes as "DFN" numbers them.
constexpr int DataLoggerMode = 1;
constexpr int TrendMode = 5;
// The meter functions of the "dfn" answer; the R7830 adds Dwell.
constexpr int Functions = 8;
// The most records a recall takes: the window's log holds no more, so a recall file
// always loads back into it.
constexpr int MaxLogRecords = 32759;

class Session {
public:
    Session(const Options& o, std::FILE* out, std::FILE* err)
        : opt_(o), out_(out), err_(err), frames_(err, o.debug), serial_(qtSerial_, frames_) {}

    ~Session() { frames_.flush(); }

    int run() {
        build();
        if (int rc = checkOutput(); rc != Ok) return rc;
        if (opt_.command == QLatin1String("scan")) return scan();
        if (int rc = link(); rc != Ok) return rc;
        const QString& c = opt_.command;
        if (c == "identify") return identifyOut();
        if (c == "meter") return meter();
        if (c == "waveform") return waveform();
        if (c == "recall") return recall();
        if (c == "trend") return trend();
        return Usage;
    }

private:
    void say(const QString& text) {
        frames_.flush();
        printText(err_, "rovozo-cli: " + text + '\n');
    }

    bool usb() const { return link_.onUsb(); }
    // How long one answer may take: the serial time-out by baud rate, the USB read limit.
    int answerWaitMs() const { return usb() ? UsbLink::ReadTimeoutMs : link_.ComWait; }
    QString linkName() const {
        return usb() ? QStringLiteral("USB(HID)") : QStringLiteral("%1:%2").arg(serialDevice(), link_.BaudRate);
    }
    QString serialDevice() const { return serialLink_->deviceFor(link_.ComPort); }

    // ---- the link

    void build() {
        HidBus* bus = nullptr;
        if (opt_.link == Options::Link::Simulate && opt_.simulator) {
            bus = opt_.simulator;
        } else if (opt_.link == Options::Link::Simulate) {
            sim::InstrumentOptions io;
            io.loggerRecords = opt_.simRecords;
            io.readingEveryStatus = true;
            sim_ = std::make_unique<sim::SimHidBus>(io);
            bus = sim_.get();
        } else {
            hidapi_ = std::make_unique<HidapiBus>();
            bus = hidapi_.get();
        }
        hid_ = std::make_unique<ObservedHidBus>(*bus, frames_);
        link_.ProgramFolder = QDir::currentPath();
        link_.PortDevices = opt_.portDevices;

        router_ = std::make_unique<FrameRouter>(ch_);
        // Logger blocks that lost bytes are judged by the exchange rule, never taken
        // apart: their records would be cut at the wrong places.
        router_->onLoggerFrame = [this] {
            if (wholeLoggerBlock(ch_)) appendBlock(loggerBlock(ch_));
        };
        router_->onToken = [this](const QString& token) { interpret(token); };
        // The serial answer time-out runs on the event loop, as in the window.
        answerBinding_ = std::make_unique<TimerBinding>(answerTimer_);
        serialLink_ =
            std::make_unique<SerialLink>(ch_, link_, &serial_, &serialDevices_, wait_, answerTimer_, *router_, events_);
        usb_ = std::make_unique<UsbLink>(ch_, link_, hid_.get(), *router_, events_);
        channel_ = std::make_unique<CommandChannel>(ch_, link_, serialLink_.get(), usb_.get(), nullptr);
    }

    // ---- what the answers say

    // One token of an answer, as the window's interpreter reads it, for what the run
    // keeps of it. A field that does not convert leaves what the run knew.
    void interpret(const QString& token) {
        try {
            if (keyIs(token, "sid")) {
                name_ = protocol::instrumentName(token);
            } else if (keyIs(token, "sim")) {
                model_ = protocol::modelId(token);
            } else if (keyIs(token, "dfn")) {
                displayFunction(token);
            } else if (keyIs(token, "dps")) {
                if (mode_ == TrendMode) trendParameters(token);
                // The data logger's sample time in seconds (characters 7-11).
                if (mode_ == DataLoggerMode) sampleTime_ = tokens::field(token, 7, 5).toString();
            } else if (keyIs(token, "sts")) {
                status(tokens::codeByte(token));
            } else if (keyIs(token, "drt")) {
                if (mode_ == TrendMode) trendPoint(token);
            }
        } catch (const tokens::TokenError&) {
            // The token ends at the field that did not convert.
        }
    }

    void displayFunction(const QString& token) {
        // The function code must name one of the model's functions and one of the
        // meter's function buttons before the mode counts.
        const int functions = Functions + (protocol::hasDwell(model_) ? 1 : 0);
        if ((tokens::codeByte(token) & 15) >= functions) return;
        const protocol::DisplayFunction d = protocol::displayFunction(token);
        if (d.function >= Functions) return;
        function_ = d.function;
        if (d.mode > TrendMode) return;
        const int known = mode_;
        mode_ = d.mode;
        // A logger mode the instrument was already logging in goes on; any other one
        // starts with the logger stopped and (the trend) an empty plot.
        if (d.mode == 0 || ((d.mode == DataLoggerMode || d.mode == TrendMode) && known == d.mode && logging_)) return;
        logging_ = false;
        if (d.mode == TrendMode) trendShown_ = 0;
    }

    void trendParameters(const QString& token) {
        const auto p = protocol::trendParameters(token);
        if (!p) return;
        trendLabels_.offset = p->offset;
        trendLabels_.perDivision = p->perDivision;
        // The window's span table has an empty entry after the twelve spans.
        if (p->spanCode && *p->spanCode <= protocol::SpanCodes)
            trendLabels_.span = protocol::spanText(*p->spanCode).value_or(QString());
    }

    void status(int code) {
        if (mode_ != DataLoggerMode && mode_ != TrendMode) return;
        logging_ = code & protocol::StatusLogging;
        if (code & protocol::StatusReadingReady) readingReady_ = true;
    }

    void trendPoint(const QString& token) {
        const protocol::TrendPoint point = protocol::trendPoint(token);
        if (point.index < 0 || point.index >= trendfile::Points) return;
        trendShown_ = point.index;
        trendEntries_[static_cast<size_t>(point.index)] = point.entry;
    }

    // The block's records by the log's row rule: up to and including the end record,
    // which has no remark and ends the log; a full log ends there too.
    void appendBlock(const protocol::LoggerBlock& block) {
        for (const protocol::LoggerRecord& record : block.records) {
            if (static_cast<int>(rows_.size()) >= MaxLogRecords) {
                logEnd_ = true;
                break;
            }
            const bool end = record.isEnd();
            rows_.push_back({record.number, record.time, record.reading, end ? QString() : record.remark()});
            if (end) {
                logEnd_ = true;
                break;
            }
        }
    }

    // ---- exchanges

    // One exchange on the active link, judged: whether a frame came. The USB link
    // closes a device whose answer did not come; it is opened again here, and only one
    // that does not open is lost, as a serial port is when it closed under us.
    Answer judge(Outcome outcome) {
        if (usb()) {
            if (!failed(outcome)) return Answer::Frame;
            if (!usb_->OpenHid()) return Answer::Lost;
        } else {
            if (serial_.failed() || !serial_.isOpen()) return Answer::Lost;
            if (!failed(outcome)) return Answer::Frame;
        }
        frames_.note(QStringLiteral("no complete answer within %1 ms").arg(answerWaitMs()));
        timedOut_ = true;
        return Answer::Missing;
    }

    Answer send(const QString& cmd) { return judge(channel_->sendCmd(cmd)); }

    Answer attempt(const QString& cmd, const Check& whole) {
        ch_.RxCnt = 0;
        ch_.AckRcv = ch_.EnqRcv = false;
        const Outcome o = channel_->sendCmd(cmd);
        const Answer a = judge(o);
        if (a != Answer::Frame) return a;
        if (o == Outcome::Refused) return Answer::Refused;
        return whole(ch_) ? Answer::Frame : Answer::Damaged;
    }

    // After a time-out the answer may still be on its way: let the line go quiet for one
    // answer time-out (bounded), so that it is not taken for the next command's.
    void settle() {
        if (!timedOut_ || usb()) return;
        timedOut_ = false;
        for (int round = 0; round < 4; ++round) {
            const qint64 before = serial_.received();
            pauseInterruptibly(link_.ComWait);
            if (serial_.received() == before) break;
        }
    }

    // One exchange under the rule. A damaged answer is not asked for again where that
    // would fetch something else (the logger's next block).
    Answer ask(const QString& cmd, const Check& whole, bool againWhenDamaged = true) {
        settle();
        Answer a = attempt(cmd, whole);
        if (a == Answer::Missing || (a == Answer::Damaged && againWhenDamaged)) {
            frames_.note(QStringLiteral("asking again"));
            settle();
            a = attempt(cmd, whole);
        }
        return a;
    }

    // The message and exit code of an answer that ends the run.
    int ended(Answer a, const QString& cmd, const QString& sofar = QString()) {
        const QString after = sofar.isEmpty() ? QString() : QStringLiteral(" after ") + sofar;
        switch (a) {
        case Answer::Lost:
            say(QStringLiteral("link lost%1: %2")
                    .arg(after, usb() ? (events_.lastUsbFailure.isEmpty() ? QStringLiteral("the USB device went away")
                                                                          : events_.lastUsbFailure)
                                      : QStringLiteral("the serial port %1 closed").arg(serialDevice())));
            return LinkLost;
        case Answer::Missing:
            say(QStringLiteral("the instrument stopped answering%1: no answer to %2 within %3 ms, asked twice")
                    .arg(after, cmd)
                    .arg(answerWaitMs()));
            return Failed;
        case Answer::Refused: say(QStringLiteral("the instrument refused %1%2").arg(cmd, after)); return Failed;
        case Answer::Damaged:
            say(QStringLiteral("unexpected answer to %1%2, asked twice").arg(cmd, after));
            return Failed;
        case Answer::Frame: break;
        }
        return Ok;
    }

    int interruptedCode() const { return Interrupted + pendingSignal(); }

    // ---- linking

    int link() {
        if (opt_.link == Options::Link::Serial) {
            link_.ComPort = QStringLiteral("1");
            link_.PortDevices[1] = opt_.serialDevice;
            link_.BaudRate = opt_.baud;
            link_.ComWait = SerialLink::comWaitFor(opt_.baud);
            if (!serialLink_->com_open()) {
                say(openProblem(opt_.serialDevice));
                return NotFound;
            }
        } else {
            link_.ComPort = QStringLiteral("0");
            bool found = false;
            for (std::uint16_t id : UsbLink::ProductIds) {
                if (opt_.productId >= 0 && id != opt_.productId) continue;
                link_.ProductId = static_cast<std::int16_t>(id);
                usb_->CloseHid();
                if (usb_->OpenHid()) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                say(QStringLiteral("no instrument found on USB (vendor 10C4, products E001-E004); "
                                   "check the cable and the permissions of /dev/hidraw*"));
                return NotFound;
            }
        }
        const Answer a = identify();
        if (a == Answer::Lost) return ended(a, QStringLiteral("SID??;SIM??"));
        if (a != Answer::Frame) {
            say(a == Answer::Missing ? QStringLiteral("no instrument answered on %1 (asked twice, %2 ms each)")
                                           .arg(linkName())
                                           .arg(answerWaitMs())
                                     : QStringLiteral("the instrument did not identify itself"));
            return NotFound;
        }
        return Ok;
    }

    // Why a serial device did not open, with the remedy where there is one.
    QString openProblem(const QString& device) const {
        const QFileInfo info(device);
        if (!info.exists())
            return QStringLiteral("cannot open %1: no such device (is the adapter plugged in? "
                                  "--serial takes a path such as /dev/ttyUSB0)")
                .arg(device);
        if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && errno == EACCES) {
            const QString group = info.group().isEmpty() ? QStringLiteral("dialout") : info.group();
            return QStringLiteral("cannot open %1: permission denied; serial devices belong to the group %2: "
                                  "sudo adduser $USER %2, then log in again")
                .arg(device, group);
        }
        const QString why = qtSerial_.lastError();
        return QStringLiteral("cannot open %1 at %2 baud%3")
            .arg(device, link_.BaudRate, why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    }

    // "SID??;SIM??" as the window's first start asks it; the model must be one we know.
    Answer identify() {
        model_.clear();
        name_.clear();
        // The name is characters 5-34 of "sid", the model 5-10 of "sim": a frame that
        // lost bytes of either is asked for again.
        return ask(QStringLiteral("SID??;SIM??"), [this](const ChannelState& ch) {
            const QStringList tokens = tokensOf(ch);
            return hasToken(tokens, QLatin1String("sid"), 34) && hasToken(tokens, QLatin1String("sim"), 10) &&
                   protocol::tabsForModel(model_).has_value();
        });
    }

    QString modelId() const { return model_.trimmed(); }
    QString caption() const { return name_.trimmed(); }

    int identifyOut() {
        const QString text = QStringLiteral("name=%1\nmodel=%2\nlink=%3\n").arg(caption(), modelId(), linkName());
        if (opt_.out.isEmpty()) {
            printText(out_, text);
            return Ok;
        }
        QString why;
        if (!writeWhole(out_, opt_.out, text.toUtf8(), &why)) {
            say(why);
            return FileError;
        }
        return Ok;
    }

    // ---- what was skipped

    void skipped(const QString& what, const QString& cmd) {
        say(QStringLiteral("%1 skipped: damaged answer to %2, asked twice").arg(what, cmd));
    }
    void summary(int skippedCount, int total, const QString& things) {
        if (skippedCount > 0)
            say(QStringLiteral("%1 of %2 %3 skipped (damaged answers)").arg(skippedCount).arg(total).arg(things));
    }

    // ---- meter

    // The reading of a "drm" answer: its first token, with the 6-character reading and
    // the 4-character range; a reading is a number or an overload.
    static std::optional<protocol::MeterReading> wholeReading(const ChannelState& ch) {
        const QStringList tokens = tokensOf(ch);
        if (tokens.isEmpty() || !tokens.first().startsWith(QLatin1String("drm")) || tokens.first().size() < 14)
            return std::nullopt;
        const protocol::MeterReading m = protocol::meterReading(tokens.first());
        const reading::Value v = reading::parse(m.reading);
        if (!(v.number || v.overload) || !v.unit.isEmpty()) return std::nullopt;
        return m;
    }

    int meter() {
        Output sink(out_);
        if (!sink.open(opt_.out.isEmpty() ? QStringLiteral("-") : opt_.out, Output::Mode::Stream,
                       "timestamp,reading,range,value,unit\n"))
            return writeFailed(sink);
        const bool endless = opt_.continuous;
        const int count = opt_.count > 0 ? opt_.count : (opt_.duration > 0 || endless ? -1 : 1);
        const qint64 intervalMs = std::llround(opt_.interval * 1000);
        const qint64 durationMs = opt_.duration > 0 ? std::llround(opt_.duration * 1000) : -1;
        QElapsedTimer clock;
        clock.start();
        int written = 0, skippedCount = 0;
        int rc = Ok;
        for (qint64 i = 0;; ++i) {
            if (count > 0 && i >= count) break;
            if (durationMs >= 0 && clock.elapsed() >= durationMs) break;
            if (pendingSignal()) {
                rc = endless ? Ok : interruptedCode();
                break;
            }
            const Answer a =
                ask(QStringLiteral("DRM??"), [](const ChannelState& ch) { return wholeReading(ch).has_value(); });
            if (a == Answer::Damaged) {
                ++skippedCount;
                skipped(QStringLiteral("reading %1").arg(i + 1), QStringLiteral("DRM??"));
            } else if (a != Answer::Frame) {
                rc = ended(a, QStringLiteral("DRM??"), QStringLiteral("%1 readings").arg(written));
                break;
            } else {
                const protocol::MeterReading m = *wholeReading(ch_);
                const reading::Value v = reading::parseMeter(m.reading, m.range);
                const QString line = isoNow() + ',' + csv::field(m.reading) + ',' + csv::field(m.range) + ',' +
                                     reading::numberText(v.number) + ',' + v.unit + '\n';
                if (!sink.write(line.toUtf8())) return writeFailed(sink);
                ++written;
                if (opt_.progress) opt_.progress(written);
            }
            const qint64 left = (i + 1) * intervalMs - clock.elapsed();
            if (left > 0 && !(count > 0 && i + 1 >= count)) pauseInterruptibly(static_cast<int>(left));
        }
        summary(skippedCount, written + skippedCount, QStringLiteral("readings"));
        nothingWritten(sink, QStringLiteral("readings"));
        return rc;
    }

    int writeFailed(const Output& sink) {
        say(sink.why());
        return FileError;
    }

    // A file is made only once data came: an existing one stays as it was otherwise.
    void nothingWritten(const Output& sink, const QString& things) {
        if (!sink.wroteData() && !sink.toStandardOutput() && !sink.path().isEmpty())
            say(QStringLiteral("no %1 arrived; %2 was not written").arg(things, sink.path()));
    }

    // ---- waveform

    int waveform() {
        const int count = opt_.count > 0 ? opt_.count : 1;
        const bool csv = formatOf(opt_) == QLatin1String("csv");
        const bool session = formatOf(opt_) == QLatin1String("sr");
        bool unwritten = false;
        Output sink(out_);
        if ((csv || opt_.out == QLatin1String("-")) &&
            !sink.open(opt_.out, Output::Mode::Stream, csv ? wfmcsv::headerLine().toUtf8() + '\n' : QByteArray()))
            return writeFailed(sink);
        const Check whole = [](const ChannelState& ch) {
            return frameKey(ch) == QLatin1String("drs") && ch.RxCnt == protocol::WaveformRecord::FrameLength;
        };
        int written = 0, skippedCount = 0;
        for (int r = 0; r < count; ++r) {
            if (pendingSignal()) {
                summary(skippedCount, r, QStringLiteral("records"));
                return interruptedCode();
            }
            const Answer a = ask(QStringLiteral("DRS??"), whole);
            if (a == Answer::Damaged) {
                ++skippedCount;
                skipped(QStringLiteral("record %1").arg(r + 1), QStringLiteral("DRS??"));
                continue;
            }
            if (a != Answer::Frame) {
                const int rc = ended(a, QStringLiteral("DRS??"), QStringLiteral("%1 records").arg(written));
                summary(skippedCount, r, QStringLiteral("records"));
                return rc;
            }
            const std::uint8_t* rec = ch_.RxBuf.data();
            if (session) {
                // A record that cannot be a session (both channels off) is told and the run goes on.
                QString why;
                const auto s = wfmsession::session(rec, &why);
                const QByteArray bytes = s ? sigrok::archive(*s, &why) : QByteArray();
                if (bytes.isEmpty()) {
                    say(QStringLiteral("record %1: %2; not written").arg(r + 1).arg(why));
                    unwritten = true;
                    continue;
                }
                if (opt_.out == QLatin1String("-")) {
                    if (!sink.write(bytes)) return writeFailed(sink);
                } else if (!writeWhole(out_, numberedPath(r, count, QStringLiteral("sr")), bytes, &why)) {
                    say(why);
                    return FileError;
                }
            } else if (csv) {
                QByteArray lines;
                for (const QString& line : wfmcsv::pointLines(rec, r + 1)) lines += line.toUtf8() + '\n';
                if (!sink.write(lines)) return writeFailed(sink);
            } else if (opt_.out == QLatin1String("-")) {
                if (!sink.write(wfm::format(rec))) return writeFailed(sink);
            } else {
                const QString path = numberedPath(r, count, QStringLiteral("wfm"));
                if (!wfm::writeFile(path, rec)) {
                    say(path + ": cannot write the file");
                    return FileError;
                }
            }
            ++written;
            if (opt_.progress) opt_.progress(written);
        }
        summary(skippedCount, count, QStringLiteral("records"));
        return unwritten ? FileError : Ok;
    }

    // The file of record r: FILE itself for one record, FILE_001.EXT ... for more.
    QString numberedPath(int r, int count, const QString& extension) const {
        if (count <= 1) return opt_.out;
        const QFileInfo fi(opt_.out);
        return fi.path() + '/' + fi.completeBaseName() +
               QStringLiteral("_%1.%2").arg(r + 1, 3, 10, QLatin1Char('0')).arg(extension);
    }

    // ---- logger

    // Puts the instrument in the meter view with `mode` (1..5), keeping its function.
    int meterMode(int mode) {
        Answer a = ask(QStringLiteral("DFN??"), keyed("dfn"));
        if (a != Answer::Frame) return ended(a, QStringLiteral("DFN??"));
        const QString set = QStringLiteral("DFN%1%2;DFN??").arg(mode).arg(function_);
        if ((a = ask(set, keyed("dfn"))) != Answer::Frame) return ended(a, set);
        if ((a = ask(QStringLiteral("DPS??"), keyed("dps"))) != Answer::Frame) return ended(a, QStringLiteral("DPS??"));
        return Ok;
    }

    // Output that cannot be written is refused before the instrument is asked anything.
    int checkOutput() {
        if (formatOf(opt_) == QLatin1String("xls") && opt_.out != QLatin1String("-") && QFileInfo::exists(opt_.out)) {
            say(QStringLiteral("%1 exists; a workbook is never overwritten").arg(opt_.out));
            return FileError;
        }
        return Ok;
    }

    int recall() {
        const QString format = formatOf(opt_);
        const bool toStdout = opt_.out == QLatin1String("-");
        if (int rc = meterMode(DataLoggerMode); rc != Ok) return rc;
        const bool csv = format == QLatin1String("csv");
        // A workbook for standard output and a session file can only be written whole.
        const bool session = format == QLatin1String("sr");
        const bool streamRows = !(toStdout && format == QLatin1String("xls")) && !session;

        auto rowsBytes = [&](std::size_t from, std::size_t to) {
            QByteArray b;
            for (std::size_t r = from; r < to; ++r) b += csv ? logCsvLine(rows_[r]) : logTextLine(rows_[r]);
            return b;
        };
        Answer a = ask(QStringLiteral("DPC02"), anyAnswer);
        if (a != Answer::Frame) return ended(a, QStringLiteral("DPC02"));
        // A new log, then "DPC02;STS??" as the window's Clear sends it.
        rows_.clear();
        logEnd_ = false;
        a = send(QStringLiteral("DPC02;STS??"));
        if (a == Answer::Missing) a = ask(QStringLiteral("DPC02;STS??"), anyAnswer);
        if (a != Answer::Frame) return ended(a, QStringLiteral("DPC02;STS??"));
        // Rows reach the disk as they arrive: CSV in the file itself, the others in a
        // part file of text rows that becomes the file at the end.
        Output sink(out_);
        if (streamRows && !sink.open(opt_.out, csv || toStdout ? Output::Mode::Stream : Output::Mode::Staged,
                                     csv ? logCsvHeading() : logTextLine(logHeadingRow())))
            return writeFailed(sink);

        const bool tty = isatty(fileno(err_));
        int records = 0, skippedBlocks = 0;
        long long missing = 0, estimate = 0;
        std::optional<long long> lastNumber;
        int rc = Ok;
        QString ending;
        while (!logEnd_) {
            if (pendingSignal()) {
                rc = interruptedCode();
                ending = QStringLiteral("recall interrupted");
                break;
            }
            const std::size_t before = rows_.size();
            a = ask(QStringLiteral("DPC03"), wholeLoggerBlock, false);
            if (a == Answer::Damaged) {
                ++skippedBlocks;
                estimate += loggerBlock(ch_).heldRecords;  // a block that lost fewer than 24 bytes
                skipped(QStringLiteral("a logger block after %1 records").arg(records), QStringLiteral("DPC03"));
                continue;
            }
            if (a != Answer::Frame) {
                rc = ended(a, QStringLiteral("DPC03"), QStringLiteral("%1 records").arg(records));
                ending = QStringLiteral("recall cut short");
                break;
            }
            const std::size_t after = rows_.size();
            if (after <= before && !logEnd_) {
                say(QStringLiteral("the instrument sent an empty block before the end of its memory"));
                rc = Failed;
                ending = QStringLiteral("recall cut short");
                break;
            }
            // Records that never arrived show as a gap in the record numbers; where the
            // numbers do not tell, a damaged block counts the records it held. The end
            // record's number need not follow on.
            auto numberAt = [&](std::size_t row) {
                return rows_[row].time.trimmed() == protocol::LoggerEndMarker ? std::nullopt
                                                                              : recordNumber(rows_[row].number);
            };
            const auto first = before < after ? numberAt(before) : std::nullopt;
            if (lastNumber && first && *first > *lastNumber)
                missing += *first - *lastNumber - 1;
            else
                missing += estimate;
            estimate = 0;
            for (std::size_t r = after; r-- > before;) {
                if (const auto n = numberAt(r)) {
                    lastNumber = n;
                    break;
                }
            }
            if (streamRows && !sink.write(rowsBytes(before, after))) return writeFailed(sink);
            records += static_cast<int>(after - before);
            if (tty) printText(err_, QStringLiteral("\rRecall: %1 records").arg(records));
            if (opt_.progress) opt_.progress(records);
        }
        if (tty) printText(err_, "\n");
        missing += estimate;

        // The rows received are written whatever ended the recall.
        if (format == QLatin1String("xls")) {
            if (int frc = writeWorkbook(toStdout); frc != Ok) return frc;
            sink.discardPart();
        } else if (session) {
            if (int frc = writeLogSession(); frc != Ok) return frc;
        } else if (!sink.finish()) {
            say(sink.why() + QStringLiteral("; the rows are in ") + sink.partPath());
            return FileError;
        } else {
            nothingWritten(sink, QStringLiteral("records"));
        }
        if (skippedBlocks > 0)
            say(QStringLiteral("%1 damaged logger blocks skipped; %2 records missing").arg(skippedBlocks).arg(missing));
        else if (missing > 0)
            say(QStringLiteral("%1 records missing (gaps in the record numbers)").arg(missing));
        if (!ending.isEmpty() && records > 0)
            say(QStringLiteral("%1: %2 records written to %3")
                    .arg(ending)
                    .arg(records)
                    .arg(toStdout ? QStringLiteral("standard output") : opt_.out));
        return rc;
    }

    int writeLogSession() {
        const bool readings = std::any_of(
            rows_.begin(), rows_.end(), [](const LogRow& r) { return r.time.trimmed() != protocol::LoggerEndMarker; });
        if (!readings) {
            say(QStringLiteral("no records arrived; %1 was not written").arg(opt_.out));
            return Ok;
        }
        // The logger's sample time places rows without a usable time.
        QString why;
        const auto s = sigrok::logSession(rows_, sigrok::loggerSecondsPerRecord(sampleTime_), &why);
        const QByteArray bytes = s ? sigrok::archive(*s, &why) : QByteArray();
        if (bytes.isEmpty() || !writeWhole(out_, opt_.out, bytes, &why)) {
            say(QStringLiteral("%1; %2 was not written").arg(why, opt_.out));
            return FileError;
        }
        return Ok;
    }

    int writeWorkbook(bool toStdout) {
        if (rows_.empty() || rows_.front().number.isEmpty()) {
            say(QStringLiteral("no records arrived; no workbook written"));
            return Ok;
        }
        QByteArray bytes;
        try {
            xls::Workbook wb;
            const auto& headings = logHeadings();
            xls::fillWorkbook(wb, static_cast<int>(rows_.size()) + 1, 4, [&](int row, int col) {
                if (row == 0) return headings[static_cast<size_t>(col)];
                const LogRow& r = rows_[static_cast<size_t>(row - 1)];
                const QString* cells[] = {&r.number, &r.time, &r.reading, &r.remark};
                return *cells[col];
            });
            bytes = wb.toBytes();
        } catch (const xls::XlsError& e) {
            say(QString::fromUtf8(e.what()));
            return FileError;
        }
        if (!toStdout && QFileInfo::exists(opt_.out)) {
            say(QStringLiteral("%1 appeared during the recall; a workbook is never overwritten").arg(opt_.out));
            return FileError;
        }
        QString why;
        if (!writeWhole(out_, toStdout ? QStringLiteral("-") : opt_.out, bytes, &why)) {
            say(why);
            return FileError;
        }
        return Ok;
    }

    // ---- trend

    // "DPC04;STS??" toggles the logger, as the window's Start/Stop button sends it (the
    // R7830 is asked its function name first, as the button's sampling start does).
    // A trend whose last point has come is not toggled again. Judged by the last
    // exchange: a link lost on the first fails the second too.
    Answer toggleLogging() {
        if (trendShown_ == trendfile::Points - 1) return Answer::Frame;
        if (modelId() == QLatin1String("R7830")) channel_->sendCmd(QStringLiteral("AFN??"));
        return send(QStringLiteral("DPC04;STS??"));
    }

    // The status poll of the window's sampling timer while the logger runs, and the
    // logged reading it announces; judged by the last exchange.
    Answer poll() {
        Outcome o = channel_->sendCmd(logging_ ? QStringLiteral("DRM??;STS??") : QStringLiteral("DRM??"));
        if (readingReady_) {
            readingReady_ = false;
            o = channel_->sendCmd(QStringLiteral("DRT??"));
        }
        return judge(o);
    }

    int trend() {
        const QString format = formatOf(opt_);
        if (int rc = meterMode(TrendMode); rc != Ok) return rc;

        // Start logging; the "sts" answer says it runs. A start whose answer did not
        // come may have reached the instrument: its state is asked for, as "DPC04"
        // toggles.
        Answer a = toggleLogging();
        if (a == Answer::Missing) a = ask(QStringLiteral("STS??"), anyAnswer);
        if (a != Answer::Frame) return ended(a, QStringLiteral("DPC04;STS??"));
        if (!logging_) {
            say(QStringLiteral("the instrument did not start logging"));
            return Failed;
        }
        const bool tty = isatty(fileno(err_));
        QElapsedTimer clock;
        clock.start();
        int shown = -1, failedTicks = 0;
        int rc = Ok;
        bool silent = false;
        QString ending;
        constexpr int LastPoint = trendfile::Points - 1;
        while (trendShown_ < LastPoint) {
            if (pendingSignal()) {
                rc = interruptedCode();
                ending = QStringLiteral("trend interrupted");
                break;
            }
            settle();
            const Answer polled = poll();
            if (polled == Answer::Lost) {
                rc = ended(polled, QStringLiteral("the status poll"), QStringLiteral("%1 points").arg(points()));
                ending = QStringLiteral("trend cut short");
                break;
            }
            // A poll whose answer did not come is the one asking again; two in a row end the run.
            failedTicks = polled == Answer::Missing ? failedTicks + 1 : 0;
            if (failedTicks >= 2) {
                say(QStringLiteral(
                        "the instrument stopped answering after %1 points: no answer within %2 ms, asked twice")
                        .arg(points())
                        .arg(answerWaitMs()));
                rc = Failed;
                silent = true;
                ending = QStringLiteral("trend cut short");
                break;
            }
            if (!logging_) {
                if (trendShown_ < LastPoint) ending = QStringLiteral("the instrument ended the trend");
                break;
            }
            if (tty && trendShown_ != shown) {
                shown = trendShown_;
                printText(err_, QStringLiteral("\rTrend: %1/%2 points").arg(shown + 1).arg(trendfile::Points));
            }
            if (opt_.progress) opt_.progress(points());
            if (opt_.timeout > 0 && clock.elapsed() > opt_.timeout * 1000) {
                say(QStringLiteral("no full trend within %1 s").arg(opt_.timeout));
                rc = Failed;
                ending = QStringLiteral("trend cut short");
                break;
            }
            pauseInterruptibly(static_cast<int>(std::lround(opt_.interval * 1000)));
        }
        if (tty) printText(err_, "\n");
        // "DPC04" toggles: stop only an instrument that still logs by its own word.
        if (rc != LinkLost && !silent && ask(QStringLiteral("STS??"), anyAnswer) == Answer::Frame && logging_)
            toggleLogging();

        const int received = points();
        if (received == 0) {
            say(opt_.out == QLatin1String("-")
                    ? QStringLiteral("no trend points arrived")
                    : QStringLiteral("no trend points arrived; %1 was not written").arg(opt_.out));
            return rc;
        }
        // Every point received, an empty line (or no value) for one that never came.
        QString why;
        QByteArray data;
        if (format == QLatin1String("trd")) {
            data = trendfile::trdText(trendLabels_, trendEntries_);
        } else if (format == QLatin1String("sr")) {
            const auto s = trendfile::session(trendLabels_, trendEntries_, &why);
            if (s) data = sigrok::archive(*s, &why);
            if (data.isEmpty()) {
                say(QStringLiteral("%1; %2 was not written").arg(why, opt_.out));
                return FileError;
            }
        } else {
            data = trendfile::csv(trendLabels_.offset, trendLabels_.perDivision, trendEntries_);
        }
        if (!writeWhole(out_, opt_.out, data, &why)) {
            say(why);
            return FileError;
        }
        if (received < trendfile::Points)
            say(QStringLiteral("%1 of %2 trend points missing")
                    .arg(trendfile::Points - received)
                    .arg(trendfile::Points));
        if (!ending.isEmpty()) say(QStringLiteral("%1: %2 points written").arg(ending).arg(received));
        return rc;
    }

    // Trend points received so far.
    int points() const {
        int n = 0;
        for (const QString& e : trendEntries_)
            if (!e.isEmpty() && protocol::trendEntryValue(e)) ++n;
        return n;
    }

    // ---- scan

    int scan() {
        Output sink(out_);
        sink.open(opt_.out.isEmpty() ? QStringLiteral("-") : opt_.out, Output::Mode::Stream);
        int found = 0;
        auto report = [&](const QString& link, const QString& device, const QString& baud) {
            const QString line = QStringList{link, device, baud, modelId(), caption()}.join('\t') + '\n';
            ++found;
            return sink.write(line.toUtf8());
        };

        // USB first, product by product, as the first start searches.
        link_.ComPort = QStringLiteral("0");
        for (std::uint16_t id : UsbLink::ProductIds) {
            for (const HidDeviceInfo& info : hid_->enumerate()) {
                if (info.vendorId != UsbLink::VendorId || info.productId != id) continue;
                hid_->only = info.path;
                link_.ProductId = static_cast<std::int16_t>(id);
                usb_->CloseHid();
                if (usb_->OpenHid() && identify() == Answer::Frame &&
                    !report(QStringLiteral("usb"), info.path, QStringLiteral("-")))
                    return writeFailed(sink);
                usb_->CloseHid();
                hid_->only.clear();
            }
        }

        // Then serial ports 1..4, each at the search's baud rates until one answers.
        ch_.PortSearch = true;  // a probe that times out is no error
        for (int port = 1; port <= 4; ++port) {
            for (const int baud : SerialLink::SearchRates) {
                if (pendingSignal()) break;
                link_.ComPort = QString::number(port);
                link_.BaudRate = QString::number(baud);
                model_.clear();
                if (!serialLink_->com_open()) {
                    if (!QFileInfo::exists(serialDevice())) break;  // no device: no rate will do
                    continue;
                }
                link_.ComWait = SerialLink::SearchWait;
                serialLink_->trans_rs2(QStringLiteral("SIM??"));
                if (model_.left(2) != QLatin1String("R7")) continue;
                link_.ComWait = SerialLink::comWaitFor(link_.BaudRate);
                if (identify() == Answer::Frame && !report(QStringLiteral("serial"), serialDevice(), link_.BaudRate))
                    return writeFailed(sink);
                break;
            }
        }
        ch_.PortSearch = false;
        qtSerial_.close();
        if (pendingSignal()) return interruptedCode();
        if (found == 0) {
            say(QStringLiteral("no instrument found on USB or on serial ports 1-4"));
            return NotFound;
        }
        return Ok;
    }

    Options opt_;
    std::FILE* out_;
    std::FILE* err_;
    FrameLog frames_;
    QtSerialPort qtSerial_;
    SystemSerialDevices serialDevices_;
    ObservedSerialPort serial_;
    std::unique_ptr<sim::SimHidBus> sim_;
    std::unique_ptr<HidapiBus> hidapi_;
    std::unique_ptr<ObservedHidBus> hid_;
    QtEventWait wait_;
    Timer answerTimer_;
    std::unique_ptr<TimerBinding> answerBinding_;

    ChannelState ch_;
    LinkSettings link_;
    QuietLinkEvents events_;
    std::unique_ptr<FrameRouter> router_;
    std::unique_ptr<SerialLink> serialLink_;
    std::unique_ptr<UsbLink> usb_;
    std::unique_ptr<CommandChannel> channel_;
    bool timedOut_ = false;  // an exchange timed out; the line has not settled since

    // What the answers said.
    QString name_;               // "sid"
    QString model_;              // "sim"
    int function_ = 0;           // the meter function of the last "dfn"
    int mode_ = 0;               // the display mode of the last "dfn"
    bool logging_ = false;       // the last "sts" in a logger mode: the logger runs
    bool readingReady_ = false;  // a logged reading waits for "DRT??"
    std::vector<LogRow> rows_;   // the log, without its headings
    QString sampleTime_;         // the data logger's sample time as "dps" gave it
    bool logEnd_ = false;        // the end record (or the log's limit) has come
    // The trend plot: the window's labels until the instrument's parameters come.
    trendfile::Labels trendLabels_{QStringLiteral("20Sec"), QStringLiteral("+100mV"), QStringLiteral("20Sec")};
    trendfile::Entries trendEntries_;
    int trendShown_ = 0;  // the last point index received
};

}  // namespace

int run(const Options& options, std::FILE* out, std::FILE* err) {
    clearInterrupt();
    Session session(options, out, err);
    return session.run();
}

}  // namespace rovozo::cli
