// Live sampling at the shortest sampling time (0.001 s) against the in-process virtual
// instrument on the real Qt event loop: records drawn per second and the share of one
// core the process uses (the virtual instrument's own work included).
//
//   bench_live_sampling [seconds]   (default 3)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "app/app_context.h"
#include "link/startup.h"
#include "platform/qt_event_wait.h"
#include "platform/timer_binding.h"
#include "replies/label_tables.h"
#include "sim/sim_hid.h"
#include "support/fakes.h"

using namespace rovozo;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;

    test::FakeServices fakes;
    QtEventWait wait;
    sim::SimHidBus bus;
    QTemporaryDir folder;
    Services services = fakes.services(nullptr, &bus);
    services.wait = &wait;
    AppContext ctx(services);
    TimerBinding poll(ctx.form.tmrInt);
    ctx.link.ComPort = "0";
    ctx.link.ProductId = static_cast<std::int16_t>(0xE001);
    ctx.link.ModelId = "R7710 ";
    ctx.link.ProgramFolder = folder.path();
    ctx.ch.RxUpdate = true;
    ctx.labels->initList();
    ctx.ch.RxUpdate = false;
    ctx.startup->cmdBttn_Click(0);
    if (!ctx.ch.UsbOpen) {
        std::fprintf(stderr, "could not link to the virtual instrument\n");
        return 1;
    }

    ctx.form.txtSTime.setText("0.001");
    ctx.form.cmdStart.click();

    bus.resetStats();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    const double elapsed = wall.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    int records = 0;  // each "DRS??" answer is one record drawn
    for (const QByteArray& c : bus.stats().commands) records += c == "DRS??";

    std::printf("live sampling at 0.001 s for %.1f s: %d records drawn, %.0f records/s\n", elapsed, records,
                records / elapsed);
    std::printf("CPU %.3f s of %.3f s wall: %.1f%% of one core, %.1f us per record\n", cpu, elapsed,
                100.0 * cpu / elapsed, records ? cpu / records * 1e6 : 0.0);
    return 0;
}
