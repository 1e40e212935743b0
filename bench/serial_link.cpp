// Serial link throughput and CPU cost.
//
// BM_PacedWaveformExchanges: 100 "DRS??" exchanges back to back against rovozo-sim
// pacing its answers at 9600 baud over a pty (QSerialPort, Qt event wait, real answer
// timer). Counters:
//   link_ratio     exchanges/s over the link limit (960 bytes/s / answer bytes);
//                  the simulator paces only its answers, so only they count
//   wire_ratio     the same with the command frame's bytes counted as well
//   cpu_us_per_exchange, cpu_share   the program's own CPU time (getrusage) per
//                  exchange and as a share of one core over the run (mostly waiting);
//                  cpu_user_share is the part spent outside the kernel
// BM_AssembleWaveformFrame: the program's cost of one exchange without a wire: a
// 290-byte answer in 16-byte reads from a fake port, routed to a no-op handler.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/serial_link.h"
#include "platform/qt_event_wait.h"
#include "platform/qt_serial_port.h"
#include "platform/timer_binding.h"
#include "support/fake_serial.h"
#include "support/fakes.h"
#include "support/sim_process.h"

namespace {

using namespace rovozo;
using namespace rovozo::test;

struct CpuTime {
    double user = 0, system = 0;
};

CpuTime cpuNow() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {sec(u.ru_utime), sec(u.ru_stime)};
}

void BM_PacedWaveformExchanges(benchmark::State& state) {
    SimProcess sim;
    if (!sim.start({"--pace", "--baud", "9600"})) {
        state.SkipWithError("rovozo-sim not found (set ROVOZO_SIM_BIN)");
        return;
    }
    FakeServices fs;
    QtSerialPort port;
    QtEventWait wait;
    Services services = fs.services(&port);
    services.wait = &wait;
    WindowProgram ctx(services);
    TimerBinding timer(ctx.form.tmrCom);
    for (int p = 1; p <= 4; ++p) ctx.link.PortDevices[p] = QStringLiteral("/nonexistent/rovozo-port%1").arg(p);
    ctx.link.PortDevices[1] = sim.path();
    ctx.link.ComPort = "1";
    ctx.link.BaudRate = "9600";
    ctx.link.ComWait = SerialLink::comWaitFor("9600");
    ctx.router->onWaveformFrame = [] {};
    ctx.serial->com_open();
    if (ctx.ch.ComTimeout) {
        state.SkipWithError("cannot open the simulator's pty");
        return;
    }

    constexpr int Exchanges = 100;
    const int commandBytes = 7;  // STX "DRS??" ETX
    long long answerBytes = 0, done = 0, failed = 0;
    double wall = 0, user = 0, system = 0;
    for (auto _ : state) {
        const CpuTime cpu0 = cpuNow();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Exchanges; ++i) {
            ctx.serial->trans_rs2("DRS??");
            if (ctx.ch.ComTimeout) {
                ++failed;
                ctx.serial->com_open();
                continue;
            }
            answerBytes += ctx.ch.RxCnt;
            ++done;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const CpuTime cpu1 = cpuNow();
        user += cpu1.user - cpu0.user;
        system += cpu1.system - cpu0.system;
    }
    if (done == 0) {
        state.SkipWithError("no exchange succeeded");
        return;
    }
    const double perAnswer = double(answerBytes) / double(done);
    const double rate = double(done) / wall;
    state.counters["exchanges_per_s"] = rate;
    state.counters["answer_bytes"] = perAnswer;
    state.counters["link_ratio"] = rate / (960.0 / perAnswer);
    state.counters["wire_ratio"] = rate / (960.0 / (perAnswer + commandBytes));
    state.counters["cpu_us_per_exchange"] = (user + system) / double(done) * 1e6;
    state.counters["cpu_share"] = (user + system) / wall;
    state.counters["cpu_user_share"] = user / wall;
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_PacedWaveformExchanges)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AssembleWaveformFrame(benchmark::State& state) {
    SerialRig rig;
    rig.ctx.serial->com_open();
    rig.ctx.router->onWaveformFrame = [] {};
    QByteArray answer = framed("drs" + QByteArray(285, 'A'));
    std::vector<QByteArray> chunks;
    for (qsizetype i = 0; i < answer.size(); i += 16) chunks.push_back(answer.mid(i, 16));
    rig.replies["DRS??"] = chunks;
    for (auto _ : state) {
        rig.ctx.serial->trans_rs2("DRS??");
        if (rig.ctx.ch.ComTimeout) state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(rig.ctx.ch.RxCnt);
        rig.port.writes.clear();
    }
}
BENCHMARK(BM_AssembleWaveformFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("ROVOZO_SIM_BIN")) {
        const QString guess = QDir(QCoreApplication::applicationDirPath()).filePath("../sim/rovozo-sim");
        if (QFileInfo(guess).isExecutable())
            qputenv("ROVOZO_SIM_BIN", QFileInfo(guess).absoluteFilePath().toLocal8Bit());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
