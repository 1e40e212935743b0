// Live sampling at the shortest sampling time (0.001 s) against the in-process virtual
// instrument on the real Qt event loop: records drawn per second and the share of one
// core the process uses (the virtual instrument's own work included).
//
//   bench_live_sampling [seconds]   (default 3)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "platform/qt_event_wait.h"
#include "platform/timer_binding.h"
#include "support/sim_program.h"

using namespace rovozo;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;

    QtEventWait wait;
    test::SimulatedProgram program({}, &wait);
    WindowProgram& ctx = program.ctx;
    sim::SimHidBus& bus = program.bus;
    TimerBinding poll(ctx.form.tmrInt);
    if (!program.link()) {
        std::fprintf(stderr, "could not link to the virtual instrument\n");
        return 1;
    }

    ctx.form.txtSTime.setText("0.001");
    ctx.form.cmdStart.click();

    bus.resetStats();
    const double cpu0 = test::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    const double elapsed = wall.elapsed() / 1000.0;
    const double cpu = test::processCpuSeconds() - cpu0;
    int records = 0;  // each "DRS??" answer is one record drawn
    for (const QByteArray& c : bus.stats().commands) records += c == "DRS??";

    std::printf("live sampling at 0.001 s for %.1f s: %d records drawn, %.0f records/s\n", elapsed, records,
                records / elapsed);
    std::printf("CPU %.3f s of %.3f s wall: %.1f%% of one core, %.1f us per record\n", cpu, elapsed,
                100.0 * cpu / elapsed, records ? cpu / records * 1e6 : 0.0);
    return 0;
}
