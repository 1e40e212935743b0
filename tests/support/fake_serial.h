#pragma once
// A serial port whose far end the test plays, and a virtual wire that moves time on
// only when the exchange waits (no real time passes, nothing sleeps).
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/serial_link.h"
#include "platform/controls.h"
#include "platform/services.h"
#include "support/fakes.h"

namespace rovozo::test {

inline QByteArray stx() { return QByteArray(1, '\x02'); }
inline QByteArray etx() { return QByteArray(1, '\x03'); }
// STX, content, ETX.
inline QByteArray framed(const QByteArray& content) { return stx() + content + etx(); }
// The command text of a written frame (without STX and ETX); empty when not a frame.
inline QByteArray commandOf(const QByteArray& frame) {
    if (frame.size() < 2 || frame.front() != '\x02' || frame.back() != '\x03') return {};
    return frame.mid(1, frame.size() - 2);
}

// Behaves as QSerialPort does for the program: bytes that arrive wait in the port;
// readyRead fires when they arrive, but never while a readyRead handler still runs.
class FakeSerialPort : public SerialPort {
public:
    struct Open {
        QString device;
        int baud;
    };

    bool open(const QString& device, int baud) override {
        opens.push_back({device, baud});
        if (accept && !accept(device, baud)) return false;
        open_ = true;
        device_ = device;
        baud_ = baud;
        return true;
    }
    void close() override {
        if (open_) ++closes;
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override {
        if (!open_ || refuseWrites) return false;
        writes.push_back(bytes);
        if (onWrite) onWrite(bytes);
        return true;
    }
    qint64 bytesAvailable() const override { return waiting_.size(); }
    QByteArray readAll() override {
        QByteArray r = waiting_;
        waiting_.clear();
        return r;
    }
    void restDueIn(int ms) override { restDue.push_back(ms); }

    // The far end sends `bytes`.
    void arrive(const QByteArray& bytes) {
        if (!open_) return;  // nobody listens on a closed port
        waiting_ += bytes;
        if (!onReadyRead || inReadyRead_) return;
        inReadyRead_ = true;
        try {
            onReadyRead();
        } catch (...) {
            inReadyRead_ = false;
            throw;
        }
        inReadyRead_ = false;
    }
    // Bytes that came in while a readyRead handler ran: no readyRead announces them.
    void arriveUnannounced(const QByteArray& bytes) {
        if (open_) waiting_ += bytes;
    }
    // The far end hung up: the port closes itself and reports the error.
    void hangUp() {
        open_ = false;
        waiting_.clear();
        if (onError) onError();
    }

    QString device() const { return device_; }
    int baud() const { return baud_; }
    std::vector<QByteArray> commands() const {
        std::vector<QByteArray> c;
        for (const auto& w : writes) c.push_back(commandOf(w));
        return c;
    }

    std::function<bool(const QString& device, int baud)> accept;  // null: every open works
    std::function<void(const QByteArray& frame)> onWrite;         // the far end reads a frame
    bool refuseWrites = false;
    std::vector<Open> opens;
    std::vector<QByteArray> writes;
    std::vector<int> restDue;  // each restDueIn, in order
    int closes = 0;

private:
    bool open_ = false;
    bool inReadyRead_ = false;
    QString device_;
    int baud_ = 0;
    QByteArray waiting_;
};

// Virtual time for one port and the answer timer. While the program waits
// (ManualWait::step) time jumps to the next scheduled arrival or to the timer's
// expiry, whichever comes first. The timer model is followed through its observer.
class VirtualWire {
public:
    VirtualWire(FakeSerialPort& port, ManualWait& wait, Timer& answerTimer) : port_(port), timer_(answerTimer) {
        timer_.observer = [this] { followTimer(); };
        wait.step = [this] { step(); };
    }
    ~VirtualWire() { timer_.observer = nullptr; }

