// Serial ports on USB-serial adapters: a folder of udev-style links to pseudo-terminals
// stands for /dev, the virtual instrument answers behind one of them, and each start
// of the program is a fresh context on QSerialPort with a real answer timer, sharing
// the program folder with the starts before it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "app/window_program.h"
#include "link/ini.h"
#include "link/serial_link.h"
#include "app/startup.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/serial_devices.h"
#include "platform/timer_binding.h"
#include "sim/pty_server.h"
#include "support/device_link.h"
#include "support/fake_hid.h"
#include "support/fakes.h"
#include "support/pty_pair.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::test {
namespace {

// What is plugged in: the instrument behind one pty, an adapter with nothing behind
// it, and the links udev would make for them.
struct Machine {
    Machine() : server(instrument, sim::PtyOptions{}) { served = server.open(); }
    SerialDeviceDirs dirs() const { return {dev.path() + "/serial/by-id", dev.path() + "/serial/by-path", dev.path()}; }
    // Plugs a device in under /dev/serial/by-id/`name`; returns that path.
    QString plug(const QString& name, const QString& target) {
        QDir().mkpath(dev.path() + "/serial/by-id");
        const QString path = dev.path() + "/serial/by-id/" + name;
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }
    bool ready() const { return served && idle.ok(); }

    QTemporaryDir dev;
    sim::Instrument instrument;
    sim::PtyServer server;
    PtyPair idle;  // an adapter with no instrument on its cable
    bool served = false;
};

// One run of the program.
struct Start {
    Start(Machine& m, const QString& folder, std::map<int, QString> overrides = {}) : devices(m.dirs()) {
        Services s = fs.services(&port, &bus);
        s.wait = &wait;
        s.serialDevices = &devices;
        ctx = std::make_unique<WindowProgram>(s);
        timer = std::make_unique<TimerBinding>(ctx->form.tmrCom);
        ctx->link.ProgramFolder = folder;
        ctx->link.PortDevices = std::move(overrides);
    }
    ~Start() {
        timer.reset();
        ctx.reset();
    }
    QString ini(const char* key) const { return ini::GetIni(key, key, ctx->link.IniPath); }
    std::vector<QString> messages() const {
        std::vector<QString> r;
        for (const auto& m : fs.dialogs.shown) r.push_back(m.text);
        return r;
    }

    FakeServices fs;
    FakeHidBus bus;  // no USB instrument
    QtSerialPort port;
    QtEventWait wait;
    SystemSerialDevices devices;
    std::unique_ptr<WindowProgram> ctx;
    std::unique_ptr<TimerBinding> timer;
};

TEST(SerialAdapters, TheAdapterFoundFirstKeepsItsPortWhenAnotherIsPluggedInBeforeIt) {
    Machine m;
    ASSERT_TRUE(m.ready());
    QTemporaryDir folder;
    const QString instrumentAdapter = m.plug("usb-FTDI_FT232R_B0001-if00-port0", m.server.slavePath());
    {
        Start first(m, folder.path());
        ASSERT_TRUE(first.ctx->startup->Form_Load()) << testing::PrintToString(first.messages());
        EXPECT_TRUE(first.messages().empty()) << testing::PrintToString(first.messages());
        EXPECT_EQ(first.ini("ComPort"), "1");
        EXPECT_EQ(first.ini("BaudRate"), "9600");
        EXPECT_EQ(first.ini("ComDevice"), instrumentAdapter);
        EXPECT_EQ(first.ctx->form.StatusBar1.panel(2), "COM1:9600");
        EXPECT_EQ(first.ctx->form.StatusBar1.panelToolTip(2), instrumentAdapter);
    }
    // Another adapter, whose name sorts first, is plugged in: by the order alone it
    // would be port 1 now.
    const QString newAdapter = m.plug("usb-FTDI_FT232R_A0001-if00-port0", m.idle.path());
    ASSERT_EQ(scanSerialDevices(m.dirs()).front(), newAdapter);
    Start next(m, folder.path());
    ASSERT_TRUE(next.ctx->startup->Form_Load());
    EXPECT_EQ(next.ctx->form.StatusBar1.panelToolTip(2), instrumentAdapter);
    const int answeredBefore = m.server.commandsAnswered();
    next.ctx->form.cmdBttn[0].click();
    EXPECT_TRUE(next.ctx->startup->linked()) << testing::PrintToString(next.messages());
    EXPECT_TRUE(next.messages().empty()) << testing::PrintToString(next.messages());
    EXPECT_EQ(m.server.commandsAnswered(), answeredBefore + 1) << "DFN?? went to the instrument's adapter";
    EXPECT_EQ(next.ctx->serial->portDevices().at(2), newAdapter) << "the new adapter takes the next port";
}

TEST(SerialAdapters, ADeviceNamedOnTheCommandLineIsRememberedForTheNextStart) {
    Machine m;
    ASSERT_TRUE(m.ready());
    m.plug("usb-Prolific_PL2303-if00-port0", m.idle.path());
    QTemporaryDir folder;
    DeviceLinks links;
    const QString named = links.to(m.server.slavePath());
    ASSERT_FALSE(named.isEmpty());
    {
        Start first(m, folder.path(), {{1, named}});
        ASSERT_TRUE(first.ctx->startup->Form_Load()) << testing::PrintToString(first.messages());
        EXPECT_EQ(first.ini("ComPort"), "1");
        EXPECT_EQ(first.ini("ComDevice"), named);
    }
    Start next(m, folder.path());  // no --port this time
    ASSERT_TRUE(next.ctx->startup->Form_Load());
    next.ctx->form.cmdBttn[0].click();
    EXPECT_TRUE(next.ctx->startup->linked()) << testing::PrintToString(next.messages());
    EXPECT_EQ(next.ctx->serial->openDevice(), named);
}

}  // namespace
}  // namespace rovozo::test
