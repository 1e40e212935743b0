// Recall of a full logger memory (17 000 records: 709 blocks of 24 records, the
// last one closed by the end record) into the log grid: the program's CPU time in
// all and per block, the heap the filled grid holds, and whether the per-block
// cost stays flat as the grid grows. Blocks come from the virtual instrument;
// "usb" runs the whole recall through the USB exchange against the in-process
// HID instrument.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "logger/log_frames.h"
#include "logger/logger_control.h"
#include "logger/logger_modes.h"
#include "replies/label_tables.h"
#include "sim/instrument.h"
#include "sim/sim_hid.h"
#include "support/fakes.h"

namespace {

using namespace rovozo;

constexpr int Records = 17000;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

size_t heapInUse() { return mallinfo2().uordblks; }

// Every "DPC03" answer of one recall, as the instrument sends them.
const std::vector<QByteArray>& recallFrames() {
    static const std::vector<QByteArray> frames = [] {
        sim::InstrumentOptions o;
        o.loggerRecords = Records;
        o.manualClock = true;
        sim::Instrument instrument(o);
        instrument.answer("DPC02");
        std::vector<QByteArray> out;
        for (;;) {
            QByteArray f = instrument.answer("DPC03");
            out.push_back(f);
            if (f.contains("--EOD---") || out.size() > 10000) break;
        }
        return out;
    }();
    return frames;
}

struct Context {
    test::FakeServices fakes;
    std::unique_ptr<sim::SimHidBus> hid;
    std::unique_ptr<WindowProgram> ctx;
    explicit Context(bool usb = false) {
        if (usb) {
            sim::InstrumentOptions o;
            o.loggerRecords = Records;
            o.manualClock = true;
            hid = std::make_unique<sim::SimHidBus>(o);
        }
        ctx = std::make_unique<WindowProgram>(fakes.services(nullptr, hid.get()));
        ctx->link.ComPort = usb ? "0" : "1";
        ctx->link.ProductId = static_cast<std::int16_t>(0xE001);
        ctx->ch.RxUpdate = true;
        ctx->labels->initList();
        ctx->form.cmbDmod.setListIndex(0);
        ctx->loggerModes->setSubPan(0);
        ctx->ch.RxUpdate = false;
        // As Clear leaves it.
        ctx->form.grdLog.setRows(13);
        ctx->log.LogRow = 1;
        ctx->log.LogEnd = false;
    }
    void feed(const QByteArray& f) {
        auto& ch = ctx->ch;
        ch.RxCnt = static_cast<int>(std::min<qsizetype>(f.size(), ChannelState::RxBufSize));
        std::copy_n(reinterpret_cast<const std::uint8_t*>(f.constData()), ch.RxCnt, ch.RxBuf.begin());
        ch.RxUpdate = true;
        ctx->logFrames->dspLog();
        ch.RxUpdate = false;
    }
};

// dspLog over every block of a recall, from an empty grid.
void BM_RecallIntoGrid(benchmark::State& state) {
    const auto& frames = recallFrames();
    double firstBlocks = 0, lastBlocks = 0, gridBytes = 0, rows = 0, total = 0;
    const size_t window = 50;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t heapBefore = heapInUse();
        {
            Context c;
            std::vector<double> perBlock;
            perBlock.reserve(frames.size());
            state.ResumeTiming();
            for (const QByteArray& f : frames) {
                const double t0 = cpuSeconds();
                c.feed(f);
                perBlock.push_back(cpuSeconds() - t0);
            }
            state.PauseTiming();
            if (!c.ctx->log.LogEnd || c.ctx->log.LogRow != Records + 2) state.SkipWithError("recall did not end");
            // Growth shows in the typical block of each end: the median, and the lowest
            // over the runs, so that one preempted block or run does not pass for it.
            const size_t n = std::min(window, perBlock.size());
            const auto median = [n](std::vector<double> v) {
                std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2), v.end());
                return v[n / 2];
            };
            const double a = median({perBlock.begin(), perBlock.begin() + static_cast<std::ptrdiff_t>(n)});
            const double b = median({perBlock.end() - static_cast<std::ptrdiff_t>(n), perBlock.end()});
            firstBlocks = firstBlocks > 0 ? std::min(firstBlocks, a) : a;
            lastBlocks = lastBlocks > 0 ? std::min(lastBlocks, b) : b;
            total = 0;
            for (double t : perBlock) total += t;
            gridBytes = static_cast<double>(heapInUse() - heapBefore);
            rows = c.ctx->form.grdLog.rows();
        }
        state.ResumeTiming();
    }
    state.counters["blocks"] = static_cast<double>(frames.size());
    state.counters["rows"] = rows;
    state.counters["first50_us_per_block"] = firstBlocks * 1e6;
    state.counters["last50_us_per_block"] = lastBlocks * 1e6;
    state.counters["last_over_first"] = firstBlocks > 0 ? lastBlocks / firstBlocks : 0;
    state.counters["heap_MB_with_grid"] = gridBytes / (1024.0 * 1024.0);
    state.counters["all_blocks_cpu_ms"] = total * 1e3;
    state.counters["mean_us_per_block"] = total / frames.size() * 1e6;
}
BENCHMARK(BM_RecallIntoGrid)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

// The whole recall through the Recall button: "DPC02", Clear, then "DPC03" until
// the end, each an USB exchange (packing, reports, 0x04 requests, assembly,
// routing) against the in-process HID instrument. Includes the instrument's own
// cost of building the blocks.
void BM_RecallOverUsb(benchmark::State& state) {
    double rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Context c(true);
            state.ResumeTiming();
            c.ctx->form.chkLog0.userClick();
            state.PauseTiming();
            if (c.ctx->loggerControl->lastRecallEnd() != LoggerControl::RecallEnd::EndOfData)
                state.SkipWithError("recall did not reach the end record");
            rows = c.ctx->log.LogRow - 1;
        }
        state.ResumeTiming();
    }
    state.counters["rows_incl_end"] = rows;
}
BENCHMARK(BM_RecallOverUsb)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
