// The parts of the VM scenario that need the program's own logic, run inside the
// guest against the kernel's hidraw driver and the virtual instrument on /dev/uhid.
// Each check prints one line "VM-CHECK <name> ok" or "VM-CHECK <name> FAIL <why>",
// which the host reads back from the serial console.
//
//   vm_probe bystanders   two HID devices that are not the instrument: another
//                         vendor's with the instrument's product id, and one of the
//                         instrument's vendor with numbered reports; prints their
//                         hidraw nodes, and at the end of stdin how often each was opened
//   vm_probe window       the main window (offscreen) with the real HID bus: first
//                         start, link, sampling, the device destroyed mid-answer, replug
//   vm_probe storm        USB exchanges while SIGALRM arrives every millisecond
//   vm_probe faults       the instrument's spoilt answers through uhid and hidraw end
//                         as they do in process, and the next exchange is sound
//   vm_probe serial       first start with no USB instrument: the port search over the
//                         guest's 8250 UARTs finds the instrument QEMU put behind ttyS1
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/ini.h"
#include "app/startup.h"
#include "link/usb_link.h"
#include "platform/hidapi_bus.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/timer_binding.h"
#include "sim/uhid_device.h"
#include "support/fakes.h"
#include "support/sim_process.h"
#include "support/sim_program.h"
#include "ui/main_window.h"

using namespace rovozo;

