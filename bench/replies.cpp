// Cost of interpreting reply tokens: single tokens by key and the nine-token answer
// to a tab switch. Values alternate between two settings so that every token really
// changes the controls (and fires their handlers), as live replies do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include "app/window_program.h"
#include "replies/label_tables.h"
#include "replies/reply_interpreter.h"
#include "support/fakes.h"

namespace {

using namespace rovozo;

const QChar Etx(3);

struct Bench {
    Bench() {
        ctx.link.ModelId = QStringLiteral("R7710 ");
        ctx.link.ProgramFolder = folder.path();
        ctx.ch.RxUpdate = true;
        ctx.labels->initList();
    }
    QTemporaryDir folder;
    test::FakeServices fakes;
    WindowProgram ctx{fakes.services()};
};

void runAlternating(benchmark::State& state, const QStringList& a, const QStringList& b, bool meter = false) {
    Bench bench;
    if (meter) {
        bench.ctx.form.SSTab1.setTab(1);
        bench.ctx.form.cmbDmod.setListIndex(0);
    }
    size_t n = 0;
    for (auto _ : state) {
        const QStringList& tokens = (n++ & 1) ? b : a;
        for (const QString& t : tokens) bench.ctx.replies->dspSinf(t);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * a.size());
}

void BM_Token(benchmark::State& state, QString a, QString b, bool meter) { runAlternating(state, {a}, {b}, meter); }

BENCHMARK_CAPTURE(BM_Token, vda, QStringLiteral("vda:52"), QStringLiteral("vda:21"), false);
BENCHMARK_CAPTURE(BM_Token, hdv, QStringLiteral("hdv:05"), QStringLiteral("hdv:46"), false);
BENCHMARK_CAPTURE(BM_Token, tlv, QStringLiteral("tlv:80"), QStringLiteral("tlv:90"), false);
BENCHMARK_CAPTURE(BM_Token, trg, QStringLiteral("trg:00"), QStringLiteral("trg:25"), false);
BENCHMARK_CAPTURE(BM_Token, dfn_scope, QStringLiteral("dfn:00"), QStringLiteral("dfn:02"), false);
BENCHMARK_CAPTURE(BM_Token, dfn_logger, QStringLiteral("dfn:10"), QStringLiteral("dfn:20"), true);
BENCHMARK_CAPTURE(BM_Token, sts_logger, QStringLiteral("sts:50"), QStringLiteral("sts:10"), true);
BENCHMARK_CAPTURE(BM_Token, drm_meter, QStringLiteral("drm: 1.234 mVDC"), QStringLiteral("drm: 1.235 mVDC"), true);
BENCHMARK_CAPTURE(BM_Token, fail_table, QStringLiteral("vda:1D"), QStringLiteral("hdv:1F"), false);
BENCHMARK_CAPTURE(BM_Token, fail_convert, QStringLiteral("vda:ZZ"),
                  QStringLiteral("hdv:5"
                                 "\x03"),
                  false);
BENCHMARK_CAPTURE(BM_Token, fail_control, QStringLiteral("vpa:10"), QStringLiteral("vpa:70"), false);
BENCHMARK_CAPTURE(BM_Token, unknown, QStringLiteral("xyz:00"), QStringLiteral("XYZ:00"), false);

void BM_TrendPoint(benchmark::State& state) {
    Bench bench;
    bench.ctx.replies->dspSinf(QStringLiteral("dfn:50"));
    QStringList points;
    for (int i = 0; i < 119; ++i)  // point 119 would write the trend file
        points
            << QStringLiteral("drt:%1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(0x40 + i % 32, 2, 16, QLatin1Char('0'));
    size_t n = 0;
    for (auto _ : state) {
        bench.ctx.replies->dspSinf(points[n % points.size()]);
        if (++n % points.size() == 0) bench.ctx.form.picTrd.erase();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TrendPoint);

void BM_LogRow(benchmark::State& state) {
    Bench bench;
    bench.ctx.replies->dspSinf(QStringLiteral("dfn:10"));
    const QString row = QStringLiteral("drt:0001112:00:01 1.234mV");
    for (auto _ : state) {
        // Rows 1..200: includes growing and scrolling the grid.
        if (bench.ctx.log.LogRow > 200) bench.ctx.log.LogRow = 1;
        bench.ctx.replies->dspSinf(row);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LogRow);

// The answer to a tab switch: nine tokens, the last closed by ETX.
QStringList frame(const QString& content) { return (content + Etx).split(QLatin1Char(',')); }

void BM_TabSwitchFrame(benchmark::State& state) {
    runAlternating(state, frame(QStringLiteral("vda:52,vdb:41,vpa:29,vpb:51,hdv:05,hpo:05,trg:00,dfn:00,sts:00")),
                   frame(QStringLiteral("vda:71,vdb:63,vpa:31,vpb:45,hdv:46,hpo:10,trg:25,dfn:02,sts:03")));
}
BENCHMARK(BM_TabSwitchFrame);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
