// Save and load of a 17 000-row log as ".txt" and as ".xls", and of a ".wfm"
// record: wall time per file, through the same button handlers the user presses.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "app/window_program.h"
#include "files/file_commands.h"
#include "files/spreadsheet.h"
#include "replies/label_tables.h"
#include "formats/wfm_file.h"
#include "support/fakes.h"

namespace {

using namespace rovozo;

constexpr int Rows = 17000;

struct Bench {
    test::FakeServices fakes;
    QTemporaryDir dir;
    std::unique_ptr<WindowProgram> ctx;

    Bench() {
        ctx = std::make_unique<WindowProgram>(fakes.services());
        ctx->labels->initList();
        ctx->link.ProgramFolder = dir.path();
        MainForm& f = ctx->form;
        f.panScon.setVisible(false);
        f.panTrd.setVisible(false);
        ctx->ch.RxUpdate = true;
        f.cmbDmod.setListIndex(0);
        ctx->ch.RxUpdate = false;
        f.txtFn[1].setText("bench");
    }
    void fillLog() {
        Grid& g = ctx->form.grdLog;
        g.setRows(Rows + 3);
        const char* h[] = {"  R/No", "Time", "Reading", "    Remarks"};
        for (int c = 0; c < 4; ++c) g.setTextMatrix(0, c, h[c]);
        for (int r = 1; r <= Rows; ++r) {
            g.setTextMatrix(r, 0, QString("%1").arg(r, 5, 10, QChar('0')));
            g.setTextMatrix(r, 1, QTime(0, 0).addSecs(r).toString("HH:mm:ss"));
            g.setTextMatrix(r, 2, QString(" %1mV").arg(r % 1000, 5, 10, QChar(' ')));
            g.setTextMatrix(r, 3, r % 2 ? "DCV" : "DCV or ACV");
        }
    }
    void format(int i) {
        ctx->ch.RxUpdate = true;
        ctx->form.optFmt[i].setValue(true);
        ctx->ch.RxUpdate = false;
    }
    void load(int index, const QString& file) {
        fakes.dialogs.files.push_back(file);
        ctx->files->cmdLoad_Click(index);
    }
};

void checkQuiet(benchmark::State& state, Bench& b, size_t expected) {
    if (b.fakes.dialogs.shown.size() != expected)
        state.SkipWithError(b.fakes.dialogs.shown.back().text.toUtf8().constData());
    b.fakes.dialogs.shown.clear();
}

void BM_SaveTxt17000(benchmark::State& state) {
    Bench b;
    b.fillLog();
    b.format(0);
    for (auto _ : state) {
        b.ctx->files->cmdSave_Click(1);
        checkQuiet(state, b, 1);  // "Complete Text file"
    }
    state.counters["bytes"] = static_cast<double>(QFile(b.dir.filePath("bench.txt")).size());
}
BENCHMARK(BM_SaveTxt17000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTxt17000(benchmark::State& state) {
    Bench b;
    b.fillLog();
    b.format(0);
    b.ctx->files->cmdSave_Click(1);
    b.fakes.dialogs.shown.clear();
    for (auto _ : state) {
        b.load(1, "bench.txt");
        checkQuiet(state, b, 0);
    }
    if (b.ctx->form.grdLog.textMatrix(Rows, 0) != QString::number(Rows)) state.SkipWithError("log not loaded");
}
BENCHMARK(BM_LoadTxt17000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveXls17000(benchmark::State& state) {
    Bench b;
    b.fillLog();
    b.format(1);
    const QString path = b.dir.filePath("bench.xls");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);  // the export never replaces a file
        state.ResumeTiming();
        b.ctx->files->cmdSave_Click(1);
        checkQuiet(state, b, 1);  // "Complete Excel file"
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}
BENCHMARK(BM_SaveXls17000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadXls17000(benchmark::State& state) {
    Bench b;
    b.fillLog();
    b.format(1);
    b.ctx->files->cmdSave_Click(1);
    b.fakes.dialogs.shown.clear();
    for (auto _ : state) {
        b.load(1, "bench.xls");
        checkQuiet(state, b, 0);
    }
    if (b.ctx->form.grdLog.textMatrix(Rows, 0) != QString("%1").arg(Rows, 5, 10, QChar('0')))
        state.SkipWithError("workbook not loaded");
}
BENCHMARK(BM_LoadXls17000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveWfm(benchmark::State& state) {
    wfm::Record r{};
    for (int i = 0; i < wfm::RecordSize; ++i) r[i] = static_cast<std::uint8_t>(i * 13);
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.wfm");
    for (auto _ : state) {
        if (!wfm::writeFile(path, r.data())) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveWfm)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LoadWfm(benchmark::State& state) {
    Bench b;
    wfm::Record r{};
    for (int i = 0; i < wfm::RecordSize; ++i) r[i] = static_cast<std::uint8_t>(i * 13);
    wfm::writeFile(b.dir.filePath("bench.wfm"), r.data());
    for (auto _ : state) {
        b.load(0, "bench.wfm");
        checkQuiet(state, b, 0);
    }
    if (!std::equal(r.begin(), r.end(), b.ctx->ch.RxBuf.begin())) state.SkipWithError("record not loaded");
}
BENCHMARK(BM_LoadWfm)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
