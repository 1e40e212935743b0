// The program: options, production services, the main window, start-up.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

#include "app/window_program.h"
#include "app/startup.h"
#include "link/frame_router.h"
#include "platform/hidapi_bus.h"
#include "platform/program_folder.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/serial_devices.h"
#include "platform/screen_grabber.h"
#include "platform/timer_binding.h"
#include "ui/capture_view.h"
#include "ui/desktop_identity.h"
#include "ui/main_window.h"
#include "ui/picture_widget.h"
#include "ui/qt_services.h"
#include "ui/run_options.h"

#include "platform/qt_printer.h"
#include "sim/sim_hid.h"

using namespace rovozo;

namespace {

void printErr(const QString& text) { std::fprintf(stderr, "rovozo: %s\n", qPrintable(text)); }

// Saves the window's picture, once, after the demo has had its sampling ticks.
bool saveScreenshot(ui::MainWindow& window, const QString& path) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) return false;
    QImage img = window.grab().toImage();
    if (img.isNull() || !img.save(path, "PNG")) return false;
    std::printf("%s\n", qPrintable(info.absoluteFilePath()));
    std::fflush(stdout);
    return true;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// What a demo run costs from the moment it starts sampling: records, repaints of the
// scope screen, wall and CPU time (all threads, the built-in instrument included).
class DemoLoad {
public:
    void start(const ui::PictureWidget* screen) {
        screen_ = screen;
        paints0_ = screen ? screen->paints() : 0;
        cpu0_ = cpuSeconds();
        wall_.start();
    }
    bool started() const { return wall_.isValid(); }
    void record() {
        if (!started() || stopped_) return;
        ++records_;
    }
    int records() const { return records_; }
    // Takes the figures; later records no longer count.
    void stop() {
        if (!started() || stopped_) return;
        stopped_ = true;
        seconds_ = wall_.nsecsElapsed() / 1e9;
        cpu_ = cpuSeconds() - cpu0_;
        paints_ = (screen_ ? screen_->paints() : 0) - paints0_;
    }
    void print() {
        stop();
        std::printf("records=%d paints=%llu seconds=%.3f cpu_seconds=%.3f\n", records_,
                    static_cast<unsigned long long>(paints_), seconds_, cpu_);
        std::fflush(stdout);
    }

private:
    const ui::PictureWidget* screen_ = nullptr;
    QElapsedTimer wall_;
    double cpu0_ = 0, cpu_ = 0, seconds_ = 0;
    std::uint64_t paints0_ = 0, paints_ = 0;
    int records_ = 0;
    bool stopped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Options first: --help, --version and mistakes need no display.
    QCoreApplication::setApplicationName(QStringLiteral("rovozo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ROVOZO_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto parsed = ui::parseRunOptions(arguments, &error);
    if (!parsed) {
        printErr(error);
        std::fprintf(stderr, "Try 'rovozo --help' for more information.\n");
        return 2;
    }
    const ui::RunOptions& opt = *parsed;
    if (opt.helpText) {
        std::printf("%s", qPrintable(*opt.helpText));
        return 0;
    }
    if (opt.showVersion) {
        std::printf("rovozo %s\n", ROVOZO_VERSION);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        printErr(QStringLiteral("no display to open the window on (set DISPLAY, or run it under xvfb-run)"));
        return 1;
    }

    QApplication app(argc, argv);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    ui::applyDesktopIdentity();

    const ProgramFolder folder = programFolder(app.arguments());
    if (folder.path.isEmpty()) {
        printErr(QStringLiteral("no usable program folder: %1").arg(folder.error));
        return 1;
    }

    ui::QtBeeper beeper;
    ui::SystemClock clock;
    ui::QtDialogs dialogs;
    dialogs.startFolder = folder.path;
    QtEventWait wait;
    ui::ProcessTerminator terminator;
    QtSerialPort serial;
    SystemSerialDevices serialDevices;
    QtScreenGrabber grabber;
    std::unique_ptr<HidBus> hid;
    if (opt.simulate)
        hid = std::make_unique<sim::SimHidBus>();
    else
        hid = std::make_unique<HidapiBus>();
    QtPrinter printer;

    Services svc;
    svc.beeper = &beeper;
    svc.clock = &clock;
    svc.dialogs = &dialogs;
    svc.wait = &wait;
    svc.terminator = &terminator;
    svc.serial = &serial;
    svc.serialDevices = &serialDevices;
    svc.hid = hid.get();
    svc.printer = &printer;
    svc.grabber = &grabber;

    WindowProgram ctx(svc);
    ctx.link.ProgramFolder = folder.path;
    for (const auto& [port, device] : opt.ports) ctx.link.PortDevices[port] = device;

    TimerBinding intervalTimer(ctx.form.tmrInt);
    TimerBinding answerTimer(ctx.form.tmrCom);
    ui::MainWindow window(ctx);
    ui::CaptureView::attach(*ctx.capture, &window);
    grabber.fallback = [](QWindow* w) -> QImage {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == w) return top->grab().toImage();
        return {};
    };

    // Runs that end by themselves end as "Exit" does, with "No" to keeping a serial
    // link as the default: there is nobody to answer the question. Before the window
    // opens, start-up has not come through (it may be waiting in its own message
    // box): such a run ends as a failed start does.
    bool windowOpen = false;
    DemoLoad load;
    const auto endUnattended = [&] {
        if (opt.loadReport) load.print();
        if (windowOpen)
            ctx.startup->Form_QueryUnload(MsgResult::No);
        else
            terminator.endProgram(1);
    };
    if (opt.quitAfterMs >= 0) QTimer::singleShot(opt.quitAfterMs, &app, endUnattended);

    if (!ctx.startup->Form_Load()) return 1;
    window.show();
    windowOpen = true;

    // Counts the sampling ticks, so the screenshot shows live data.
    int ticks = 0;
    if (opt.demo || !opt.screenshot.isEmpty()) {
        auto tick = ctx.form.tmrInt.onTick;
        ctx.form.tmrInt.onTick = [tick, &ticks] {
            ++ticks;
            if (tick) tick();
        };
    }
    if (!opt.samplingTime.isEmpty()) ctx.form.txtSTime.setText(opt.samplingTime);
    if (opt.demo) {
        auto routed = ctx.router->onWaveformFrame;
        ctx.router->onWaveformFrame = [routed, &load, &opt, &window, endUnattended] {
            if (routed) routed();
            load.record();
            if (opt.demoRecords > 0 && load.records() == opt.demoRecords) {
                load.stop();
                // Not from inside the exchange that brought the record.
                QTimer::singleShot(0, &window, endUnattended);
            }
        };
        QTimer::singleShot(200, &window, [&ctx, &opt, &load, &window] {
            ui::runDemo(ctx, opt.demoView);
            load.start(window.pictureOf(ctx.form.picScope));
        });
    }
    if (!opt.screenshot.isEmpty()) {
        auto* poll = new QTimer(&window);
        const int wanted = opt.demo ? opt.demoTicks : 0;
        QObject::connect(poll, &QTimer::timeout, &window, [&, poll, wanted] {
            if (ticks < wanted) return;
            poll->stop();
            if (!saveScreenshot(window, opt.screenshot)) {
                printErr(QStringLiteral("could not write %1").arg(opt.screenshot));
                terminator.endProgram(1);
            }
            if (opt.quitAfterMs < 0) endUnattended();
        });
        poll->start(opt.demo ? 100 : 500);
    }
    return app.exec();
}
