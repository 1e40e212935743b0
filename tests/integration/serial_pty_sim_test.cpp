// The serial link against the virtual instrument process over its pty, with
// QSerialPort, the Qt event loop and a real answer timer.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/serial_link.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/timer_binding.h"
#include "support/device_link.h"
#include "support/fake_serial.h"
#include "support/fakes.h"
#include "support/sim_process.h"

namespace rovozo::test {
namespace {

class SerialSim : public ::testing::Test {
protected:
    SerialSim() {
        Services s = fs.services(&port);
        s.wait = &qtWait;
        ctx = std::make_unique<WindowProgram>(s);
        timer = std::make_unique<TimerBinding>(ctx->form.tmrCom);
        // Never touch the machine's real serial ports.
        for (int p = 1; p <= 4; ++p) ctx->link.PortDevices[p] = QString("/nonexistent/rovozo-port%1").arg(p);
        auto tick = ctx->form.tmrCom.onTick;
        ctx->form.tmrCom.onTick = [this, tick] {
            ++timeouts;
            tick();
        };
        ctx->router->onWaveformFrame = [this] {
            ++waveforms;
            waveformBytes = ctx->ch.RxCnt;
        };
    }
    ~SerialSim() override {
        timer.reset();
        ctx.reset();
    }
    // Starts the simulator on port `comPort`; skips the test when it is not built.
    bool startSim(const QStringList& args, int comPort = 1) {
        if (!sim.start(args)) return false;
        ctx->link.PortDevices[comPort] = devices.to(sim.path());
        return true;
    }
    void link(int comPort, const QString& baud) {
        ctx->link.ComPort = QString::number(comPort);
        ctx->link.BaudRate = baud;
        ctx->link.ComWait = SerialLink::comWaitFor(baud);
        ctx->ch.ComTimeout = false;
        ctx->serial->com_open();
        ASSERT_FALSE(ctx->ch.ComTimeout) << port.lastError().toStdString();
    }
    bool waveformRecordArrived() {
        const int before = waveforms;
        ctx->serial->trans_rs2("DRS??");
        return !ctx->ch.ComTimeout && waveforms == before + 1 && ctx->ch.RxBuf[1] == 'd' &&
               ctx->ch.RxBuf[size_t(ctx->ch.RxCnt - 1)] == 0x03;
    }

    DeviceLinks devices;  // the names the program opens the ptys by
    FakeServices fs;
    QtSerialPort port;
    QtEventWait qtWait;
    std::unique_ptr<WindowProgram> ctx;
    std::unique_ptr<TimerBinding> timer;
    SimProcess sim;
    int timeouts = 0;
    int waveforms = 0;
    int waveformBytes = 0;
};

#define START_SIM_OR_SKIP(...)                                                                                         \
    if (!startSim(__VA_ARGS__)) GTEST_SKIP() << "rovozo-sim not available (ROVOZO_SIM_BIN)"

TEST_F(SerialSim, SearchFindsTheInstrumentAtItsOwnRate) {
    START_SIM_OR_SKIP({"--baud", "2400"}, 2);
    ctx->serial->findCom();
    EXPECT_FALSE(ctx->ch.ComTimeout);
    EXPECT_EQ(ctx->link.ComPort, "2");
    EXPECT_EQ(ctx->link.BaudRate, "2400");
    EXPECT_TRUE(ctx->link.ModelId.startsWith("R7")) << ctx->link.ModelId.toStdString();
    EXPECT_EQ(ctx->form.StatusBar1.panel(2), "COM2:2400");
    EXPECT_EQ(timeouts, 2);  // 9600 and 4800 stay unanswered
    EXPECT_TRUE(fs.dialogs.shown.empty());
}

TEST_F(SerialSim, PacedWaveformRecordsArriveWhole) {
    START_SIM_OR_SKIP({"--pace", "--samples", "full"});  // every value the line carries in a record
    link(1, "9600");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(waveformRecordArrived()) << "record " << i;
    EXPECT_EQ(waveformBytes, 290);
    EXPECT_EQ(timeouts, 0);
}

TEST_F(SerialSim, FaultsEndTheExchangeAndTheLinkRecovers) {
    START_SIM_OR_SKIP({});
    link(1, "9600");
    ASSERT_TRUE(waveformRecordArrived());

    // Bytes before the frame start do not disturb it.
    ASSERT_TRUE(sim.control("fault garbage 1").startsWith("ok"));
    EXPECT_TRUE(waveformRecordArrived());

    // No answer: the time-out message.
    ASSERT_TRUE(sim.control("fault noanswer 1").startsWith("ok"));
    ctx->serial->trans_rs2("DRS??");
    EXPECT_TRUE(ctx->ch.ComTimeout);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(fs.dialogs.shown.size(), 1u);
    EXPECT_TRUE(waveformRecordArrived());

    // The status byte 0x05.
    ASSERT_TRUE(sim.control("fault enq 1").startsWith("ok"));
    ctx->serial->trans_rs2("VDA??");
    EXPECT_TRUE(ctx->ch.EnqRcv);
    EXPECT_FALSE(ctx->ch.ComTimeout);

    // An answer longer than the receive buffer fails at once, without the timer.
    ASSERT_TRUE(sim.control("fault overlong 1").startsWith("ok"));
    ctx->serial->trans_rs2("DRS??");
    EXPECT_TRUE(ctx->ch.ComTimeout);
    EXPECT_TRUE(ctx->ch.RxOverflow);
    EXPECT_EQ(timeouts, 1);
    EXPECT_TRUE(waveformRecordArrived());
}

TEST_F(SerialSim, HangUpClosesThePortAndANewLineWorks) {
    START_SIM_OR_SKIP({});
    link(1, "9600");
    ASSERT_TRUE(waveformRecordArrived());
    const QString reply = sim.control("hangup");
    ASSERT_TRUE(reply.startsWith("ok hangup")) << reply.toStdString();
    ctx->serial->trans_rs2("DRS??");
    EXPECT_TRUE(ctx->ch.ComTimeout);
    EXPECT_EQ(timeouts, 0);  // the dead line ended it, not the timer
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(ctx->ch.TxBusy);

    const QString newPath = reply.section(' ', 2).trimmed();
    ASSERT_TRUE(newPath.startsWith("/dev/"));
    ctx->link.PortDevices[1] = devices.to(newPath);
    link(1, "9600");
    EXPECT_TRUE(waveformRecordArrived());
}

}  // namespace
}  // namespace rovozo::test
