#include "cli/cli_app.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <optional>

#include "app/app_context.h"
#include "cli/cli_services.h"
#include "files/file_commands.h"
#include "files/log_csv.h"
#include "files/spreadsheet.h"
#include "link/command_channel.h"
#include "link/serial_link.h"
#include "link/startup.h"
#include "link/usb_link.h"
#include "logger/logger_control.h"
#include "logger/sampling.h"
#include "logger/trend_csv.h"
#include "logger/trend_plot.h"
#include "platform/hidapi_bus.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/safe_write.h"
#include "replies/label_tables.h"
#include "scope/waveform_csv.h"
#include "scope/wfm_file.h"
#include "sim/sim_hid.h"

namespace rovozo::cli {

namespace {

const char* const kCommands[] = {"identify", "meter", "waveform", "recall", "trend"};

void print(std::FILE* f, const QString& text) {
    const QByteArray b = text.toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
    std::fflush(f);
}

QString isoNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Waits while delivering events (serial port errors arrive as events).
void pause(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString suffixOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// An output file whose lines reach the disk as they are written: a crash or a pulled
// cable loses nothing already written.
class LineSink {
public:
    LineSink(std::FILE* out) : out_(out) {}
    bool open(const QString& path) {
        if (path.isEmpty()) return true;
        file_.setFileName(path);
        return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    QString error() const { return file_.errorString(); }
    bool line(const QString& text) {
        const QByteArray b = (text + '\n').toUtf8();
        if (!file_.isOpen()) {
            std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), out_);
            return std::fflush(out_) == 0;
        }
        return file_.write(b) == b.size();
    }
private:
    std::FILE* out_;
    QFile file_;
};

bool writeWhole(const QString& path, const QByteArray& data, QString* error) {
    return writeWholeFile(path, data, error) == WriteFailure::None;
}

class Session {
public:
    Session(const Options& o, std::FILE* out, std::FILE* err)
        : opt_(o), out_(out), err_(err), dialogs_(err) {}