namespace {

int failures = 0;

void check(const char* name, bool ok, const QString& why = {}) {
    // The signal storm must not cut the verdict short on its way to the console.
    sigset_t alarm, before;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, &before);
    if (ok) {
        std::printf("VM-CHECK %s ok\n", name);
    } else {
        ++failures;
        std::printf("VM-CHECK %s FAIL %s\n", name, qPrintable(why.isEmpty() ? QStringLiteral("-") : why));
    }
    std::fflush(stdout);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

QString messagesOf(const test::FakeDialogs& d) {
    QStringList out;
    for (const auto& m : d.shown) out << m.text + QStringLiteral(" / ") + m.title;
    return out.join(QStringLiteral("; "));
}

// Runs the event loop, sleeping between events, until `done` holds (looked at every
// 20 ms) or `limitMs` passes; false on the limit.
bool runUntil(const std::function<bool()>& done, int limitMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    look.start(20);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The program as it runs on this machine: the real event loop, serial ports and HID
// bus, with recording stand-ins only for the beep and the message boxes (which would
// wait for a click), in a fresh program folder.
struct RealProgram {
    RealProgram() : ctx(services()) { ctx.link.ProgramFolder = folder.path(); }
    QString iniValue(const QString& key) const {
        return ini::GetIni(key, key, folder.path() + QStringLiteral("/rovozo.ini"));
    }
    QTemporaryDir folder;
    test::FakeServices fakes;
    QtEventWait wait;
    QtSerialPort serial;
    HidapiBus bus;
    WindowProgram ctx;
    TimerBinding answerTimer{ctx.form.tmrCom};

private:
    Services services() {
        Services svc = fakes.services(&serial, &bus);
        svc.wait = &wait;
        return svc;
    }
};

// --- bystanders -------------------------------------------------------------------

int bystanders() {
    // Report id 1: 8 bytes in, 8 bytes out.
    static const unsigned char numbered[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x15,
                                             0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x08, 0x09, 0x01,
                                             0x81, 0x02, 0x95, 0x08, 0x09, 0x01, 0x91, 0x02, 0xC0};
    struct Bystander {
        const char* name;
        sim::UhidIdentity id;
        sim::UhidDevice dev;
        int opens = 0;
    };
    Bystander b[2];
    b[0].name = "other-vendor";
    b[0].id = {QStringLiteral("Another vendor's device"),
               QStringLiteral("vm-probe/other"),
               0x03,
               0x1209,
               0xE001,
               sim::instrumentDescriptor()};
    b[1].name = "numbered";
    b[1].id = {QStringLiteral("Numbered reports"),
               QStringLiteral("vm-probe/numbered"),
               0x03,
               0x10C4,
               0xE00A,
               QByteArray(reinterpret_cast<const char*>(numbered), sizeof numbered)};
    for (auto& d : b) {
        QString error;
        if (!d.dev.create(d.id, &error)) {
            std::printf("error %s: %s\n", d.name, qPrintable(error));
            return 1;
        }
    }
    // Wait for both nodes, answering the kernel's events meanwhile.
    QString nodes[2];
    for (int waited = 0; nodes[0].isEmpty() || nodes[1].isEmpty(); waited += 10) {
        for (int i = 0; i < 2; ++i) {
            while (auto ev = b[i].dev.readEvent())
                if (ev->kind == sim::UhidDevice::Event::Open) ++b[i].opens;
            if (nodes[i].isEmpty()) nodes[i] = b[i].dev.hidrawPath();
        }
        if (waited > 5000) {
            std::printf("error no hidraw node for the bystanders\n");
            return 1;
        }
        ::usleep(10000);
    }
    for (int i = 0; i < 2; ++i) std::printf("%s %s\n", b[i].name, qPrintable(nodes[i]));
    std::fflush(stdout);
    // Serve until stdin ends.
    for (;;) {
        pollfd p[3] = {{STDIN_FILENO, POLLIN, 0}, {b[0].dev.fd(), POLLIN, 0}, {b[1].dev.fd(), POLLIN, 0}};
        if (::poll(p, 3, -1) < 0) continue;
        for (auto& bystander : b)
            while (auto ev = bystander.dev.readEvent())
                if (ev->kind == sim::UhidDevice::Event::Open) ++bystander.opens;
        if (p[0].revents) {
            char buf[64];
            if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
        }
    }
    std::printf("opens %d %d\n", b[0].opens, b[1].opens);
    return 0;
}

// --- the window -------------------------------------------------------------------

int window(int argc, char** argv) {
    QApplication app(argc, argv);
    test::SimProcess sim;
    if (!sim.start({QStringLiteral("--uhid"), QStringLiteral("--product-id"), QStringLiteral("E003"),
                    QStringLiteral("--samples"), QStringLiteral("full")})) {
        check("window-sim", false, QStringLiteral("the virtual instrument did not come up on /dev/uhid"));
        return 1;
    }
    RealProgram program;
    test::FakeServices& fakes = program.fakes;
    WindowProgram& ctx = program.ctx;
    TimerBinding intervalTimer(ctx.form.tmrInt);
    ui::MainWindow w(ctx);
    w.show();
    int ticks = 0;
    const auto tick = ctx.form.tmrInt.onTick;
    ctx.form.tmrInt.onTick = [&] {
        ++ticks;
        if (tick) tick();
    };
    auto panel3 = [&] { return w.statusPanel(3)->text(); };
    auto clickLink = [&] {
        QTest::mouseClick(qobject_cast<QPushButton*>(w.widgetOf(ctx.form.cmdBttn[0])), Qt::LeftButton);
    };

    // First start without an INI file: the search finds product 0xE003 and keeps it.
    const bool loaded = ctx.startup->Form_Load();
    const QString productId = program.iniValue(QStringLiteral("ProductId"));
    const QString comPort = program.iniValue(QStringLiteral("ComPort"));
    const QString model = program.iniValue(QStringLiteral("System ID"));
    check("window-first-start",
          loaded && fakes.dialogs.shown.empty() && productId == QLatin1String("-8189") &&
              comPort == QLatin1String("0") && model.trimmed() == QLatin1String("R7710"),
          QStringLiteral("loaded %1, ProductId '%2', ComPort '%3', model '%4', messages: %5")
              .arg(loaded)
              .arg(productId, comPort, model, messagesOf(fakes.dialogs)));

    clickLink();
    check("window-link",
          panel3() == QLatin1String("Connected") && ctx.form.cmdBttn[0].backColor() == colors::LightGreen,
          QStringLiteral("panel 3 '%1', messages: %2").arg(panel3(), messagesOf(fakes.dialogs)));

    // Sampling through the interval timer draws the traces.
    ctx.form.txtSTime.setText(QStringLiteral("0.1"));
    if (!ctx.form.tmrInt.enabled()) ctx.form.cmdStart.userClick();
    const bool sampled = runUntil([&] { return ticks >= 5 || !fakes.dialogs.shown.empty(); }, 20000);
    check("window-samples", sampled && fakes.dialogs.shown.empty() && ctx.form.picScope.lines().size() > 100,
          QStringLiteral("%1 ticks, %2 lines, messages: %3")
              .arg(ticks)
              .arg(ctx.form.picScope.lines().size())
              .arg(messagesOf(fakes.dialogs)));

    // The device goes away after the first report of the next answer.
    const QString ack = sim.control(QStringLiteral("fault unplug"));
    const int beepsBefore = fakes.beeper.count;
    const bool told = runUntil([&] { return !fakes.dialogs.shown.empty(); }, 20000);
    const QString seen = messagesOf(fakes.dialogs);
    check("window-unplug-told",
          told && ack.startsWith(QLatin1String("ok")) &&
              seen == QLatin1String("Device not detected...Please check USB cable & connector. / Connection Error"),
          QStringLiteral("sim '%1', messages: %2").arg(ack, seen));
    check("window-unplug-state",
          panel3() == QLatin1String("Disconnected") && !ctx.form.tmrInt.enabled() &&
              ctx.form.cmdStart.caption() == QLatin1String("Start") &&
              ctx.form.cmdBttn[0].backColor() == colors::ButtonFace && !ctx.ch.UsbOpen,
          QStringLiteral("panel 3 '%1', timer %2, start '%3'")
              .arg(panel3())
              .arg(ctx.form.tmrInt.enabled())
              .arg(ctx.form.cmdStart.caption()));
    check("window-unplug-beep", fakes.beeper.count == beepsBefore + 1,
          QStringLiteral("%1 beeps").arg(fakes.beeper.count - beepsBefore));
    // Nothing runs on after the loss: a second of the event loop costs next to no CPU.
    const double cpu0 = test::processCpuSeconds();
    runUntil([] { return false; }, 1000);
    const double idleCpu = test::processCpuSeconds() - cpu0;
    check("window-unplug-idle", idleCpu < 0.3, QStringLiteral("%1 s of CPU in 1 s").arg(idleCpu));

    // Plugged in again: "L I N K" links and sampling draws again.
    const QString plug = sim.control(QStringLiteral("plug"));
    fakes.dialogs.shown.clear();
    clickLink();
    check("window-relink",
          plug.startsWith(QLatin1String("ok plug /dev/hidraw")) && panel3() == QLatin1String("Connected") &&
              ctx.form.cmdBttn[0].backColor() == colors::LightGreen && fakes.dialogs.shown.empty(),
          QStringLiteral("sim '%1', panel 3 '%2', messages: %3").arg(plug, panel3(), messagesOf(fakes.dialogs)));
    ctx.form.picScope.erase();
    const int ticksBefore = ticks;
    if (!ctx.form.tmrInt.enabled()) ctx.form.cmdStart.userClick();
    const bool again = runUntil([&] { return ticks >= ticksBefore + 3 || !fakes.dialogs.shown.empty(); }, 20000);
    check("window-samples-again", again && fakes.dialogs.shown.empty() && ctx.form.picScope.lines().size() > 100,
          QStringLiteral("%1 ticks, %2 lines, messages: %3")
              .arg(ticks - ticksBefore)
              .arg(ctx.form.picScope.lines().size())
              .arg(messagesOf(fakes.dialogs)));
    ctx.form.tmrInt.setEnabled(false);
    return failures == 0 ? 0 : 1;
}

// --- the signal storm -------------------------------------------------------------

volatile sig_atomic_t alarms = 0;
void onAlarm(int) { alarms = alarms + 1; }

int storm(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::SimProcess sim;
    if (!sim.start({QStringLiteral("--uhid"), QStringLiteral("--samples"), QStringLiteral("full"),
                    QStringLiteral("--late-ms"), QStringLiteral("3000")})) {
        check("storm-sim", false, QStringLiteral("the virtual instrument did not come up on /dev/uhid"));
        return 1;
    }
    test::FakeServices fakes;
    HidapiBus bus;
    WindowProgram ctx(fakes.services(nullptr, &bus));
    test::asAfterUsbStartup(ctx);

    // Every millisecond, and no system call restarts by itself.
    struct sigaction sa {};
    sa.sa_handler = onAlarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    itimerval every{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every, nullptr);

    const int frame = 290;  // a waveform record with STX and ETX
    int good = 0;
    QString firstBad;
    for (int i = 0; i < 200; ++i) {
        ctx.usb->exchange(QStringLiteral("DRS??"));
        if (ctx.ch.UsbOpen && ctx.ch.RxCnt == frame && fakes.dialogs.shown.empty())
            ++good;
        else if (firstBad.isEmpty())
            firstBad = QStringLiteral("exchange %1: RxCnt %2, messages: %3")
                           .arg(i)
                           .arg(ctx.ch.RxCnt)
                           .arg(messagesOf(fakes.dialogs));
    }
    const int stormAlarms = alarms;
    check("storm-waveforms", good == 200 && stormAlarms > 200,
          QStringLiteral("%1 of 200 complete, %2 signals; %3").arg(good).arg(stormAlarms).arg(firstBad));

    // A late answer still arrives within the limit although every wait is interrupted.
    sim.control(QStringLiteral("fault late"));
    ctx.usb->exchange(QStringLiteral("DRS??"));
    check("storm-late-answer",
          ctx.ch.UsbOpen && ctx.ch.RxCnt == frame && fakes.dialogs.shown.empty() && fakes.beeper.count == 0,
          QStringLiteral("RxCnt %1, beeps %2, messages: %3")
              .arg(ctx.ch.RxCnt)
              .arg(fakes.beeper.count)
              .arg(messagesOf(fakes.dialogs)));

    // No answer at all: the limit runs out as a time-out, not as a failed read.
    sim.control(QStringLiteral("fault noanswer"));
    ctx.usb->exchange(QStringLiteral("DRS??"));
    check("storm-no-answer",
          !ctx.ch.UsbOpen && fakes.beeper.count == 1 &&
              messagesOf(fakes.dialogs) ==
                  QLatin1String("Device not detected...Please check USB cable & connector. / Connection Error"),
          QStringLiteral("open %1, beeps %2, messages: %3")
              .arg(ctx.ch.UsbOpen)
              .arg(fakes.beeper.count)
              .arg(messagesOf(fakes.dialogs)));
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    return failures == 0 ? 0 : 1;
}

// --- spoilt answers ---------------------------------------------------------------

int faults(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::SimProcess sim;
    if (!sim.start({QStringLiteral("--uhid"), QStringLiteral("--samples"), QStringLiteral("full")})) {
        check("faults-sim", false, QStringLiteral("the virtual instrument did not come up on /dev/uhid"));
        return 1;
    }
    test::FakeServices fakes;
    HidapiBus bus;
    WindowProgram ctx(fakes.services(nullptr, &bus));
    test::asAfterUsbStartup(ctx);
    const int frame = 290;  // a waveform record with STX and ETX
    const QString cableText =
        QStringLiteral("Device not detected...Please check USB cable & connector. / Connection Error");

    struct Case {
        const char* name;
        const char* fault;
        bool lost;  // the exchange fails as a time-out does: told, beep, handle closed
    };
    // Noise before the STX is dropped; of an answer sent twice the first frame counts
    // and the rest is never asked for; an answer longer than the program's buffer is
    // dropped without asking for the rest.
    const Case cases[] = {
        {"fault-garbage", "garbage", false},
        {"fault-twice", "twice", false},
        {"fault-overlong", "overlong", true},
    };
    for (const Case& c : cases) {
        fakes.dialogs.shown.clear();
        const int beepsBefore = fakes.beeper.count;
        const QString ack = sim.control(QStringLiteral("fault %1").arg(QLatin1String(c.fault)));
        ctx.usb->exchange(QStringLiteral("DRS??"));
        const int rx = ctx.ch.RxCnt;
        const bool open = ctx.ch.UsbOpen;
        const QString seen = messagesOf(fakes.dialogs);
        const int beeps = fakes.beeper.count - beepsBefore;
        const bool asExpected =
            c.lost ? !open && seen == cableText && beeps == 1 : open && rx == frame && seen.isEmpty() && beeps == 0;
        // The exchange after it gets its own answer, whole.
        fakes.dialogs.shown.clear();
        ctx.usb->exchange(QStringLiteral("DRS??"));
        const bool next = ctx.ch.UsbOpen && ctx.ch.RxCnt == frame && fakes.dialogs.shown.empty();
        check(c.name, ack.startsWith(QLatin1String("ok")) && asExpected && next,
              QStringLiteral("sim '%1'; spoilt: open %2, RxCnt %3, beeps %4, messages '%5'; next: open %6, "
                             "RxCnt %7, messages '%8'")
                  .arg(ack)
                  .arg(open)
                  .arg(rx)
                  .arg(beeps)
                  .arg(seen)
                  .arg(ctx.ch.UsbOpen)
                  .arg(ctx.ch.RxCnt)
                  .arg(messagesOf(fakes.dialogs)));
    }
    return failures == 0 ? 0 : 1;
}

// --- the serial ports ---------------------------------------------------------------

int serial(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RealProgram program;
    test::FakeServices& fakes = program.fakes;
    WindowProgram& ctx = program.ctx;
    // The instrument answers only at 2400 baud, which the guest's driver has to set on
    // the UART for QEMU to pass it on to the instrument's terminal.
    const bool loaded = ctx.startup->Form_Load();
    const QString comPort = program.iniValue(QStringLiteral("ComPort"));
    const QString baud = program.iniValue(QStringLiteral("BaudRate"));
    const QString panel2 = ctx.form.StatusBar1.panel(2);
    check("serial-first-start",
          loaded && fakes.dialogs.shown.empty() && comPort == QLatin1String("2") && baud == QLatin1String("2400") &&
              panel2 == QLatin1String("COM2:2400"),
          QStringLiteral("loaded %1, ComPort '%2', BaudRate '%3', panel 2 '%4', messages: %5")
              .arg(loaded)
              .arg(comPort, baud, panel2, messagesOf(fakes.dialogs)));
    ctx.startup->cmdBttn_Click(0);
    ctx.channel->sendCmd(QStringLiteral("DRS??"));
    check("serial-link",
          ctx.form.StatusBar1.panel(3) == QLatin1String("Connected") && fakes.dialogs.shown.empty() &&
              !ctx.ch.ComTimeout && ctx.form.picScope.lines().size() > 100,
          QStringLiteral("panel 3 '%1', time-out %2, %3 lines, messages: %4")
              .arg(ctx.form.StatusBar1.panel(3))
              .arg(ctx.ch.ComTimeout)
              .arg(ctx.form.picScope.lines().size())
              .arg(messagesOf(fakes.dialogs)));
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (what == QLatin1String("bystanders")) return bystanders();
    if (what == QLatin1String("window")) return window(argc, argv);
    if (what == QLatin1String("storm")) return storm(argc, argv);
    if (what == QLatin1String("faults")) return faults(argc, argv);
    if (what == QLatin1String("serial")) return serial(argc, argv);
    std::fprintf(stderr, "usage: vm_probe bystanders|window|storm|faults|serial\n");
    return 2;
}
