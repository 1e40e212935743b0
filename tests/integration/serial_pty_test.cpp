// The serial link over a real pseudo-terminal with QSerialPort and the Qt event
// loop: a pty master inside the test plays the instrument.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/serial_link.h"
#include "platform/qt_event_wait.h"
#include "replies/reply_interpreter.h"
#include "platform/qt_serial_port.h"
#include "platform/timer_binding.h"
#include "support/device_link.h"
#include "support/fake_serial.h"
#include "support/fakes.h"

namespace rovozo::test {
namespace {

// The instrument's end of a pty: collects command frames and answers each one.
class PtyInstrument {
public:
    PtyInstrument() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        termios t{};
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        slave_ = QString::fromLocal8Bit(ptsname(master_));
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readCommands(); });
    }
    ~PtyInstrument() { hangUp(); }

    bool ok() const { return master_ >= 0 && !slave_.isEmpty(); }
    QString slavePath() const { return slave_; }
    // Closes the instrument's end: the program's side sees the line drop.
    void hangUp() {
        notifier_.reset();
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    std::function<QByteArray(const QByteArray& command)> answer;  // empty: no answer
    int bytesPerWrite = 0;                                        // 0: the whole answer in one write
    bool hangUpOnCommand = false;
    std::vector<QByteArray> commands;

private:
    void readCommands() {
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            inbox_.append(buf, n);
        }
        qsizetype etx;
        while ((etx = inbox_.indexOf('\x03')) >= 0) {
            QByteArray frame = inbox_.left(etx + 1);
            inbox_.remove(0, etx + 1);
            const QByteArray cmd = commandOf(frame.mid(frame.lastIndexOf('\x02')));
            commands.push_back(cmd);
            if (hangUpOnCommand) {
                // Deferred: the notifier that called us must not be destroyed inside its signal.
                QTimer::singleShot(0, [this] { hangUp(); });
                return;
            }
            if (answer) send(answer(cmd));
        }
    }
    void send(const QByteArray& bytes) {
        if (bytes.isEmpty()) return;
        if (bytesPerWrite <= 0) {
            writeAll(bytes);
            return;
        }
        // Pieces on separate event-loop turns, so they reach the program as separate reads.
        for (qsizetype i = 0, k = 0; i < bytes.size(); i += bytesPerWrite, ++k) {
            const QByteArray piece = bytes.mid(i, bytesPerWrite);
            QTimer::singleShot(int(k), [this, piece] { writeAll(piece); });
        }
    }
    void writeAll(const QByteArray& bytes) {
        if (master_ < 0) return;
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0) return;
            done += n;
        }
    }

    int master_ = -1;
    QString slave_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray inbox_;
};

// The program side: a context on QtSerialPort, the Qt event wait and a real answer timer.
class SerialPty : public ::testing::Test {
protected:
    SerialPty() {
        Services s = fs.services(&port);
        s.wait = &qtWait;
        ctx = std::make_unique<WindowProgram>(s);
        timer = std::make_unique<TimerBinding>(ctx->form.tmrCom);
        ctx->link.ComPort = "1";
        ctx->link.BaudRate = "9600";
        ctx->link.ComWait = 800;
        // Never touch the machine's real serial ports.
        for (int p = 1; p <= 4; ++p) ctx->link.PortDevices[p] = QString("/nonexistent/rovozo-port%1").arg(p);
        ctx->router->onToken = [this](const QString& t) { tokens.push_back(t); };
        auto originalTick = ctx->form.tmrCom.onTick;
        ctx->form.tmrCom.onTick = [this, originalTick] {
            ++timeouts;
            originalTick();
        };
    }
    ~SerialPty() override {
        timer.reset();
        ctx.reset();
    }
    void linkTo(const PtyInstrument& inst) {
        ctx->link.PortDevices[1] = devices.to(inst.slavePath());
        ctx->ch.ComTimeout = false;
        ctx->serial->com_open();
        ASSERT_FALSE(ctx->ch.ComTimeout) << port.lastError().toStdString();
    }

