// Soak run: 100 000 waveform exchanges and 100 000 meter polls through the whole
// program (command channel, USB packing, routing, interpreter, scope screen, meter
// readouts) against the in-process virtual instrument, reporting resident memory at
// the start (after warm-up), the middle and the end of each run.
//
//   bench_soak [exchanges]      (default 100000)
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "support/sim_program.h"

using namespace rovozo;

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Phase {
    const char* name;
    long start = 0, middle = 0, end = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const long warmup = 2000;

    test::SimulatedProgram program;
    WindowProgram& ctx = program.ctx;
    sim::SimHidBus& bus = program.bus;
    if (!program.link()) {
        std::fprintf(stderr, "could not link to the virtual instrument\n");
        return 1;
    }
    ctx.form.cmdStart.click();  // sampling on; ticks are driven by hand below

    auto run = [&](Phase& p, int tab) {
        ctx.ch.RxUpdate = true;
        ctx.form.SSTab1.setTab(tab);
        ctx.ch.RxUpdate = false;
        ctx.form.tmrInt.setEnabled(true);
        for (long i = 0; i < warmup + n; ++i) {
            ctx.form.tmrInt.tick();
            // The simulator keeps every command it saw for tests; forget them so that
            // only the program's own memory is measured.
            if (i % 1000 == 0) bus.resetStats();
            if (i == warmup) p.start = residentKiB();
            if (i == warmup + n / 2) p.middle = residentKiB();
        }
        p.end = residentKiB();
        if (!ctx.ch.UsbOpen) std::fprintf(stderr, "%s: link lost\n", p.name);
    };

    Phase waveform{"waveform exchanges (DRS?\?)"};
    run(waveform, 0);
    Phase meter{"meter polls (DRM?\?)"};
    run(meter, 1);

    std::printf("soak: %ld exchanges per phase after %ld warm-up\n", n, warmup);
    bool ok = true;
    for (const Phase* p : {&waveform, &meter}) {
        const long growth = p->end - p->start;
        std::printf("%-28s RSS start %ld KiB, middle %ld KiB, end %ld KiB, growth %+ld KiB (target <= 1024)\n", p->name,
                    p->start, p->middle, p->end, growth);
        ok = ok && growth <= 1024;
    }
    std::printf("soak: %s\n", ok ? "within target" : "OVER TARGET");
    return ok ? 0 : 2;
}
