// The program's own cost of one "DRS??" exchange over USB: packing the command into
// an output report, five input reports with four 0x04 requests between them (the
// waveform frame of the virtual instrument, 290 bytes with STX and ETX),
// assembly in RxBuf and routing. The device answers at once, in process.
//
//   UsbExchange/Canned      replays one waveform frame (no instrument model):
//                           the program's cost, waveform drawing included
//   UsbExchange/CannedNoDraw the same with the waveform handler replaced by a counter:
//                           the transport and routing alone
//   UsbExchange/Simulator   against the virtual instrument, which also generates the
//                           record each time (its cost is included)
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/usb_link.h"
#include "sim/instrument.h"
#include "sim/sim_hid.h"
#include "support/fakes.h"

namespace {

using namespace rovozo;

QByteArray waveformFrame() {
    sim::Instrument instrument;
    return instrument.answer("DRS??");
}

struct Rig {
    explicit Rig(HidBus& bus) : ctx(fs.services(nullptr, &bus)) {
        ctx.link.ComPort = QStringLiteral("0");
        ctx.link.ProductId = static_cast<std::int16_t>(0xE001);
    }
    test::FakeServices fs;
    WindowProgram ctx;
};

void runExchanges(benchmark::State& state, Rig& rig, const int& routed) {
    const int frameSize = static_cast<int>(waveformFrame().size());
    rig.ctx.usb->exchange(QStringLiteral("DRS??"));  // opens the device
    for (auto _ : state) {
        rig.ctx.usb->exchange(QStringLiteral("DRS??"));
        benchmark::DoNotOptimize(rig.ctx.ch.RxCnt);
    }
    if (rig.ctx.ch.RxCnt != frameSize || !rig.fs.dialogs.shown.empty() || routed == 0)
        state.SkipWithError(("the exchange did not deliver the waveform frame: RxCnt " +
                             std::to_string(rig.ctx.ch.RxCnt) + ", messages " +
                             std::to_string(rig.fs.dialogs.shown.size()) + ", routed " + std::to_string(routed))
                                .c_str());
}

// A device that replays one answer frame, allocating nothing per report: what is
// measured is the program, not the device.
class CannedDevice : public HidDevice {
public:
    explicit CannedDevice(const QByteArray& frame) {
        for (qsizetype at = 0; at < frame.size(); at += 64) {
            std::array<std::uint8_t, 65> r{};
            const qsizetype n = std::min<qsizetype>(64, frame.size() - at);
            std::memcpy(r.data() + 1, frame.constData() + at, static_cast<size_t>(n));
            reports_.push_back(r);
        }
    }
    int inputReportLength() const override { return 65; }
    int outputReportLength() const override { return 65; }
    bool write(const std::uint8_t* data, size_t length) override {
        if (length < 2) return false;
        if (data[1] == 0x04) {
            if (next_ < reports_.size()) ready_ = true;
            ++requests;
        } else {
            for (size_t i = 1; i < length; ++i)
                if (data[i] == 0x03) {  // end of a command frame: the answer starts
                    next_ = 0;
                    ready_ = true;
                    break;
                }
        }
        return true;
    }
    int read(std::uint8_t* data, size_t capacity, int) override {
        if (!ready_ || next_ >= reports_.size()) return 0;
        ready_ = false;
        const size_t n = std::min<size_t>(capacity, 65);
        std::memcpy(data, reports_[next_++].data(), n);
        return static_cast<int>(n);
    }
    long long requests = 0;

private:
    std::vector<std::array<std::uint8_t, 65>> reports_;
    size_t next_ = 0;
    bool ready_ = false;
};

class CannedBus : public HidBus {
public:
    explicit CannedBus(const QByteArray& frame) : frame_(frame) {}
    std::vector<HidDeviceInfo> enumerate() override { return {{QStringLiteral("canned"), 0x10C4, 0xE001}}; }
    std::unique_ptr<HidDevice> open(const QString&) override {
        auto d = std::make_unique<CannedDevice>(frame_);
        device = d.get();
        return d;
    }
    CannedDevice* device = nullptr;

private:
    QByteArray frame_;
};

void cannedExchange(benchmark::State& state, bool draw) {
    CannedBus bus(waveformFrame());
    Rig rig(bus);
    int routed = 0;
    if (draw) {
        auto inner = rig.ctx.router->onWaveformFrame;
        rig.ctx.router->onWaveformFrame = [&routed, inner] {
            ++routed;
            inner();
        };
    } else {
        rig.ctx.router->onWaveformFrame = [&routed] { ++routed; };
    }
    runExchanges(state, rig, routed);
    if (bus.device)
        state.counters["requests/exchange"] =
            benchmark::Counter(static_cast<double>(bus.device->requests) / static_cast<double>(state.iterations() + 1));
}

void BM_UsbExchange_Canned(benchmark::State& state) { cannedExchange(state, true); }
void BM_UsbExchange_CannedNoDraw(benchmark::State& state) { cannedExchange(state, false); }

void BM_UsbExchange_Simulator(benchmark::State& state) {
    sim::InstrumentOptions options;
    options.manualClock = true;
    sim::SimHidBus bus(options);
    Rig rig(bus);
    int routed = 0;
    auto inner = rig.ctx.router->onWaveformFrame;
    rig.ctx.router->onWaveformFrame = [&routed, inner] {
        ++routed;
        inner();
    };
    runExchanges(state, rig, routed);
    bus.resetStats();
}

BENCHMARK(BM_UsbExchange_Canned)->Name("UsbExchange/Canned")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UsbExchange_CannedNoDraw)->Name("UsbExchange/CannedNoDraw")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UsbExchange_Simulator)->Name("UsbExchange/Simulator")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