    DeviceLinks devices;  // the names the program opens the ptys by
    FakeServices fs;
    QtSerialPort port;
    QtEventWait qtWait;
    std::unique_ptr<WindowProgram> ctx;
    std::unique_ptr<TimerBinding> timer;
    std::vector<QString> tokens;
    int timeouts = 0;
};

const QChar Etx(3);

TEST_F(SerialPty, ExchangesOverTheLine) {
    PtyInstrument inst;
    ASSERT_TRUE(inst.ok());
    inst.answer = [](const QByteArray& cmd) -> QByteArray {
        if (cmd == "VDA??;HDV??") return framed("vda:05,hdv:0c");
        return framed("\x06");
    };
    linkTo(inst);
    ctx->serial->trans_rs2("VDA??;HDV??");
    EXPECT_FALSE(ctx->ch.ComTimeout);
    EXPECT_TRUE(ctx->ch.AckRcv);
    EXPECT_EQ(tokens, (std::vector<QString>{"vda:05", QString("hdv:0c") + Etx}));
    ctx->serial->trans_rs2("GTL");
    EXPECT_TRUE(ctx->ch.AckRcv);
    EXPECT_EQ(inst.commands, (std::vector<QByteArray>{"VDA??;HDV??", "GTL"}));
    EXPECT_EQ(timeouts, 0);
}

TEST_F(SerialPty, AnswerArrivingInPiecesIsAssembled) {
    PtyInstrument inst;
    ASSERT_TRUE(inst.ok());
    const QByteArray content = "drs" + QByteArray(285, 'A');
    inst.answer = [&](const QByteArray&) { return framed(content); };
    inst.bytesPerWrite = 7;
    int waveforms = 0;
    int count = 0;
    ctx->router->onWaveformFrame = [&] {
        ++waveforms;
        count = ctx->ch.RxCnt;
    };
    linkTo(inst);
    ctx->serial->trans_rs2("DRS??");
    EXPECT_FALSE(ctx->ch.ComTimeout);
    EXPECT_EQ(waveforms, 1);
    EXPECT_EQ(count, 290);
}