    int run() {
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
    void say(const QString& text) { print(err_, "rovozo-cli: " + text + '\n'); }

    bool usb() const { return ctx_->link.ComPort == QLatin1String("0"); }
    bool lost() const { return usb() ? !ctx_->ch.UsbOpen : ctx_->ch.ComTimeout; }

    // One exchange whose answer must be a frame with `key`.
    enum class Got { Frame, Lost, Other };
    Got exchange(const QString& cmd, const char* key) {
        ctx_->ch.RxCnt = 0;
        ctx_->channel->sendCmd(cmd);
        if (lost()) return Got::Lost;
        const auto& b = ctx_->ch.RxBuf;
        if (ctx_->ch.RxCnt < 5 || b[1] != key[0] || b[2] != key[1] || b[3] != key[2]) return Got::Other;
        return Got::Frame;
    }

    int link() {
        Services s;
        s.beeper = &beeper_;
        s.clock = &clock_;
        s.dialogs = &dialogs_;
        s.wait = &wait_;
        s.terminator = &terminator_;
        s.serial = &serial_;
        if (opt_.link == Options::Link::Simulate && opt_.simulator) {
            s.hid = opt_.simulator;
        } else if (opt_.link == Options::Link::Simulate) {
            sim::InstrumentOptions io;
            io.loggerRecords = opt_.simRecords;
            io.readingEveryStatus = true;
            sim_ = std::make_unique<sim::SimHidBus>(io);
            s.hid = sim_.get();
        } else {
            hidapi_ = std::make_unique<HidapiBus>();
            s.hid = hidapi_.get();
        }
        ctx_ = std::make_unique<AppContext>(s);
        ctx_->link.ProgramFolder = QDir::currentPath();

        if (opt_.link == Options::Link::Serial) {
            ctx_->link.ComPort = QStringLiteral("1");
            ctx_->link.PortDevices[1] = opt_.serialDevice;
            ctx_->link.BaudRate = opt_.baud;
            ctx_->link.ComWait = SerialLink::comWaitFor(opt_.baud);
            ctx_->ch.ComTimeout = false;
            ctx_->serial->com_open();
            if (ctx_->ch.ComTimeout) {
                say(QStringLiteral("cannot open %1 at %2 baud").arg(opt_.serialDevice, opt_.baud));
                return NotFound;
            }
        } else {
            ctx_->link.ComPort = QStringLiteral("0");
            bool found = false;
            for (std::uint16_t id : Startup::ProductIds) {
                if (opt_.productId >= 0 && id != opt_.productId) continue;
                ctx_->link.ProductId = static_cast<std::int16_t>(id);
                ctx_->usb->CloseHid();
                if (ctx_->usb->OpenHid()) { found = true; break; }
            }
            if (!found) {
                say(QStringLiteral("no instrument found on USB (vendor 10C4, products E001-E004); "
                                   "check the cable and the permissions of /dev/hidraw*"));
                return NotFound;
            }
        }
        // Identify, as the window's first start does.
        ctx_->link.ModelId.clear();
        ctx_->channel->sendCmd(QStringLiteral("SID??;SIM??"));
        if (lost() || !Startup::tabsForModel(ctx_->link.ModelId)) {
            say(QStringLiteral("the instrument did not identify itself"));
            return lost() ? LinkLost : NotFound;
        }
        ctx_->ch.RxUpdate = true;
        ctx_->labels->initList();
        ctx_->ch.RxUpdate = false;
        return Ok;
    }

    QString modelId() const { return ctx_->link.ModelId.trimmed(); }
    QString caption() const { return ctx_->form.frmMain.caption().trimmed(); }

    int identifyOut() {
        const QString text = QStringLiteral("name=%1\nmodel=%2\nlink=%3\n")
                                 .arg(caption(), modelId(),
                                      usb() ? QStringLiteral("USB(HID)")
                                            : QStringLiteral("%1:%2").arg(opt_.serialDevice, opt_.baud));
        if (opt_.out.isEmpty()) { print(out_, text); return Ok; }
        QString error;
        if (!writeWhole(opt_.out, text.toUtf8(), &error)) { say(error); return FileError; }
        return Ok;
    }

    // Selects the meter tab without telling the instrument, so that "drm" answers
    // fill the reading and the range separately.
    void quietTab(int tab) {
        ctx_->ch.RxUpdate = true;
        ctx_->form.SSTab1.setTab(tab);
        ctx_->ch.RxUpdate = false;
    }

    int meter() {
        quietTab(1);
        LineSink sink(out_);
        if (!sink.open(opt_.out)) { say(opt_.out + ": " + sink.error()); return FileError; }
        if (!sink.line(QStringLiteral("timestamp,reading,range"))) return FileError;
        const int count = opt_.count > 0 ? opt_.count : (opt_.duration > 0 ? -1 : 1);
        const qint64 intervalMs = std::llround(opt_.interval * 1000);
        const qint64 durationMs = opt_.duration > 0 ? std::llround(opt_.duration * 1000) : -1;
        QElapsedTimer clock;
        clock.start();
        for (qint64 i = 0;; ++i) {
            if (count > 0 && i >= count) break;
            if (durationMs >= 0 && clock.elapsed() >= durationMs) break;
            const Got got = exchange(QStringLiteral("DRM??"), "drm");
            if (got == Got::Lost) { say(QStringLiteral("link lost after %1 readings").arg(i)); return LinkLost; }
            if (got == Got::Other) { say(QStringLiteral("unexpected answer to DRM??")); return Failed; }
            const QString line = isoNow() + ',' + csv::field(ctx_->form.dmmMrdg.caption()) + ',' +
                                 csv::field(ctx_->form.dmmMrge.caption());
            if (!sink.line(line)) { say(QStringLiteral("cannot write the output")); return FileError; }
            if (opt_.progress) opt_.progress(static_cast<int>(i + 1));
            const qint64 next = (i + 1) * intervalMs;
            const qint64 left = next - clock.elapsed();
            if (left > 0 && !(count > 0 && i + 1 >= count)) pause(static_cast<int>(left));
        }
        return Ok;
    }

    int waveform() {
        const int count = opt_.count > 0 ? opt_.count : 1;
        const bool csv = suffixOf(opt_.out) == "csv";
        LineSink sink(out_);
        if (csv) {
            if (!sink.open(opt_.out)) { say(opt_.out + ": " + sink.error()); return FileError; }
            sink.line(wfmcsv::headerLine());
        }
        for (int r = 0; r < count; ++r) {
            const Got got = exchange(QStringLiteral("DRS??"), "drs");
            if (got == Got::Lost) { say(QStringLiteral("link lost after %1 records").arg(r)); return LinkLost; }
            if (got == Got::Other || ctx_->ch.RxCnt < wfm::RecordSize + 1) {
                say(QStringLiteral("unexpected answer to DRS??"));
                return Failed;
            }
            const std::uint8_t* rec = ctx_->ch.RxBuf.data();
            if (!csv) {
                QString path = opt_.out;
                if (count > 1) {
                    const QFileInfo fi(opt_.out);
                    path = fi.path() + '/' + fi.completeBaseName() +
                           QStringLiteral("_%1.wfm").arg(r + 1, 3, 10, QLatin1Char('0'));
                }
                if (!wfm::writeFile(path, rec)) { say(path + ": cannot write the file"); return FileError; }
                continue;
            }
            for (const QString& line : wfmcsv::pointLines(rec, r + 1))
                if (!sink.line(line)) { say(QStringLiteral("cannot write the output")); return FileError; }
        }
        return Ok;
    }

    // Puts the instrument in the meter view with `mode` (1..5), keeping its function.
    bool meterMode(int mode) {
        if (exchange(QStringLiteral("DFN??"), "dfn") == Got::Lost) return false;
        int function = 0;
        for (int i = 0; i < 8; ++i)
            if (ctx_->form.optFun[i].value()) function = i;
        ctx_->channel->sendCmd(QStringLiteral("DFN%1%2;DFN??").arg(mode).arg(function));
        if (lost()) return false;
        ctx_->channel->sendCmd(QStringLiteral("DPS??"));
        return !lost();
    }

    int recall() {
        const QString kind = suffixOf(opt_.out);
        if (!meterMode(1)) { say(QStringLiteral("link lost")); return LinkLost; }
        Grid& grid = ctx_->form.grdLog;
        const bool tty = isatty(fileno(err_));
        grid.gridObserver = [&](const Grid::Change& c) {
            // The grid grows while row LogRow is being written, before LogRow advances.
            if (c.kind != Grid::Change::Shape || ctx_->log.LogRow < 1) return;
            if (tty) print(err_, QStringLiteral("\rRecall: %1 records").arg(ctx_->log.LogRow));
            if (opt_.progress) opt_.progress(ctx_->log.LogRow);
        };
        ctx_->loggerControl->chkLog0_Click();
        grid.gridObserver = nullptr;
        if (tty) print(err_, "\n");
        const auto end = ctx_->loggerControl->lastRecallEnd();

        const int rows = logGridEnd(grid);
        int rc = Ok;
        if (end == LoggerControl::RecallEnd::LinkLost) {
            say(QStringLiteral("link lost during the recall; writing the %1 records received").arg(rows - 1));
            rc = LinkLost;
        } else if (end != LoggerControl::RecallEnd::EndOfData) {
            say(QStringLiteral("the instrument stopped sending before the end of its memory; "
                               "writing the %1 records received").arg(rows - 1));
            rc = Failed;
        }
        QString error;
        if (kind == "txt") {
            if (!writeWhole(opt_.out, ctx_->files->logText(), &error)) { say(error); return FileError; }
        } else if (kind == "xls") {
            if (!ctx_->spreadsheet->Save_ExcelFile(ctx_->form, QStringLiteral("grdLog"), opt_.out, 1, 0,
                                                   grid.rows() - 1, grid.cols() - 1, false))
                return FileError;
        } else {
            if (!writeWhole(opt_.out, logGridCsv(grid), &error)) { say(error); return FileError; }
        }
        return rc;
    }

    int trend() {
        const QString kind = suffixOf(opt_.out);
        if (!meterMode(5)) { say(QStringLiteral("link lost")); return LinkLost; }
        MainForm& f = ctx_->form;
        // The run writes the ".trd" file itself when its last point arrives.
        const QFileInfo fi(opt_.out);
        const QString trdPath = kind == "trd" ? opt_.out
                                              : QDir::temp().filePath(QStringLiteral("rovozo-cli-%1").arg(getpid()));
        const QFileInfo target(kind == "trd" ? trdPath : trdPath + ".trd");
        ctx_->link.ProgramFolder = target.absolutePath();
        f.txtFn[1].setText(target.completeBaseName());

        f.chkLog1.userClick();  // start logging; the "sts" answer shows "Stop"
        if (lost()) { say(QStringLiteral("link lost")); return LinkLost; }
        if (f.chkLog1.caption() != QLatin1String("Stop")) {
            say(QStringLiteral("the instrument did not start logging"));
            return Failed;
        }
        const bool tty = isatty(fileno(err_));
        QElapsedTimer clock;
        clock.start();
        int shown = -1;
        while (f.barTrd.value() < TrendPlot::LastPoint) {
            ctx_->sampling->tmrInt_Timer();
            if (lost()) { say(QStringLiteral("link lost after %1 points").arg(f.barTrd.value())); return LinkLost; }
            if (tty && f.barTrd.value() != shown) {
                shown = f.barTrd.value();
                print(err_, QStringLiteral("\rTrend: %1/%2 points").arg(shown + 1).arg(TrendPlot::Points));
            }
            if (opt_.timeout > 0 && clock.elapsed() > opt_.timeout * 1000) {
                say(QStringLiteral("no full trend within %1 s").arg(opt_.timeout));
                return Failed;
            }
            pause(static_cast<int>(std::lround(opt_.interval * 1000)));
        }
        if (tty) print(err_, "\n");
        f.chkLog1.userClick();  // stop logging
        if (kind == "trd") return QFileInfo::exists(trdPath) ? Ok : FileError;

        QString error;
        const QByteArray csv = trendCsv(f, ctx_->log);
        QFile::remove(target.filePath());
        if (!writeWhole(opt_.out, csv, &error)) { say(error); return FileError; }
        return Ok;
    }

    Options opt_;
    std::FILE* out_;
    std::FILE* err_;
    SilentBeeper beeper_;
    SystemClock clock_;
    StderrDialogs dialogs_;
    QtEventWait wait_;
    RecordingTerminator terminator_;
    QtSerialPort serial_;
    std::unique_ptr<sim::SimHidBus> sim_;
    std::unique_ptr<HidapiBus> hidapi_;
    std::unique_ptr<AppContext> ctx_;
};

bool number(const QString& text, double* value) {
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

}  // namespace

QString helpText(const QString& command) {
    if (command == "identify")
        return QStringLiteral("Usage: rovozo-cli [LINK] identify [--out FILE]\n"
                              "Prints the instrument's name, model and link.\n");
    if (command == "meter")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] meter [--count N | --duration SECONDS] [--interval SECONDS] [--out FILE.csv]\n"
            "Reads the meter N times (default once) or for SECONDS, every --interval seconds (default 0.5,\n"
            "0 = back to back), as CSV lines: timestamp (PC clock, ISO 8601), reading, range.\n"
            "Each line is written through to the file as soon as it is read.\n");
    if (command == "waveform")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] waveform [--count N] --out FILE.wfm|FILE.csv\n"
            "Reads N waveform records (default 1). FILE.wfm: one .wfm file per record (FILE_001.wfm ... when N > 1).\n"
            "FILE.csv: record, point, time in seconds, and per channel the sample and its value in volts\n"
            "(ohms on channel A in resistance mode), from the record's V/div, position and time base.\n");
    if (command == "recall")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] recall --out FILE.txt|FILE.xls|FILE.csv\n"
            "Switches the instrument to the data logger and reads its whole memory. An .xls file is never\n"
            "overwritten. Rows received before a failure are written all the same.\n");
    if (command == "trend")
        return QStringLiteral(
            "Usage: rovozo-cli [LINK] trend [--interval SECONDS] [--timeout SECONDS] --out FILE.trd|FILE.csv\n"
            "Runs a trend plot of 120 points on the instrument (at its span setting), polling its status every\n"
            "--interval seconds (default 0.5), and writes it. FILE.csv: point, value code, and the value from\n"
            "the plot's offset and value per division.\n");
    return QStringLiteral(
        "Usage: rovozo-cli [--simulate | --usb [--product-id HEX] | --serial DEVICE --baud RATE] COMMAND [OPTIONS]\n"
        "\n"
        "Commands:\n"
        "  identify   name and model of the instrument\n"
        "  meter      meter readings as CSV\n"
        "  waveform   waveform records as .wfm or CSV\n"
        "  recall     the logger memory as .txt, .xls or CSV\n"
        "  trend      a 120-point trend run as .trd or CSV\n"
        "\n"
        "Links (default --usb):\n"
        "  --simulate          the built-in virtual instrument (--sim-records N sets its logger memory)\n"
        "  --usb               the USB instrument (vendor 10C4, products E001-E004)\n"
        "  --serial DEVICE     a serial port, with --baud 1200|2400|4800|9600 (default 9600)\n"
        "\n"
        "Exit codes: 0 done, 1 the instrument refused or stopped answering, 2 bad command line,\n"
        "3 no instrument found, 4 link lost during the run, 5 an output file could not be written.\n"
        "rovozo-cli COMMAND --help shows the options of one command.\n");
}