    long long now() const { return now_; }
    // `bytes` arrive at `delayMs` from now, in one read.
    void sendAfter(long long delayMs, const QByteArray& bytes) { schedule_.emplace(now_ + delayMs, bytes); }
    // `bytes` arrive paced at `baud` (10 bits a byte), `chunk` bytes per read, the
    // first chunk after `delayMs`.
    void sendPaced(const QByteArray& bytes, int baud, int chunk, long long delayMs = 0) {
        const double msPerByte = 10000.0 / baud;
        for (qsizetype i = 0; i < bytes.size(); i += chunk) {
            const qsizetype end = std::min<qsizetype>(bytes.size(), i + chunk);
            schedule_.emplace(now_ + delayMs + static_cast<long long>(end * msPerByte), bytes.mid(i, end - i));
        }
    }
    // Something to do at a moment while the program waits (a click, a hang-up).
    void actAfter(long long delayMs, std::function<void()> act) { acts_.emplace(now_ + delayMs, std::move(act)); }
    bool idle() const { return schedule_.empty() && acts_.empty(); }
    int expiries = 0;  // answer-timer expiries delivered

    // Delivers everything scheduled (late bytes, with nobody waiting).
    void drain() {
        while (!schedule_.empty() || !acts_.empty()) {
            if (!deliverNextScheduled()) break;
        }
    }

private:
    void followTimer() {
        if (!timer_.enabled()) {
            deadline_.reset();
        } else if (!deadline_ || !wasEnabled_) {
            deadline_ = now_ + timer_.interval();
        }
        wasEnabled_ = timer_.enabled();
    }

    long long nextScheduled() const {
        long long t = -1;
        if (!schedule_.empty()) t = schedule_.begin()->first;
        if (!acts_.empty() && (t < 0 || acts_.begin()->first < t)) t = acts_.begin()->first;
        return t;
    }

    bool deliverNextScheduled() {
        const long long t = nextScheduled();
        if (t < 0) return false;
        now_ = std::max(now_, t);
        if (!acts_.empty() && acts_.begin()->first == t) {
            auto act = std::move(acts_.begin()->second);
            acts_.erase(acts_.begin());
            act();
            return true;
        }
        QByteArray bytes = schedule_.begin()->second;
        schedule_.erase(schedule_.begin());
        port_.arrive(bytes);
        return true;
    }

    void step() {
        const long long next = nextScheduled();
        if (deadline_ && (next < 0 || *deadline_ <= next)) {
            now_ = std::max(now_, *deadline_);
            deadline_.reset();
            ++expiries;
            timer_.tick();
            return;
        }
        if (!deliverNextScheduled()) throw std::runtime_error("VirtualWire: the program waits for nothing");
    }

    FakeSerialPort& port_;
    Timer& timer_;
    long long now_ = 0;
    std::optional<long long> deadline_;
    bool wasEnabled_ = false;
    std::multimap<long long, QByteArray> schedule_;
    std::multimap<long long, std::function<void()>> acts_;
};

// A program context on a fake port at a virtual wire, and a scripted instrument:
// `replies[command]` lists the chunks that answer it, each `replyDelayMs` apart.
struct SerialRig {
    explicit SerialRig(const QString& comPort = "1", const QString& baud = "9600") {
        ctx.link.ComPort = comPort;
        ctx.link.BaudRate = baud;
        ctx.link.ComWait = SerialLink::comWaitFor(baud);
        port.onWrite = [this](const QByteArray& frame) {
            auto it = replies.find(commandOf(frame));
            if (it == replies.end()) return;
            long long delay = 0;
            for (const auto& chunk : it->second) wire.sendAfter(delay += replyDelayMs, chunk);
        };
    }
    // Tokens handed to the interpreter, captured instead of interpreted.
    void captureTokens() {
        ctx.router->onToken = [this](const QString& t) { tokens.push_back(t); };
    }

    FakeServices fs;
    FakeSerialPort port;
    WindowProgram ctx{fs.services(&port)};
    VirtualWire wire{port, fs.wait, ctx.form.tmrCom};
    std::map<QByteArray, std::vector<QByteArray>> replies;
    long long replyDelayMs = 5;
    std::vector<QString> tokens;
};

}  // namespace rovozo::test