// Received bytes are gathered rather than read one by one: a line seen bringing them
// at its rate has the rest of a waveform frame held until it is due, a few reads in all; one that brings them faster (a pty, a USB
// device naming a rate) keeps the short hold, so that nothing waits for bytes that
// are already there.
struct PaceCase {
    const char* name;
    int bytesPerMs;
    bool held;     // a hold longer than the port's own was granted
    int maxReads;  // reads of the answer, at most
};
class SerialPtyPace : public SerialPty, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(SerialPtyPace, HoldsTheRestOnlyWhereTheLineSetsThePace) {
    const PaceCase& c = GetParam();
    PtyInstrument inst;
    ASSERT_TRUE(inst.ok());
    const QByteArray answer = framed("drs" + QByteArray(285, 'C'));
    inst.answer = [&](const QByteArray&) { return answer; };
    inst.bytesPerWrite = c.bytesPerMs;
    int reads = 0, longestHold = 0;
    auto receive = port.onReadyRead;
    port.onReadyRead = [&] {
        ++reads;
        receive();
        longestHold = std::max(longestHold, port.heldMs());
    };
    int waveforms = 0;
    ctx->router->onWaveformFrame = [&] { ++waveforms; };
    linkTo(inst);
    ctx->serial->trans_rs2("DRS??");
    EXPECT_FALSE(ctx->ch.ComTimeout);
    EXPECT_EQ(waveforms, 1);
    EXPECT_EQ(ctx->ch.RxCnt, answer.size());
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(longestHold > QtSerialPort::ReadHoldMs, c.held) << "longest hold " << longestHold << " ms";
    EXPECT_LE(reads, c.maxReads);
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialPtyPace,
                         // One byte a millisecond is 9600 baud's pace; 8 ms holds would read it 37 times.
                         ::testing::Values(PaceCase{"AtTheLineRate", 1, true, 20},
                                           PaceCase{"FasterThanTheLine", 40, false, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SerialPortPace, ReadAfterAHoldIsMeasuredAgainstTheBaudRate) {
    struct Case {
        qint64 gapMs, bytes;
        int baud, heldMs;
        bool atRate;
    };
    for (const Case& c : {
             Case{8, 8, 9600, 8, true},        // the bytes of the hold
             Case{8, 10, 9600, 8, true},       // with two in flight
             Case{8, 12, 9600, 8, false},      // more than the line brings
             Case{8, 226, 9600, 8, false},     // a USB device's burst
             Case{16, 16, 9600, 8, true},      // an adapter passing bytes on every 16 ms
             Case{100, 20, 9600, 8, false},    // not the read after the hold: nothing to measure
             Case{0, 2, 9600, 8, false},       // nor a second read in the same turn
             Case{250, 240, 9600, 250, true},  // after a long hold
             Case{8, 3, 1200, 8, true}, Case{8, 4, 1200, 8, false}, Case{8, 1, 0, 8, false},  // no rate known
         })
        EXPECT_EQ(QtSerialPort::atLineRate(c.gapMs, c.bytes, c.baud, c.heldMs), c.atRate)
            << c.gapMs << " ms, " << c.bytes << " bytes at " << c.baud;
}

TEST_F(SerialPty, SilenceEndsInTheTimeoutMessage) {
    PtyInstrument inst;
    ASSERT_TRUE(inst.ok());
    linkTo(inst);
    ctx->serial->trans_rs2("DRS??");
    EXPECT_TRUE(ctx->ch.ComTimeout);
    EXPECT_EQ(timeouts, 1);
    ASSERT_EQ(fs.dialogs.shown.size(), 1u);
    EXPECT_EQ(fs.dialogs.shown[0].text, "Device Unavailable or Communication Error");
    EXPECT_EQ(ctx->form.StatusBar1.panel(3), "Disconnected");
}

TEST_F(SerialPty, LineDroppedMidExchangeEndsItAndAReopenWorks) {
    auto inst = std::make_unique<PtyInstrument>();
    ASSERT_TRUE(inst->ok());
    inst->hangUpOnCommand = true;
    linkTo(*inst);
    ctx->serial->trans_rs2("DRS??");
    EXPECT_TRUE(ctx->ch.ComTimeout);
    EXPECT_EQ(timeouts, 0);       // ended by the port error, not by the timer
    EXPECT_FALSE(port.isOpen());  // closed, so Qt stops polling the dead line
    EXPECT_FALSE(ctx->ch.TxBusy);
    EXPECT_EQ(fs.dialogs.shown.size(), 1u);

    // The event loop is quiet again: pending events run out instead of repeating.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    PtyInstrument replacement;
    ASSERT_TRUE(replacement.ok());
    replacement.answer = [](const QByteArray&) { return framed("dfn:00"); };
    linkTo(replacement);
    ctx->serial->trans_rs2("DFN??");
    EXPECT_FALSE(ctx->ch.ComTimeout);
    EXPECT_EQ(tokens, std::vector<QString>{QString("dfn:00") + Etx});
}

TEST_F(SerialPty, SearchFindsTheInstrumentBehindAnOverriddenPort) {
    PtyInstrument inst;
    ASSERT_TRUE(inst.ok());
    inst.answer = [](const QByteArray& cmd) { return cmd == "SIM??" ? framed("sim:R7710 ") : QByteArray(); };
    ctx->router->onToken = [this](const QString& t) { ctx->replies->dspSinf(t); };
    ctx->link.PortDevices[3] = devices.to(inst.slavePath());
    ctx->serial->findCom();
    EXPECT_FALSE(ctx->ch.ComTimeout);
    EXPECT_EQ(ctx->link.ComPort, "3");
    EXPECT_EQ(ctx->link.BaudRate, "9600");
    EXPECT_EQ(ctx->form.StatusBar1.panel(2), "COM3:9600");
    EXPECT_TRUE(fs.dialogs.shown.empty());
}

}  // namespace
}  // namespace rovozo::test
