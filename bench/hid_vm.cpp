// Waveform exchanges through the kernel's hidraw driver against the virtual instrument
// on /dev/uhid (rovozo-sim --uhid, path in ROVOZO_SIM_BIN), beside the same exchange
// with the instrument in process, on the same machine; and the program's CPU share
// while it waits on a read. Meant for the VM that bench/hid_vm.sh boots (build
// machines have no /dev/uhid); elsewhere the hidraw figures are skipped.
//
//   HidVm/Hidraw      one "DRS??" exchange (290 bytes in five input reports) through
//                     hidapi, hidraw and uhid to the rovozo-sim process
//   HidVm/InProcess   the same exchange with the instrument in process
//   HidVm/WaitingCpu  one exchange whose answer comes 1000 ms late: the counter
//                     cpu_share is the program's CPU time over the wall time
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <memory>

#include "app/window_program.h"
#include "link/usb_link.h"
#include "platform/hidapi_bus.h"
#include "sim/sim_hid.h"
#include "support/fakes.h"
#include "support/sim_program.h"
#include "support/sim_process.h"

namespace {

using namespace rovozo;

constexpr int kWaveformFrame = 290;

struct Rig {
    explicit Rig(HidBus& bus) : ctx(fs.services(nullptr, &bus)) { test::asAfterUsbStartup(ctx); }
    bool exchanged() const { return ctx.ch.UsbOpen && ctx.ch.RxCnt == kWaveformFrame && fs.dialogs.shown.empty(); }
    test::FakeServices fs;
    WindowProgram ctx;
};

// The instrument on /dev/uhid for the whole run, started on first use.
std::unique_ptr<test::SimProcess> uhidSim;
bool uhidTried = false;
test::SimProcess* uhidInstrument() {
    if (!uhidTried && QFile::exists(QStringLiteral("/dev/uhid"))) {
        uhidSim = std::make_unique<test::SimProcess>();
        if (!uhidSim->start({QStringLiteral("--uhid"), QStringLiteral("--samples"), QStringLiteral("full"),
                             QStringLiteral("--late-ms"), QStringLiteral("1000")}))
            uhidSim.reset();
    }
    uhidTried = true;
    return uhidSim.get();
}

void exchanges(benchmark::State& state, HidBus& bus) {
    Rig rig(bus);
    rig.ctx.usb->exchange(QStringLiteral("DRS??"));  // opens the device
    for (auto _ : state) {
        rig.ctx.usb->exchange(QStringLiteral("DRS??"));
        if (!rig.exchanged()) {
            state.SkipWithError("an exchange did not deliver the waveform record");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Hidraw(benchmark::State& state) {
    if (!uhidInstrument()) {
        state.SkipWithError("no virtual instrument on /dev/uhid here (run bench/hid_vm.sh)");
        return;
    }
    HidapiBus bus;
    exchanges(state, bus);
}

void BM_InProcess(benchmark::State& state) {
    sim::InstrumentOptions o;
    o.samples = sim::Samples::FullRange;
    sim::SimHidBus bus(o);
    exchanges(state, bus);
}

void BM_WaitingCpu(benchmark::State& state) {
    test::SimProcess* sim = uhidInstrument();
    if (!sim) {
        state.SkipWithError("no virtual instrument on /dev/uhid here (run bench/hid_vm.sh)");
        return;
    }
    HidapiBus bus;
    Rig rig(bus);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim->control(QStringLiteral("fault late"));
        state.ResumeTiming();
        const double c0 = test::processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        rig.ctx.usb->exchange(QStringLiteral("DRS??"));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += test::processCpuSeconds() - c0;
        if (!rig.exchanged()) {
            state.SkipWithError("the late answer did not arrive");
            break;
        }
    }
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}

BENCHMARK(BM_Hidraw)->Name("HidVm/Hidraw")->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(BM_InProcess)->Name("HidVm/InProcess")->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(BM_WaitingCpu)->Name("HidVm/WaitingCpu")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    uhidSim.reset();
    return 0;
}
