#include "sim/pty_server.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace rovozo::sim {

namespace {

struct Speed {
    int baud;
    speed_t code;
};
constexpr std::array<Speed, 4> kSpeeds{{{1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}}};

speed_t speedCode(int baud) {
    for (const auto& s : kSpeeds)
        if (s.baud == baud) return s.code;
    return B9600;
}

int speedBaud(speed_t code) {
    for (const auto& s : kSpeeds)
        if (s.code == code) return s.baud;
    return 0;
}

}  // namespace

PtyServer::PtyServer(Instrument& instrument, PtyOptions options, QObject* parent)
    : QObject(parent), instrument_(instrument), options_(options) {
    // On the line every STX restarts the frame: no sample may be one.
    instrument_.setLink(Link::Serial);
    paceTimer_.setSingleShot(true);
    paceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&paceTimer_, &QTimer::timeout, this, &PtyServer::pump);
}

PtyServer::~PtyServer() { closeFds(); }

bool PtyServer::supportedBaud(int baud) { return speedBaud(speedCode(baud)) == baud; }

bool PtyServer::open(QString* error) {
    auto fail = [&](const char* what) {
        if (error) *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        closeFds();
        return false;
    };
    closeFds();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt/unlockpt");
    const char* name = ptsname(master_);
    if (!name) return fail("ptsname");
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) return fail("open slave");
    termios tio{};
    if (tcgetattr(slave_, &tio) != 0) return fail("tcgetattr");
    cfmakeraw(&tio);
    cfsetispeed(&tio, speedCode(options_.baud));
    cfsetospeed(&tio, speedCode(options_.baud));
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) return fail("tcsetattr");

    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyServer::onReadable);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyServer::onWritable);
    framer_.reset();
    outbox_.clear();
    return true;
}

void PtyServer::closeFds() {
    ++generation_;
    paceTimer_.stop();
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
    outbox_.clear();
}

bool PtyServer::hangup(QString* error) {
    closeFds();
    return open(error);
}

int PtyServer::lineBaud() const {
    if (master_ < 0) return 0;
    termios tio{};
    // The master reads the terminal's settings, which the program sets on its side.
    if (tcgetattr(master_, &tio) != 0 && (slave_ < 0 || tcgetattr(slave_, &tio) != 0)) return 0;
    return speedBaud(cfgetospeed(&tio));
}

void PtyServer::unplug() {
    plugged_ = false;
    framer_.reset();
    // The cable is out: what was still on its way is lost.
    outbox_.clear();
    paceTimer_.stop();
    ++generation_;
}

void PtyServer::plug() { plugged_ = true; }

void PtyServer::onReadable() {
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (framer_.push(buf[i])) handleCommand(framer_.command());
            if (master_ < 0) return;  // a command closed the pty
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // EIO cannot happen while we hold the slave open; anything else: stop reading
        // rather than spin on a dead descriptor.
        if (readNotifier_) readNotifier_->setEnabled(false);
        return;
    }
}

void PtyServer::handleCommand(const QByteArray& command) {
    const bool speedMatches = lineBaud() == options_.baud;
    if (!plugged_ || !speedMatches) {
        // At another line speed the instrument receives noise, not a command.
        ++ignored_;
        emit commandReceived(command, false);
        return;
    }
    ++answered_;
    const Reply r = instrument_.reply(command);
    emit commandReceived(command, true);
    if (r.bytes.isEmpty()) return;
    if (r.unplug) {
        unplug();
        queue(r.bytes.left(r.bytes.size() / 2));
        return;
    }
    if (r.lateMs > 0) {
        const int generation = generation_;
        const QByteArray bytes = r.bytes;
        QTimer::singleShot(r.lateMs, this, [this, generation, bytes] {
            if (generation == generation_) queue(bytes);
        });
        return;
    }
    queue(r.bytes);
}

void PtyServer::queue(const QByteArray& bytes) {
    if (master_ < 0 || bytes.isEmpty()) return;
    if (outbox_.isEmpty()) {
        paceClock_.start();
        pacedBytes_ = 0;
    }
    outbox_.append(bytes);
    pump();
}

void PtyServer::onWritable() {
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    pump();
}

void PtyServer::pump() {
    if (master_ < 0 || outbox_.isEmpty()) return;
    qsizetype allowed = outbox_.size();
    if (options_.pace) {
        // Bytes complete by now on a line of options_.baud with 10 bits per byte: byte k
        // is through once (k + 1) byte times have passed.
        const qint64 due = paceClock_.nsecsElapsed() * options_.baud / 10 / 1000000000LL;
        allowed = std::min<qsizetype>(outbox_.size(), std::max<qint64>(0, due - pacedBytes_));
    }
    if (allowed > 0) {
        const ssize_t n = ::write(master_, outbox_.constData(), static_cast<size_t>(allowed));
        if (n > 0) {
            outbox_.remove(0, n);
            pacedBytes_ += n;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            outbox_.clear();
            return;
        }
        if (n < allowed) {
            if (writeNotifier_) writeNotifier_->setEnabled(true);  // the pty buffer is full
            return;
        }
    }
    if (!outbox_.isEmpty() && options_.pace) {
        const qint64 nextNs = (pacedBytes_ + 1) * 10LL * 1000000000LL / options_.baud;
        const qint64 waitNs = nextNs - paceClock_.nsecsElapsed();
        paceTimer_.start(static_cast<int>(std::max<qint64>(0, (waitNs + 999999) / 1000000)));
    }
}

}  // namespace rovozo::sim
