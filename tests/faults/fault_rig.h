#pragma once
// The whole program context linked to the in-process virtual instrument, either over
// a real pseudo-terminal (PtyServer, QSerialPort, the Qt event loop and a real answer
// timer) or over the in-process HID device. One instrument object plays both, so a
// test can spoil the next answer (injectFault) at any moment of an exchange.
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "app/window_program.h"
#include "app/startup.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/timer_binding.h"
#include "replies/label_tables.h"
#include "sim/instrument.h"
#include "sim/pty_server.h"
#include "sim/sim_hid.h"
#include "support/device_link.h"
#include "support/fakes.h"

namespace rovozo::test {

enum class Transport { Pty, Hid };

inline const char* transportName(Transport t) { return t == Transport::Pty ? "Pty" : "Hid"; }

struct FaultRig {
    // Serial answer time-out for the rig: short, so that a lost answer costs little
    // real time, yet far above what a local pty needs for the longest answer.
    static constexpr int SerialWaitMs = 300;
    static constexpr int SerialLateMs = 600;  // arrives after SerialWaitMs
    static constexpr int HidLateMs = 7000;    // beyond the 6000 ms read limit

    explicit FaultRig(Transport t) : transport(t) {
        sim::InstrumentOptions o;
        o.manualClock = true;
        o.samples = sim::Samples::FullRange;  // every byte value the link carries
        o.readingEveryStatus = true;          // every status poll while logging brings a point
        o.loggerRecords = 100;                // four full blocks, then 4 records and the end record
        o.lateMs = t == Transport::Pty ? SerialLateMs : HidLateMs;
        instrument = std::make_shared<sim::Instrument>(o);

        Services s;
        if (t == Transport::Pty) {
            server = std::make_unique<sim::PtyServer>(*instrument, sim::PtyOptions{});
            serverOpen = server->open();
            // The instrument's unplug fault sends half the answer and goes quiet; the
            // pty then closes too, so the program's port sees the cable go.
            QObject::connect(server.get(), &sim::PtyServer::commandReceived, server.get(), [this] {
                if (server->plugged() || cablePulled) return;
                cablePulled = true;
                QTimer::singleShot(0, server.get(), [this] { server->hangup(); });
            });
            port = std::make_unique<QtSerialPort>();
            s = fakes.services(port.get());
            s.wait = &qtWait;
        } else {
            bus = std::make_unique<sim::SimHidBus>(instrument);
            s = fakes.services(nullptr, bus.get());
        }
        ctx = std::make_unique<WindowProgram>(s);
        if (t == Transport::Pty) {
            answerTimer = std::make_unique<TimerBinding>(ctx->form.tmrCom);
            // Never touch the machine's real serial ports.
            for (int p = 1; p <= 4; ++p) ctx->link.PortDevices[p] = QString("/nonexistent/rovozo-port%1").arg(p);
            ctx->link.PortDevices[1] = devices.to(server->slavePath());
            ctx->link.ComPort = "1";
            ctx->link.BaudRate = "9600";
            ctx->link.ComWait = SerialWaitMs;
        } else {
            ctx->link.ComPort = "0";
            ctx->link.ProductId = static_cast<std::int16_t>(0xE001);
        }
        ctx->link.ModelId = "R7710 ";
        ctx->link.ProgramFolder = folder.path();
        ctx->ch.RxUpdate = true;
        ctx->labels->initList();
        ctx->ch.RxUpdate = false;
    }
    ~FaultRig() {
        answerTimer.reset();
        ctx.reset();
    }

    bool ready() const { return transport == Transport::Hid || (serverOpen && !ctx->link.PortDevices.at(1).isEmpty()); }
    bool linked() const { return ctx->startup->linked(); }
    // Presses "L I N K" when the window is unlinked.
    void link() {
        if (!linked()) ctx->startup->cmdBttn_Click(0);
    }
    // The cable goes back in: the device is there again (a pty gets a new path, as a
    // re-enumerated adapter would), and the port is pointed at it.
    void replug() {
        if (transport == Transport::Pty) {
            cablePulled = false;
            server->plug();
            ctx->link.PortDevices[1] = devices.to(server->slavePath());
        } else {
            bus->plug();
        }
    }
    Transport transport;
    QTemporaryDir folder;
    std::shared_ptr<sim::Instrument> instrument;
    std::unique_ptr<sim::PtyServer> server;
    bool serverOpen = false;
    DeviceLinks devices;  // the names the program opens the pty by
    bool cablePulled = false;
    std::unique_ptr<sim::SimHidBus> bus;
    std::unique_ptr<QtSerialPort> port;
    QtEventWait qtWait;
    FakeServices fakes;
    std::unique_ptr<WindowProgram> ctx;
    std::unique_ptr<TimerBinding> answerTimer;
};

}  // namespace rovozo::test
