// Paint of the scope screen by the view: the graticule and two traces of 124 segments
// each (one waveform record), into an offscreen image, per paint.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/controls.h"
#include "ui/grid_table_model.h"
#include "ui/picture_widget.h"

#include <QHeaderView>
#include <QTableView>

namespace {

using rovozo::PictureSurface;
using rovozo::rgb;

void addGraticule(PictureSurface& s) {
    const auto yellow = rgb(255, 255, 0), pale = rgb(255, 255, 128);
    s.addFixedLine(480, 330, 4230, 330, yellow);
    s.addFixedLine(480, 3030, 4230, 3030, yellow);
    s.addFixedLine(480, 330, 480, 3030, pale);
    s.addFixedLine(4230, 330, 4230, 3030, pale);
    for (int y : {480, 1080, 1680, 2280, 2880}) s.addFixedLine(480, y, 4230, y, yellow, PictureSurface::Style::Dot);
    for (int x : {1230, 1980, 2730, 3480}) s.addFixedLine(x, 330, x, 3030, pale, PictureSurface::Style::Dot);
}

void drawRecord(PictureSurface& s, int phase) {
    s.erase();
    auto sample = [](int k, double amp, double offset, int phase) {
        return static_cast<int>(offset + amp * std::sin((k + phase) * 0.2));
    };
    for (int k = 1; k <= 124; ++k) {
        s.line(510 + 30 * (k - 1), 30 * sample(k - 1, 20, 41, phase) - 170, 510 + 30 * k,
               30 * sample(k, 20, 41, phase) - 170, rovozo::colors::Red);
        s.line(510 + 30 * (k - 1), 30 * sample(k - 1, 12, 81, phase) - 170, 510 + 30 * k,
               30 * sample(k, 12, 81, phase) - 170, rovozo::colors::Green);
    }
}

void paintScope(benchmark::State& state, double dpi) {
    PictureSurface s;
    s.setGeometry(0, 0, 4695, 3375);
    addGraticule(s);
    drawRecord(s, 0);
    const rovozo::ui::TwipScale scale{dpi, dpi};
    QImage img(scale.x(4695), scale.y(3375), QImage::Format_RGB32);
    const QPalette palette;
    for (auto _ : state) {
        QPainter p(&img);
        rovozo::ui::paintSurface(p, s, scale, palette);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["segments"] = static_cast<double>(s.lines().size());
    state.counters["fixed"] = static_cast<double>(s.fixedLines().size());
}

void BM_PaintScope96dpi(benchmark::State& state) { paintScope(state, 96); }
void BM_PaintScope192dpi(benchmark::State& state) { paintScope(state, 192); }
BENCHMARK(BM_PaintScope96dpi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScope192dpi)->Unit(benchmark::kMicrosecond);

// A record arriving: erase, 248 segments drawn into the display list, one paint.
void BM_RecordAndPaint(benchmark::State& state) {
    PictureSurface s;
    s.setGeometry(0, 0, 4695, 3375);
    addGraticule(s);
    const rovozo::ui::TwipScale scale{96, 96};
    QImage img(scale.x(4695), scale.y(3375), QImage::Format_RGB32);
    const QPalette palette;
    int phase = 0;
    for (auto _ : state) {
        drawRecord(s, ++phase);
        QPainter p(&img);
        rovozo::ui::paintSurface(p, s, scale, palette);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_RecordAndPaint)->Unit(benchmark::kMicrosecond);

// A full logger recall into the grid with its table view attached: 17 000 rows
// appended one at a time, three cells each.
void BM_GridRecall17000(benchmark::State& state) {
    for (auto _ : state) {
        rovozo::Grid grid;
        grid.setCols(4);
        grid.setRows(13);
        rovozo::ui::GridTableModel model(grid);
        QTableView view;
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setModel(&model);
        view.resize(320, 200);
        view.show();
        for (int r = 1; r <= 17000; ++r) {
            if (r >= grid.rows()) grid.setRows(r + 1);
            grid.setTextMatrix(r, 0, QString::number(r));
            grid.setTextMatrix(r, 1, QStringLiteral("09:27:05"));
            grid.setTextMatrix(r, 2, QStringLiteral("1.234V"));
        }
        grid.setTopRow(17000);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_GridRecall17000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
