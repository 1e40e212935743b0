// The floor under the window's figure at 100 records/s: what a Qt program that does
// nothing but wake 100 times a second costs on this machine (a shown widget and a 10 ms
// timer, the offscreen platform, as the window's live run). On a shared machine it moves
// with the host's load, as the window's figure does: printed beside it, it tells the two
// apart.
//
//   bench_idle_loop [seconds]      (default 8)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
    QWidget window;
    window.resize(640, 480);
    window.show();

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    // Measured from a moment after start-up, as the window's run is from its first record.
    double cpu0 = 0;
    QElapsedTimer wall;
    QTimer::singleShot(200, [&] {
        cpu0 = cpuSeconds();
        ticks = 0;
        wall.start();
        QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
            std::printf("ticks=%d seconds=%.3f cpu_seconds=%.4f\n", ticks, wall.nsecsElapsed() / 1e9,
                        cpuSeconds() - cpu0);
            std::fflush(stdout);
            app.quit();
        });
    });
    return app.exec();
}