ParseOutcome parseArguments(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    ParseOutcome o;
    Options& opt = o.options;
    bool help = false;
    QString linkSeen;
    auto usage = [&](const QString& why) {
        print(err, "rovozo-cli: " + why + "\nTry 'rovozo-cli --help'.\n");
        o.exitCode = Usage;
        return o;
    };
    QStringList commandOptions;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        auto next = [&](QString* v) {
            if (i + 1 >= arguments.size()) return false;
            *v = arguments[++i];
            return true;
        };
        QString v;
        double d = 0;
        if (a == "--help" || a == "-h") { help = true; continue; }
        if (a == "--version") {
            print(out, QStringLiteral("rovozo-cli %1\n").arg(QStringLiteral(ROVOZO_VERSION)));
            return o;
        }
        auto setLink = [&](Options::Link l) {
            if (!linkSeen.isEmpty() && linkSeen != a) return false;
            linkSeen = a;
            opt.link = l;
            return true;
        };
        if (a == "--simulate") { if (!setLink(Options::Link::Simulate)) return usage("choose one link"); continue; }
        if (a == "--usb") { if (!setLink(Options::Link::Usb)) return usage("choose one link"); continue; }
        if (a == "--serial") {
            if (!setLink(Options::Link::Serial) || !next(&opt.serialDevice)) return usage("--serial needs a DEVICE");
            continue;
        }
        if (a == "--baud") {
            if (!next(&opt.baud) || !QStringList{"1200", "2400", "4800", "9600"}.contains(opt.baud))
                return usage("--baud takes 1200, 2400, 4800 or 9600");
            continue;
        }
        if (a == "--product-id") {
            bool ok = false;
            if (!next(&v)) return usage("--product-id needs a value");
            const int id = v.toInt(&ok, 16);
            if (!ok || id < 0xE001 || id > 0xE004) return usage("--product-id takes E001 to E004");
            opt.productId = id;
            continue;
        }
        if (a == "--sim-records") {
            bool ok = false;
            if (!next(&v) || (opt.simRecords = v.toInt(&ok), !ok) || opt.simRecords < 0 || opt.simRecords > 17000)
                return usage("--sim-records takes 0 to 17000");
            continue;
        }
        if (a == "--count") {
            bool ok = false;
            if (!next(&v) || (opt.count = v.toInt(&ok), !ok) || opt.count < 1) return usage("--count takes a number from 1");
            commandOptions << a;
            continue;
        }
        if (a == "--duration" || a == "--interval" || a == "--timeout") {
            if (!next(&v) || !number(v, &d) || d < 0 || d > 1e7) return usage(a + " takes a number of seconds");
            (a == "--duration" ? opt.duration : a == "--interval" ? opt.interval : opt.timeout) = d;
            commandOptions << a;
            continue;
        }
        if (a == "--out" || a == "-o") {
            if (!next(&opt.out) || opt.out.isEmpty()) return usage("--out needs a FILE");
            commandOptions << "--out";
            continue;
        }
        if (a.startsWith('-')) return usage("unknown option " + a);
        if (!opt.command.isEmpty()) return usage("one command at a time");
        opt.command = a;
    }
    if (help) {
        print(out, helpText(opt.command));
        return o;
    }
    if (opt.command.isEmpty()) return usage("no command given");
    if (std::find(std::begin(kCommands), std::end(kCommands), opt.command) == std::end(kCommands))
        return usage("unknown command " + opt.command);
    if (opt.link == Options::Link::Serial && opt.serialDevice.isEmpty()) return usage("--serial needs a DEVICE");

    // Which options each command takes.
    const QStringList allowed = opt.command == "identify" ? QStringList{"--out"}
                                : opt.command == "meter"  ? QStringList{"--count", "--duration", "--interval", "--out"}
                                : opt.command == "waveform" ? QStringList{"--count", "--out"}
                                : opt.command == "recall"   ? QStringList{"--out"}
                                                            : QStringList{"--out", "--timeout", "--interval"};
    for (const QString& c : commandOptions)
        if (!allowed.contains(c)) return usage(c + " does not apply to " + opt.command);
    if (opt.command == "meter" && opt.count > 0 && opt.duration > 0) return usage("give --count or --duration, not both");
    const QString kind = suffixOf(opt.out);
    if (opt.command == "waveform" && kind != "wfm" && kind != "csv") return usage("waveform needs --out FILE.wfm or FILE.csv");
    if (opt.command == "recall" && kind != "txt" && kind != "xls" && kind != "csv")
        return usage("recall needs --out FILE.txt, FILE.xls or FILE.csv");
    if (opt.command == "trend" && kind != "trd" && kind != "csv") return usage("trend needs --out FILE.trd or FILE.csv");
    o.run = true;
    return o;
}

int run(const Options& options, std::FILE* out, std::FILE* err) {
    Session session(options, out, err);
    return session.run();
}

}  // namespace rovozo::cli
