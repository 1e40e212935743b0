#pragma once
// Helpers for the virtual instrument's tests: field access by the program's 1-based
// token positions, a host that speaks the USB report protocol, and a pty client.
#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/services.h"
#include "sim/instrument.h"

namespace rovozo::sim::test {

// A manual clock and noise-free waveforms, so answers are repeatable.
inline InstrumentOptions quiet() {
    InstrumentOptions o;
    o.manualClock = true;
    o.waveNoise = 0;
    return o;
}

// Characters first..first+length-1 of a token, counted from 1 (the program's rule).
inline QByteArray field(const QByteArray& token, int first, int length) { return token.mid(first - 1, length); }

// The content between STX and ETX of a well-formed frame; empty otherwise.
inline QByteArray content(const QByteArray& frame) {
    if (frame.size() < 2 || frame.front() != 0x02 || frame.back() != 0x03) return {};
    return frame.mid(1, frame.size() - 2);
}

// Plays the program's side of a USB exchange: command frame cut into 64-byte
// pieces, input reports read until the ETX with a 0x04 request between them.
struct HidExchange {
    QByteArray answer;
    int reportsWritten = 0;
    int reportsRead = 0;
    int requests = 0;
    bool failed = false;
};

inline HidExchange hidExchange(HidDevice& dev, const QByteArray& command, int timeoutMs = 6000) {
    HidExchange ex;
    const QByteArray framed = QByteArray(1, 0x02) + command + QByteArray(1, 0x03);
    std::vector<std::uint8_t> out(65, 0);
    for (qsizetype pos = 0; pos < framed.size(); pos += 64) {
        std::fill(out.begin(), out.end(), 0);
        const qsizetype n = std::min<qsizetype>(64, framed.size() - pos);
        std::copy(framed.begin() + pos, framed.begin() + pos + n, out.begin() + 1);
        if (!dev.write(out.data(), out.size())) return ex.failed = true, ex;
        ++ex.reportsWritten;
    }
    std::vector<std::uint8_t> in(65, 0);
    for (;;) {
        const int n = dev.read(in.data(), in.size(), timeoutMs);
        if (n <= 0) return ex.failed = true, ex;
        ++ex.reportsRead;
        for (int i = 1; i < n; ++i) {
            ex.answer.append(static_cast<char>(in[static_cast<size_t>(i)]));
            if (in[static_cast<size_t>(i)] == 0x03) return ex;
        }
        std::fill(out.begin(), out.end(), 0);
        out[1] = 0x04;
        dev.write(out.data(), out.size());
        ++ex.requests;
    }
}

// The program's end of the serial line: the pty slave in raw mode at a given speed.
class PtyClient {
public:
    explicit PtyClient(const QString& path, speed_t speed = B9600) {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) setSpeed(speed);
    }
    ~PtyClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void setSpeed(speed_t speed) {
        termios tio{};
        tcgetattr(fd_, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tcsetattr(fd_, TCSANOW, &tio);
    }
    bool send(const QByteArray& command) {
        const QByteArray framed = QByteArray(1, 0x02) + command + QByteArray(1, 0x03);
        return ::write(fd_, framed.constData(), static_cast<size_t>(framed.size())) == framed.size();
    }
    // Runs the event loop until an ETX arrives (or the bound passes, which fails the
    // caller's check); returns every byte read. `hungUp` tells whether the line dropped.
    QByteArray readFrame(int boundMs = 10000) {
        QByteArray got;
        QEventLoop loop;
        QSocketNotifier notifier(fd_, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            char buf[1024];
            for (;;) {
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, n);
                    continue;
                }
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    hungUp = true;
                    notifier.setEnabled(false);
                    loop.quit();
                }
                break;
            }
            if (got.contains('\x03')) loop.quit();
        });
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(boundMs);
        loop.exec();
        return got;
    }
    bool hungUp = false;

private:
    int fd_ = -1;
};

}  // namespace rovozo::sim::test
