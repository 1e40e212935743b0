// Program cost of one waveform record: scopeDraw -> dspWfm into the display list,
// with the header replay through the real reply interpreter.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <memory>

#include "app/window_program.h"
#include "link/frame_router.h"
#include "protocol/waveform_record.h"
#include "replies/label_tables.h"
#include "scope/waveform.h"
#include "support/fakes.h"

namespace {

using rovozo::WindowProgram;
using Record = std::array<std::uint8_t, 289>;

Record makeRecord(int phase, const char* vda) {
    Record r{};
    r[0] = 2;
    const char* header = "drs   00xx52"
                         "0A2951208000"
                         "05"
                         "0z";
    for (int i = 0; header[i]; ++i) r[static_cast<size_t>(1 + i)] = static_cast<std::uint8_t>(header[i]);
    r[9] = static_cast<std::uint8_t>(vda[0]);
    r[10] = static_cast<std::uint8_t>(vda[1]);
    for (int k = 0; k < 125; ++k) {
        r[static_cast<size_t>(29 + k)] = static_cast<std::uint8_t>(60 + (k + phase) % 40);
        r[static_cast<size_t>(154 + k)] = static_cast<std::uint8_t>(70 + (k * 3 + phase) % 30);
    }
    const char* meter = " 1.234 V  ";
    for (int i = 0; i < 10; ++i) r[static_cast<size_t>(279 + i)] = static_cast<std::uint8_t>(meter[i]);
    return r;
}

struct Program {
    rovozo::test::FakeServices fakes;
    std::unique_ptr<WindowProgram> ctx;
    Program() {
        ctx = std::make_unique<WindowProgram>(fakes.services());
        ctx->ch.RxUpdate = true;
        ctx->labels->initList();
        ctx->form.chkVof[0].setValue(1);
        ctx->form.chkVof[1].setValue(1);
        ctx->ch.RxUpdate = false;
    }
    void draw(const Record& r) {
        std::copy(r.begin(), r.end(), ctx->ch.RxBuf.begin());
        ctx->ch.RxCnt = rovozo::protocol::WaveformRecord::FrameLength;
        ctx->ch.RxUpdate = true;
        ctx->router->onWaveformFrame();
        ctx->ch.RxUpdate = false;
    }
};

// Steady state: the samples change, the header does not (no replay).
void BM_RecordSameHeader(benchmark::State& state) {
    Program p;
    const Record a = makeRecord(0, "52"), b = makeRecord(7, "52");
    p.draw(a);
    bool odd = false;
    for (auto _ : state) {
        p.draw(odd ? b : a);
        odd = !odd;
        benchmark::DoNotOptimize(p.ctx->form.picScope.lines().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordSameHeader);

// A channel A setting changes with every record: one token replayed per record.
void BM_RecordChangedHeader(benchmark::State& state) {
    Program p;
    const Record a = makeRecord(0, "52"), b = makeRecord(7, "53");
    bool odd = false;
    for (auto _ : state) {
        p.draw(odd ? b : a);
        odd = !odd;
        benchmark::DoNotOptimize(p.ctx->form.picScope.lines().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordChangedHeader);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
