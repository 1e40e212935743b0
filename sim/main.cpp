// rovozo-sim: the virtual instrument on a pseudo-terminal, or with --uhid as a USB HID
// device through /dev/uhid. Prints the pty's (or the hidraw node's) path as the first
// line of stdout, then serves until "quit" on stdin or SIGTERM/SIGINT. Control lines on
// stdin change it at run time; each is acknowledged on stdout with a line starting
// "ok " (or "error "), so a test knows the change is in place.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/instrument.h"
#include "sim/pty_server.h"
#include "sim/uhid_server.h"

using namespace rovozo::sim;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

void say(const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "KIND" or "KIND:COUNT" or "KIND COUNT".
bool parseFaultSpec(const QString& spec, Fault& kind, int& count) {
    QString s = spec.trimmed();
    s.replace(QLatin1Char(':'), QLatin1Char(' '));
    const QStringList parts = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2) return false;
    const auto f = parseFault(parts[0]);
    if (!f) return false;
    count = 1;
    if (parts.size() == 2) {
        bool ok = false;
        count = parts[1].toInt(&ok);
        if (!ok || count < 1) return false;
    }
    kind = *f;
    return true;
}

// A command as one line of the log: printable ASCII as it is, other bytes (and the
// backslash) as \xHH, so that a line never breaks and every byte can be read back.
QByteArray logLine(qint64 ms, const QByteArray& command, bool answered) {
    QByteArray line = QByteArray::number(ms) + (answered ? "\tanswered\t" : "\tignored\t");
    for (const char c : command) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\')
            line += c;
        else
            line += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return line + '\n';
}

class ControlLines : public QObject {
public:
    // Exactly one of the transports is given.
    ControlLines(Instrument& instrument, PtyServer* pty, UhidServer* uhid)
        : instrument_(instrument), pty_(pty), uhid_(uhid) {
        clock_.start();
        if (pty_) {
            connect(pty_, &PtyServer::commandReceived, this, [this](const QByteArray& command, bool answered) {
                if (!log_.isOpen()) return;
                log_.write(logLine(clock_.elapsed(), command, answered));
                log_.flush();  // a reader sees each command as soon as it arrived
            });
        }
        // stdin may be a terminal shared with the shell: its flags are put back at the end.
        stdinFlags_ = ::fcntl(STDIN_FILENO, F_GETFL);
        if (stdinFlags_ >= 0) ::fcntl(STDIN_FILENO, F_SETFL, stdinFlags_ | O_NONBLOCK);
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readInput(); });
    }

    ~ControlLines() override {
        if (stdinFlags_ >= 0) ::fcntl(STDIN_FILENO, F_SETFL, stdinFlags_);
    }

