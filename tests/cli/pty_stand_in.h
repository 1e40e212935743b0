#pragma once
// A stand-in instrument on a pseudo-terminal, inside the test process, for the faults
// the virtual instrument cannot play: noise instead of an answer, an answer cut off
// half way, an answer that comes after the time-out. It is written from the frame and
// token layouts alone and shares no code with the program or the virtual instrument.
// It answers the identification and meter readings; `reply` decides, per command,
// what goes back and when. Its bytes leave at the pace of a 9600 baud line, so that
// answers reach the program in pieces, as from a real instrument.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace rovozo::test {

class PtyStandIn {
public:
    struct Reply {
        QByteArray bytes;  // nothing: no answer at all
        int delayMs = 0;
    };

    static constexpr int BytesPerSecond = 960;  // 9600 baud, ten bits a byte

    PtyStandIn() {
        pacer_.setTimerType(Qt::PreciseTimer);
        pacer_.setInterval(1);
        QObject::connect(&pacer_, &QTimer::timeout, [this] { pace(); });
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        path_ = QString::fromLocal8Bit(ptsname(master_));
        // Held open so that the master never sees a hang-up when the program closes its end.
        slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readCommands(); });
    }
    ~PtyStandIn() {
        notifier_.reset();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    PtyStandIn(const PtyStandIn&) = delete;
    PtyStandIn& operator=(const PtyStandIn&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    QString path() const { return path_; }

    // STX content ETX.
    static QByteArray frame(const QByteArray& content) { return '\x02' + content + '\x03'; }
    // The identification: "sid" with a 30-character name, "sim" with the model.
    static QByteArray identification() {
        return frame("sid:" + QByteArray("Stand-in Meter").leftJustified(30) + ",sim:R7710 ");
    }
    // A meter reading: six characters of reading, four of range.
    static QByteArray reading(const QByteArray& text) { return frame("drm:" + text.rightJustified(6) + "VDC "); }

    // The answer to a command, the n-th time (from 1) that command came; by default a
    // plain instrument: the identification, then readings 1.001, 1.002, ...
    std::function<Reply(const QByteArray& command, int n)> reply = [](const QByteArray& command, int n) {
        if (command == "SID??;SIM??") return Reply{identification()};
        if (command == "DRM??") return Reply{reading(QByteArray::number(1.0 + n / 1000.0, 'f', 3))};
        return Reply{frame("\x06")};
    };
    std::vector<QByteArray> commands;

private:
    void readCommands() {
        char buf[512];
        ssize_t got;
        while ((got = ::read(master_, buf, sizeof buf)) > 0) inbox_.append(buf, got);
        qsizetype etx;
        while ((etx = inbox_.indexOf('\x03')) >= 0) {
            const QByteArray f = inbox_.left(etx + 1);
            inbox_.remove(0, etx + 1);
            const qsizetype stx = f.lastIndexOf('\x02');
            if (stx < 0) continue;
            const QByteArray command = f.mid(stx + 1, f.size() - stx - 2);
            commands.push_back(command);
            const Reply r = reply(command, ++times_[command]);
            if (r.bytes.isEmpty()) continue;
            if (r.delayMs <= 0)
                write(r.bytes);
            else
                QTimer::singleShot(r.delayMs, &context_, [this, bytes = r.bytes] { write(bytes); });
        }
    }
    void write(const QByteArray& bytes) {
        if (outbox_.isEmpty()) {
            line_.start();
            sent_ = 0;
        }
        outbox_ += bytes;
        pace();
        if (!outbox_.isEmpty() && !pacer_.isActive()) pacer_.start();
    }
    // Sends what the line rate allows since the burst began.
    void pace() {
        const qint64 due = 1 + line_.elapsed() * BytesPerSecond / 1000 - sent_;
        const qsizetype n = std::min<qsizetype>(outbox_.size(), due);
        if (n > 0) {
            const ssize_t done = ::write(master_, outbox_.constData(), static_cast<size_t>(n));
            if (done <= 0) {
                outbox_.clear();  // the far end is gone
            } else {
                outbox_.remove(0, done);
                sent_ += done;
            }
        }
        if (outbox_.isEmpty()) pacer_.stop();
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray inbox_;
    std::map<QByteArray, int> times_;
    QByteArray outbox_;  // bytes not yet on the line
    QElapsedTimer line_;
    qint64 sent_ = 0;
    QTimer pacer_;
    QObject context_;  // late answers die with the stand-in
};

}  // namespace rovozo::test
