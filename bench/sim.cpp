// Cost of the virtual instrument itself, so that benchmarks of the program that run it
// in process know what share is the instrument's: answers in process, whole USB
// exchanges through the simulated HID device, and a paced pty exchange against the
// wire-rate limit.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "sim/instrument.h"
#include "sim/pty_server.h"
#include "sim/sim_hid.h"
#include "sim/sim_support.h"

namespace {

using namespace rovozo::sim;

InstrumentOptions benchOptions() {
    InstrumentOptions o;
    o.manualClock = true;
    return o;
}

void BM_AnswerWaveform(benchmark::State& state) {
    Instrument inst(benchOptions());
    for (auto _ : state) benchmark::DoNotOptimize(inst.answer("DRS??"));
}
BENCHMARK(BM_AnswerWaveform);

void BM_AnswerSettingsQuery(benchmark::State& state) {
    Instrument inst(benchOptions());
    for (auto _ : state)
        benchmark::DoNotOptimize(inst.answer("DFN00;VDA??;VDB??;VPA??;VPB??;HDV??;HPO??;TRG??;DFN??;STS??"));
}
BENCHMARK(BM_AnswerSettingsQuery);

void BM_AnswerMeterPoll(benchmark::State& state) {
    Instrument inst(benchOptions());
    inst.answer("DFN20");
    for (auto _ : state) benchmark::DoNotOptimize(inst.answer("DRM??;DRP??"));
}
BENCHMARK(BM_AnswerMeterPoll);

// A whole recall of the full memory: 709 "lgd" blocks.
void BM_RecallFullMemory(benchmark::State& state) {
    InstrumentOptions o = benchOptions();
    o.loggerRecords = 17000;
    Instrument inst(o);
    for (auto _ : state) {
        inst.answer("DPC02");
        int blocks = 0;
        while (!inst.answer("DPC03").contains("--EOD---")) ++blocks;
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_RecallFullMemory)->Unit(benchmark::kMillisecond);

// One "DRS??" exchange through the HID device: one output report, five input
// reports, four 0x04 requests.
void BM_HidWaveformExchange(benchmark::State& state) {
    SimHidBus bus(benchOptions());
    auto dev = bus.open(bus.devicePath());
    for (auto _ : state) {
        auto ex = test::hidExchange(*dev, "DRS??");
        if (ex.failed) state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(ex.answer);
    }
}
BENCHMARK(BM_HidWaveformExchange);

// A paced "DRS??" exchange over the pty at the instrument's rate; reports the share of
// the wire-rate limit reached (1.0 = every answer byte took exactly 10 bit times).
void BM_PtyPacedWaveform(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    Instrument inst(benchOptions());
    PtyOptions po;
    po.baud = baud;
    po.pace = true;
    PtyServer server(inst, po);
    if (!server.open()) return state.SkipWithError("no pty");
    const speed_t speed = baud == 9600 ? B9600 : baud == 4800 ? B4800 : baud == 2400 ? B2400 : B1200;
    test::PtyClient client(server.slavePath(), speed);
    qint64 bytes = 0;
    for (auto _ : state) {
        client.send("DRS??");
        const QByteArray got = client.readFrame();
        if (got.size() != 290) return state.SkipWithError("short answer");
        bytes += got.size();
    }
    state.counters["answer_bytes_per_s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
    state.counters["share_of_wire_rate"] =
        benchmark::Counter(static_cast<double>(bytes) * 10.0 / baud, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PtyPacedWaveform)->Arg(9600)->Arg(1200)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