private:
    void readInput() {
        char buf[1024];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) {
                pending_.append(buf, n);
                continue;
            }
            if (n == 0) notifier_->setEnabled(false);  // stdin closed: keep serving
            break;
        }
        qsizetype eol;
        while ((eol = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending_.left(eol)).trimmed();
            pending_.remove(0, eol + 1);
            if (!line.isEmpty()) apply(line);
        }
    }

    void apply(const QString& line) {
        const QString word = line.section(QLatin1Char(' '), 0, 0).toLower();
        const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
        Fault kind;
        int count = 1;
        bool ok = false;
        if (word == QLatin1String("quit")) {
            say(QStringLiteral("ok quit"));
            QCoreApplication::quit();
        } else if (word == QLatin1String("fault") && parseFaultSpec(rest, kind, count)) {
            instrument_.injectFault(kind, count);
            say(QStringLiteral("ok fault %1 %2").arg(faultName(kind)).arg(count));
        } else if (word == QLatin1String("clear")) {
            instrument_.clearFaults();
            say(QStringLiteral("ok clear"));
        } else if (word == QLatin1String("unplug")) {
            if (pty_)
                pty_->unplug();
            else
                uhid_->unplug();
            say(QStringLiteral("ok unplug"));
        } else if (word == QLatin1String("plug") && uhid_) {
            QString error;
            if (uhid_->plug(&error))
                say(QStringLiteral("ok plug %1").arg(uhid_->hidrawPath()));
            else
                say(QStringLiteral("error plug %1").arg(error));
        } else if (word == QLatin1String("plug")) {
            pty_->plug();
            say(QStringLiteral("ok plug"));
        } else if (word == QLatin1String("opens") && uhid_) {
            say(QStringLiteral("ok opens %1").arg(uhid_->opens()));
        } else if (word == QLatin1String("hangup") && pty_) {
            QString error;
            if (pty_->hangup(&error))
                say(QStringLiteral("ok hangup %1").arg(pty_->slavePath()));
            else
                say(QStringLiteral("error hangup %1").arg(error));
        } else if (word == QLatin1String("baud") && pty_ && PtyServer::supportedBaud(rest.toInt(&ok)) && ok) {
            pty_->setBaud(rest.toInt());
            say(QStringLiteral("ok baud %1").arg(rest.toInt()));
        } else if (word == QLatin1String("model") && !rest.isEmpty() && rest.size() <= 6) {
            instrument_.setModel(rest);
            say(QStringLiteral("ok model %1").arg(rest));
        } else if (word == QLatin1String("log") && pty_ && !rest.isEmpty()) {
            log_.close();
            log_.setFileName(rest);
            if (log_.open(QIODevice::WriteOnly | QIODevice::Append))
                say(QStringLiteral("ok log %1").arg(rest));
            else
                say(QStringLiteral("error log %1: %2").arg(rest, log_.errorString()));
        } else if (word == QLatin1String("records") && rest.toInt(&ok) >= 0 && ok && rest.toInt() <= 17000) {
            instrument_.setLoggerRecords(rest.toInt());
            say(QStringLiteral("ok records %1").arg(rest.toInt()));
        } else {
            say(QStringLiteral("error unknown control line: %1").arg(line));
        }
    }

    Instrument& instrument_;
    PtyServer* pty_;
    UhidServer* uhid_;
    QSocketNotifier* notifier_;
    QByteArray pending_;
    int stdinFlags_ = -1;
    QFile log_;
    QElapsedTimer clock_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rovozo-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ROVOZO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Virtual instrument for Rovozo on a pseudo-terminal, or with --uhid as a USB HID\n"
                       "device through /dev/uhid. Prints the terminal's (or the hidraw node's) path as the\n"
                       "first line, then serves until \"quit\" on stdin or SIGTERM. Control lines on stdin:\n"
                       "fault KIND [COUNT], clear, unplug, plug, hangup, baud N and log FILE (pty),\n"
                       "opens (uhid), model NAME, records N, quit.\n"
                       "Fault kinds: noanswer, enq, garbage, drop, late, overlong, unplug, twice."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption baudOpt(
        QStringLiteral("baud"),
        QStringLiteral("Line speed the instrument answers at: 1200, 2400, 4800 or 9600 (default 9600)."),
        QStringLiteral("N"), QStringLiteral("9600"));
    const QCommandLineOption paceOpt(QStringLiteral("pace"),
                                     QStringLiteral("Send answers at the wire rate (10 bits per byte)."));
    const QCommandLineOption modelOpt(QStringLiteral("model"),
                                      QStringLiteral("Model identifier (default R7710; also R7610, R7614, R7830)."),
                                      QStringLiteral("MODEL"), QStringLiteral("R7710"));
    const QCommandLineOption recordsOpt(QStringLiteral("records"),
                                        QStringLiteral("Records in the logger memory, 0..17000 (default 100)."),
                                        QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"),
                                      QStringLiteral("Inject a fault into the next answers (repeatable)."),
                                      QStringLiteral("KIND[:COUNT]"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"),
                                     QStringLiteral("Seed of noise and reading jitter (default 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption noiseOpt(QStringLiteral("noise"),
                                      QStringLiteral("Trace noise in sample units (default 1)."), QStringLiteral("N"),
                                      QStringLiteral("1"));
    const QCommandLineOption lateOpt(QStringLiteral("late-ms"),
                                     QStringLiteral("Delay of a late answer in ms (default 2000)."),
                                     QStringLiteral("MS"), QStringLiteral("2000"));
    const QCommandLineOption samplesOpt(QStringLiteral("samples"),
                                        QStringLiteral("Waveform samples: inputs (the measured signals, default) or "
                                                       "full (every byte value the serial line carries in a record)."),
                                        QStringLiteral("KIND"), QStringLiteral("inputs"));
    const QCommandLineOption fastOpt(QStringLiteral("fast-logging"),
                                     QStringLiteral("While logging, every status query makes a reading ready."));
    const QCommandLineOption uhidOpt(
        QStringLiteral("uhid"), QStringLiteral("Be a USB HID device through /dev/uhid instead of a pseudo-terminal."));
    const QCommandLineOption productOpt(
        QStringLiteral("product-id"),
        QStringLiteral("USB product id with --uhid: E001, E002, E003 or E004 (default E001)."), QStringLiteral("HEX"),
        QStringLiteral("E001"));
    parser.addOptions({baudOpt, paceOpt, modelOpt, recordsOpt, faultOpt, seedOpt, noiseOpt, lateOpt, samplesOpt,
                       fastOpt, uhidOpt, productOpt});
    parser.process(app);

    auto fail = [](const QString& message) {
        std::fprintf(stderr, "rovozo-sim: %s\n", message.toLocal8Bit().constData());
        return 2;
    };
    bool ok = false;
    PtyOptions pty;
    pty.baud = parser.value(baudOpt).toInt(&ok);
    if (!ok || !PtyServer::supportedBaud(pty.baud))
        return fail(QStringLiteral("--baud must be 1200, 2400, 4800 or 9600"));
    pty.pace = parser.isSet(paceOpt);

    InstrumentOptions io;
    io.model = parser.value(modelOpt);
    if (io.model.isEmpty() || io.model.size() > 6) return fail(QStringLiteral("--model takes up to six characters"));
    io.loggerRecords = parser.value(recordsOpt).toInt(&ok);
    if (!ok || io.loggerRecords < 0 || io.loggerRecords > 17000)
        return fail(QStringLiteral("--records must be 0..17000"));
    io.seed = parser.value(seedOpt).toUInt(&ok);
    if (!ok) return fail(QStringLiteral("--seed takes a number"));
    io.waveNoise = parser.value(noiseOpt).toInt(&ok);
    if (!ok || io.waveNoise < 0 || io.waveNoise > 20) return fail(QStringLiteral("--noise must be 0..20"));
    io.lateMs = parser.value(lateOpt).toInt(&ok);
    if (!ok || io.lateMs < 0) return fail(QStringLiteral("--late-ms takes a number of milliseconds"));
    io.readingEveryStatus = parser.isSet(fastOpt);
    const QString samples = parser.value(samplesOpt).toLower();
    if (samples == QLatin1String("full"))
        io.samples = Samples::FullRange;
    else if (samples != QLatin1String("inputs"))
        return fail(QStringLiteral("--samples must be inputs or full"));
    const bool uhid = parser.isSet(uhidOpt);
    // Which byte values a full-range record may carry depends on the link it goes over.
    io.link = uhid ? Link::Usb : Link::Serial;

    Instrument instrument(io);
    for (const QString& spec : parser.values(faultOpt)) {
        Fault kind;
        int count;
        if (!parseFaultSpec(spec, kind, count)) return fail(QStringLiteral("unknown fault: %1").arg(spec));
        instrument.injectFault(kind, count);
    }

    UhidOptions uo;
    QString product = parser.value(productOpt);
    if (product.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) product = product.mid(2);
    uo.productId = static_cast<std::uint16_t>(product.toUInt(&ok, 16));
    if (!ok || product.size() != 4 || !UhidServer::supportedProduct(uo.productId))
        return fail(QStringLiteral("--product-id must be E001, E002, E003 or E004"));
    if (!uhid && parser.isSet(productOpt)) return fail(QStringLiteral("--product-id goes with --uhid"));
    if (uhid && (parser.isSet(baudOpt) || parser.isSet(paceOpt)))
        return fail(QStringLiteral("--baud and --pace are for the pseudo-terminal, not --uhid"));

    std::unique_ptr<PtyServer> ptyServer;
    std::unique_ptr<UhidServer> uhidServer;
    QString error;
    if (uhid) {
        uhidServer = std::make_unique<UhidServer>(instrument, uo);
        if (!uhidServer->open(&error)) return fail(error);
    } else {
        ptyServer = std::make_unique<PtyServer>(instrument, pty);
        if (!ptyServer->open(&error)) return fail(error);
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return fail(QStringLiteral("socketpair failed"));
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char b;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &b, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ControlLines control(instrument, ptyServer.get(), uhidServer.get());
    say(uhid ? uhidServer->hidrawPath() : ptyServer->slavePath());
    return app.exec();
}
