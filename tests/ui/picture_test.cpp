// The picture widget paints the display list at twip positions scaled by logical DPI.
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "app/window_program.h"
#include "form/main_form.h"
#include "support/fakes.h"
#include "ui/main_window.h"
#include "ui/picture_widget.h"

namespace rovozo::ui {
namespace {

QImage render(const PictureSurface& s, double dpi) {
    const TwipScale sc{dpi, dpi};
    QImage img(sc.x(s.width()), sc.y(s.height()), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    paintSurface(p, s, sc, QPalette());
    return img;
}

// The program's window on fake services, shown.
struct ShownWindow {
    test::FakeServices fakes;
    WindowProgram ctx{fakes.services()};
    MainWindow window{ctx};
    ShownWindow() { window.show(); }
    // Waits until the window is on the screen (its backing store is painted from then on).
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
    PictureWidget* scope() const { return window.pictureOf(ctx.form.picScope); }
};

// The shown window's scope screen: its model and its widget.
class WindowScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(shown.exposed());
        ASSERT_NE(w, nullptr);
    }
    ShownWindow shown;
    MainWindow& window = shown.window;
    PictureSurface& scr = shown.ctx.form.picScope;
    PictureWidget* w = shown.scope();
};

struct PaintCase {
    const char* name;
    double dpi;
};

class PaintTest : public ::testing::TestWithParam<PaintCase> {
protected:
    void SetUp() override {
        s.setGeometry(0, 0, 4695, 3375);
        s.addFixedLine(480, 330, 4230, 330, rgb(255, 255, 0));                                // solid edge
        s.addFixedLine(480, 1080, 4230, 1080, rgb(255, 255, 0), PictureSurface::Style::Dot);  // dotted division
        s.line(510, 1000, 4230, 1000, colors::Red);                                           // flat trace
        s.line(510, 2000, 4230, 2900, colors::Green);                                         // slanted trace
    }
    PictureSurface s;
};

TEST_P(PaintTest, LinesLandOnTheirPixels) {
    const double dpi = GetParam().dpi;
    const TwipScale sc{dpi, dpi};
    const QImage img = render(s, dpi);
    // Background everywhere the list draws nothing.
    EXPECT_EQ(img.pixelColor(sc.x(300), sc.y(200)), QColor(Qt::black));
    // The solid edge is one crisp row of yellow.
    const int y = sc.y(330);
    EXPECT_EQ(img.pixelColor(sc.x(1000), y), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(sc.x(1000), y + 1), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(sc.x(1000), y - 1), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(sc.x(2000), sc.y(1000)), QColor(Qt::red));
    // The dotted line has gaps.
    int lit = 0, dark = 0;
    for (int x = sc.x(500); x < sc.x(4200); ++x) (img.pixelColor(x, sc.y(1080)) == QColor(255, 255, 0) ? lit : dark)++;
    EXPECT_GT(lit, 10);
    EXPECT_GT(dark, 10);
    // The slanted trace passes through its midpoint.
    const int mx = sc.x((510 + 4230) / 2), my = sc.y((2000 + 2900) / 2);
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy) best = std::max(best, img.pixelColor(mx, my + dy).green());
    EXPECT_GT(best, 100);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PaintTest, ::testing::Values(PaintCase{"Standard", 96}, PaintCase{"Double", 192}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaintTest, EraseLeavesTheFixedLayer) {
    PictureSurface s;
    s.setGeometry(0, 0, 1500, 1500);
    s.addFixedLine(0, 750, 1500, 750, colors::White);
    s.line(750, 0, 750, 1500, colors::Red);
    s.erase();
    const QImage img = render(s, 96);
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(50, 20), QColor(Qt::black));
}

TEST(PictureInWindowTest, ScopeScreenShowsWhatWasDrawn) {
    test::FakeServices fakes;
    WindowProgram ctx(fakes.services());
    MainWindow window(ctx);
    window.show();
    auto& scr = ctx.form.picScope;
    scr.erase();
    scr.line(600, 1500, 4000, 1500, colors::Red);
    PictureWidget* w = window.pictureOf(scr);
    ASSERT_NE(w, nullptr);
    window.pollPictures();  // picks up the new revision
    const TwipScale sc = window.scale();
    const QImage img = w->grab().toImage();
    // The grab is in device pixels; on a scaled screen each logical pixel covers several.
    const double dpr = img.devicePixelRatio();
    EXPECT_EQ(img.pixelColor(qRound(sc.x(2000) * dpr), qRound(sc.y(1500) * dpr)), QColor(Qt::red));
    // The readouts are labels over the screen, not pixels of it.
    EXPECT_EQ(window.widgetOf(ctx.form.lblSinf[0])->parentWidget(), w);
}

// The fixed layer is kept drawn between paints; a change of it, and every new record
// over it, still show.
TEST(PictureInWindowTest, KeptFixedLayerFollowsItsChanges) {
    test::FakeServices fakes;
    WindowProgram ctx(fakes.services());
    MainWindow window(ctx);
    window.show();
    auto& scr = ctx.form.picScope;
    PictureWidget* w = window.pictureOf(scr);
    ASSERT_NE(w, nullptr);
    const TwipScale sc = window.scale();
    // The colours of the device pixels of the logical pixel at (x, y) twips: at a
    // fractional scale a one-pixel line covers only some of them.
    auto at = [&](int x, int y) {
        const QImage img = w->grab().toImage();
        const double dpr = img.devicePixelRatio();
        std::set<QRgb> colours;
        const int px = qRound(sc.x(x) * dpr), top = int(std::floor(sc.y(y) * dpr));
        for (int dy = top; dy < int(std::ceil((sc.y(y) + 1) * dpr)); ++dy) colours.insert(img.pixel(px, dy));
        return colours;
    };
    const auto shows = [](const std::set<QRgb>& colours, Qt::GlobalColor c) {
        return colours.count(QColor(c).rgb()) == 1;
    };
    scr.erase();
    scr.line(600, 1500, 4000, 1500, colors::Red);
    scr.refresh();
    EXPECT_TRUE(shows(at(2000, 1500), Qt::red));
    scr.addFixedLine(600, 2500, 4000, 2500, colors::White);
    scr.refresh();
    EXPECT_TRUE(shows(at(2000, 2500), Qt::white));
    scr.erase();
    scr.line(600, 2000, 4000, 2000, colors::Green);
    scr.refresh();
    EXPECT_EQ(at(2000, 1500), std::set<QRgb>{QColor(Qt::black).rgb()});
    EXPECT_TRUE(shows(at(2000, 2000), Qt::green));
    EXPECT_TRUE(shows(at(2000, 2500), Qt::white));
}

// Records that come faster than the screen refreshes are all taken by the model, and
// the window paints at most once per refresh, the latest record last.
TEST_F(WindowScopeTest, RecordsFasterThanTheScreenCostNoExtraPaints) {
    QTest::qWait(2 * window.frameIntervalMs());
    const auto before = w->paints();
    QElapsedTimer clock;
    clock.start();
    int records = 0;
    while (clock.elapsed() < 300) {
        scr.erase();
        const int y = 600 + 40 * (records % 50);
        scr.line(600, y, 4000, y + 300, colors::Red);
        scr.refresh();
        ++records;
        QCoreApplication::processEvents();
    }
    const auto paints = w->paints() - before;
    const auto refreshes = clock.elapsed() / window.frameIntervalMs() + 1;
    EXPECT_GT(records, 4 * refreshes) << "the loop was too slow to show anything";
    EXPECT_GE(paints, 1u);
    EXPECT_LE(paints, static_cast<std::uint64_t>(refreshes));
    // The last record is painted at the next refresh (if the loop's last turn did not
    // paint it already), and nothing after it.
    const auto settled = w->paints();
    const bool alreadyShown = w->showsLatest();
    QTest::qWait(3 * window.frameIntervalMs());
    EXPECT_TRUE(w->showsLatest());
    EXPECT_EQ(w->paints(), settled + (alreadyShown ? 0 : 1));
}

// A refresh that falls between two records is painted with the next record, in the
// turn of the event loop that brings it, when that comes within half a refresh: records
// faster than the screen then wake the program once each. Without a record the timer
// paints it by then.
TEST_F(WindowScopeTest, ARefreshBetweenRecordsWaitsForTheNext) {
    const int interval = window.frameIntervalMs();
    int n = 0;
    const auto record = [&] {
        scr.erase();
        const int y = 600 + 40 * (n++ % 50);
        scr.line(600, y, 4000, y + 300, colors::Red);
        scr.refresh();
        QCoreApplication::processEvents();  // the turn that brought the record
    };
    QTest::qWait(3 * interval);
    const auto p0 = w->paints();
    QElapsedTimer sinceFrame;
    record();  // after a quiet spell: shown at once
    sinceFrame.start();
    EXPECT_EQ(w->paints(), p0 + 1);
    EXPECT_TRUE(w->showsLatest());
    record();  // before the next refresh: waits
    EXPECT_EQ(w->paints(), p0 + 1);
    QTest::qWait(interval * 13 / 10);
    if (sinceFrame.elapsed() >= interval * 145 / 100) GTEST_SKIP() << "the event loop was too slow to tell";
    EXPECT_EQ(w->paints(), p0 + 1) << "a timer painted the refresh while a record could still come";
    record();  // due: painted with this record
    EXPECT_EQ(w->paints(), p0 + 2);
    EXPECT_TRUE(w->showsLatest());
    record();
    EXPECT_FALSE(w->showsLatest());
    QTest::qWait(3 * interval);  // no record comes: the timer paints the latest
    EXPECT_EQ(w->paints(), p0 + 3);
    EXPECT_TRUE(w->showsLatest());
}

// A record brings new lines and a new meter reading, whose readout lies over the
// screen's top strip, clear of the lines: the two are painted in one pass, the screen
// once per refresh, and the readout shows the new reading.
TEST_F(WindowScopeTest, AReadoutOverTheScreenIsPaintedInTheSamePass) {
    Label& dmm = shown.ctx.form.lblDmm;
    dmm.setVisible(true);
    QWidget* readout = window.widgetOf(dmm);
    ASSERT_NE(readout, nullptr);
    const int interval = window.frameIntervalMs();
    QTest::qWait(3 * interval);
    for (int n = 0; n < 4; ++n) {
        const auto p0 = w->paints();
        scr.erase();
        scr.line(600, 2000 + 100 * n, 4000, 2600, colors::Red);
        dmm.setCaption(QStringLiteral("%1.000VDC").arg(n + 1));
        scr.refresh();
        QTest::qWait(3 * interval);
        EXPECT_EQ(w->paints(), p0 + 1) << "record " << n;
        EXPECT_TRUE(w->showsLatest());
        EXPECT_EQ(static_cast<QLabel*>(readout)->text(), dmm.caption());
    }
}

// A readout over a panel paints the panel's picture under its text: with no text it
// shows exactly what the window shows there without it.
TEST(WindowPaintTest, OpaqueReadoutShowsWhatLiesBeneath) {
    test::FakeServices fakes;
    WindowProgram ctx(fakes.services());
    MainWindow window(ctx);
    window.show();
    for (Label* m : {&ctx.form.lblMeas[0], &ctx.form.lblStm}) {
        auto* l = qobject_cast<QLabel*>(window.widgetOf(*m));
        ASSERT_NE(l, nullptr) << m->name.toStdString();
        EXPECT_TRUE(l->testAttribute(Qt::WA_OpaquePaintEvent));
        const QRect place(l->mapTo(&window, QPoint()), l->size());
        m->setCaption(QString());
        m->setVisible(true);
        l->parentWidget()->show();
        const QImage shown = window.grab(place).toImage();
        m->setVisible(false);
        const QImage hidden = window.grab(place).toImage();
        EXPECT_EQ(shown, hidden) << m->name.toStdString();
    }
}

// Traces come as segments of two colours taken in turn; each colour's run of joined
// segments is one chain, a break or a dotted line is not.
struct ChainCase {
    const char* name;
    std::vector<PictureSurface::Line> lines;
    std::vector<std::size_t> counts;  // lines per chain, in the order the chains start
};

class ChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainTest, JoinedSegmentsOfAColourFormOneChain) {
    const ChainCase& c = GetParam();
    const TwipScale sc{96, 96};
    const auto chains = chainLines(c.lines, sc);
    std::vector<std::size_t> counts;
    for (const auto& ch : chains) {
        counts.push_back(ch.count);
        EXPECT_EQ(ch.pixels.size(), ch.count + 1);
        // The pixels of the scale the line's ends fall on.
        const auto& first = c.lines[ch.first];
        EXPECT_EQ(ch.pixels.front(), QPoint(sc.x(first.x1), sc.y(first.y1)));
    }
    EXPECT_EQ(counts, c.counts);
}

using Line = PictureSurface::Line;
constexpr auto Solid = PictureSurface::Style::Solid;
constexpr auto Dot = PictureSurface::Style::Dot;
INSTANTIATE_TEST_SUITE_P(
    Lines, ChainTest,
    ::testing::Values(ChainCase{"TwoInterleavedTraces",
                                {{0, 0, 30, 150, colors::Red, Solid},
                                 {0, 900, 30, 930, colors::Green, Solid},
                                 {30, 150, 60, 0, colors::Red, Solid},
                                 {30, 930, 60, 900, colors::Green, Solid},
                                 {60, 0, 90, 150, colors::Red, Solid}},
                                {3, 2}},
                      ChainCase{"BrokenTrace",
                                {{0, 0, 30, 150, colors::Red, Solid},
                                 {30, 150, 60, 0, colors::Red, Solid},
                                 {90, 0, 120, 150, colors::Red, Solid},
                                 {120, 150, 150, 0, colors::Red, Solid}},
                                {2, 2}},
                      ChainCase{"SameEndsButAnotherColour",
                                {{0, 0, 30, 150, colors::Red, Solid}, {30, 150, 60, 0, colors::Green, Solid}},
                                {1, 1}},
                      ChainCase{"DottedLinesStandAlone",
                                {{0, 0, 300, 0, colors::White, Dot}, {300, 0, 600, 0, colors::White, Dot}},
                                {1, 1}},
                      ChainCase{"NoLines", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A red trace of ten segments across a 1500-twip surface.
void drawZigzag(PictureSurface& s) {
    s.setGeometry(0, 0, 1500, 1500);
    for (int k = 0; k < 10; ++k)
        s.line(150 + 90 * k, 300 + 60 * (k % 3), 240 + 90 * k, 300 + 60 * ((k + 1) % 3), colors::Red);
}

// A painter moved by whole pixels draws the traces moved with it, as QPainter would.
TEST(ChainDrawingTest, APainterMovedByWholePixelsMovesTheTraces) {
    PictureSurface s;
    drawZigzag(s);
    const TwipScale sc{96, 96};
    const auto draw = [&](QPoint by) {
        QImage img(120, 100, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.translate(by);
        paintDrawnLayer(p, s, sc, QPalette());
        return img;
    };
    const QPoint by(7, 11);
    const QImage still = draw({}), moved = draw(by);
    int lit = 0;
    for (int y = 0; y < still.height(); ++y)
        for (int x = 0; x < still.width(); ++x) lit += still.pixel(x, y) != QColor(Qt::black).rgb();
    ASSERT_GT(lit, 20) << "nothing drawn";
    EXPECT_EQ(moved.copy(QRect(by, QSize(100, 80))), still.copy(0, 0, 100, 80));
}

// Where the traces cannot be written straight into the pixels, QPainter draws them:
// over translucent pixels that are not premultiplied (blending them as premultiplied
// would get their colours wrong) and under a painter that scales. The result is what
// QPainter's own polyline through the same pixel centres gives.
TEST(ChainDrawingTest, ElsewhereQPainterDrawsTheTraces) {
    PictureSurface s;
    drawZigzag(s);
    const TwipScale sc{96, 96};
    struct Case {
        const char* name;
        QImage::Format format;
        double scale;
    };
    for (const Case& c : {Case{"translucent, not premultiplied", QImage::Format_ARGB32, 1.0},
                          Case{"scaled", QImage::Format_RGB32, 1.5}}) {
        const auto canvas = [&] {
            QImage img(120, 100, c.format);
            img.fill(QColor(20, 40, 200, 90));
            return img;
        };
        QImage got = canvas(), want = canvas();
        {
            QPainter p(&got);
            p.scale(c.scale, c.scale);
            paintDrawnLayer(p, s, sc, QPalette());
        }
        {
            QPainter p(&want);
            p.scale(c.scale, c.scale);
            p.setClipRect(p.window());
            QPen pen{QColor(Qt::red)};
            pen.setCosmetic(true);
            pen.setWidth(1);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const TraceChain& ch : chainLines(s.lines(), sc)) {
                QPolygonF centres;
                for (const QPoint& px : ch.pixels) centres << QPointF(px) + QPointF(0.5, 0.5);
                p.drawPolyline(centres);
            }
        }
        EXPECT_NE(got, canvas()) << c.name << ": nothing drawn";
        EXPECT_EQ(got, want) << c.name;
    }
}

// The screen is painted record by record where the lines were and are: after records
// of every shape, and a change of the fixed layer between them, what it shows is exactly
// what a first paint of the same display list shows.
TEST_F(WindowScopeTest, ScreenPaintedRecordByRecordIsWhatAFirstPaintShows) {
    // The screen alone: the labels over it do not paint.
    for (QWidget* label : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) label->hide();
    const auto record = [&](int amplitude, int offset, bool flat) {
        scr.erase();
        for (int k = 1; k <= 124; ++k) {
            const auto y = [&](int i) { return flat ? offset : offset + int(amplitude * std::sin(i * 0.3)); };
            scr.line(510 + 30 * (k - 1), y(k - 1), 510 + 30 * k, y(k), colors::Red);
            scr.line(510 + 30 * (k - 1), 2 * offset - y(k - 1), 510 + 30 * k, 2 * offset - y(k), colors::Green);
        }
        scr.refresh();
        QTest::qWait(2 * window.frameIntervalMs());
    };
    // What the screen shows (the window's pixels as they were painted; a window larger
    // than the screen shows only its part on it), and what a first paint of the same
    // display list shows there.
    const auto onScreen = [&] {
        const QPoint o = w->mapTo(&window, QPoint());
        return window.screen()
            ->grabWindow(window.winId(), o.x(), o.y(), w->width(), w->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto fresh = [&] {
        PictureWidget first(scr, nullptr);
        first.resize(w->size());
        const qreal dpr = w->devicePixelRatioF();  // as many pixels as the screen has
        QImage img(first.size() * dpr, QImage::Format_RGB32);
        img.setDevicePixelRatio(dpr);
        first.render(&img, QPoint(), QRegion(), {});
        return img;
    };
    const auto same = [&] {
        const QImage shown = onScreen();
        return shown == fresh().copy(0, 0, shown.width(), shown.height());
    };
    record(1200, 1700, false);  // the whole screen
    EXPECT_TRUE(same());
    record(200, 600, false);  // a narrow band at the top: the old traces must go
    EXPECT_TRUE(same());
    scr.addFixedLine(600, 2500, 4000, 2500, colors::White);
    record(0, 3000, true);  // flat lines over the new fixed line's neighbourhood
    EXPECT_TRUE(same());
    record(900, 1500, false);
    EXPECT_TRUE(same());
    scr.line(700, 400, 700, 3000, colors::White);  // a lone line after the traces
    scr.refresh();
    QTest::qWait(2 * window.frameIntervalMs());
    EXPECT_TRUE(same());
}

// Readouts keep each look they painted and copy it the next time: the copy is what
// painting the text afresh shows, and a look changes with its text and its colour.
TEST(WindowPaintTest, KeptReadoutLooksAreWhatPaintingAfreshShows) {
    ShownWindow kept;
    ASSERT_TRUE(kept.exposed());
    MainWindow& window = kept.window;
    test::FakeServices otherFakes;
    WindowProgram fresh(otherFakes.services());
    const auto look = [](MainWindow& win, Label& m) {
        QWidget* l = win.widgetOf(m);
        return win.grab(QRect(l->mapTo(&win, QPoint()), l->size())).toImage();
    };
    // One over the scope screen, one over a panel.
    const auto pick = [](MainForm& form, int which) -> Label& { return which == 0 ? form.lblDmm : form.lblMeas[0]; };
    for (int which : {0, 1}) {
        Label& m = pick(kept.ctx.form, which);
        const QString name = m.name;
        m.setVisible(true);
        window.widgetOf(m)->parentWidget()->show();
        const auto show = [&](const QString& text, Color fore) {
            m.setCaption(text);
            m.setForeColor(fore);
            QTest::qWait(2 * window.frameIntervalMs());
            return look(window, m);
        };
        const Color design = m.foreColor();
        const QImage a = show(QStringLiteral(" 1.234VDC "), design);
        const QImage b = show(QStringLiteral(" 5.678VDC "), design);
        const QImage again = show(QStringLiteral(" 1.234VDC "), design);
        const QImage blue = show(QStringLiteral(" 1.234VDC "), rgb(0, 0, 255));
        EXPECT_NE(a, b) << name.toStdString();

        EXPECT_EQ(a, again) << name.toStdString();
        EXPECT_NE(a, blue) << name.toStdString();

        // The same looks painted by a window that has kept none.
        Label& f = pick(fresh.form, which);
        f.setVisible(true);
        f.setCaption(QStringLiteral(" 1.234VDC "));
        f.setForeColor(design);
        MainWindow unshown(fresh);
        unshown.widgetOf(f)->parentWidget()->show();
        EXPECT_EQ(look(unshown, f), again) << name.toStdString();
        f.setForeColor(rgb(0, 0, 255));
        EXPECT_EQ(look(unshown, f), blue) << name.toStdString();
    }
}

// A lamp changes colour without asking for a paint of its own: the window's next
// refresh shows it as it is by then, also when nothing else changed.
TEST(WindowPaintTest, ALampShowsItsColourAtTheNextRefresh) {
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed());
    WindowProgram& ctx = shown.ctx;
    MainWindow& window = shown.window;
    Lamp& m = ctx.form.Txled[1];
    QWidget* lamp = window.widgetOf(m);
    ASSERT_NE(lamp, nullptr);
    // What the screen shows at the lamp's centre (the window's pixels as last painted).
    const auto onScreen = [&] {
        const QPoint c = lamp->mapTo(&window, QPoint(lamp->height() / 2, lamp->height() / 2));
        const QImage img = window.screen()->grabWindow(window.winId(), c.x(), c.y(), 1, 1).toImage();
        return img.pixelColor(0, 0);
    };
    // The whole lamp as the screen shows it.
    const auto look = [&] {
        const QPoint o = lamp->mapTo(&window, QPoint());
        return window.screen()->grabWindow(window.winId(), o.x(), o.y(), lamp->width(), lamp->height()).toImage();
    };
    QTest::qWait(3 * window.frameIntervalMs());
    ASSERT_EQ(onScreen(), QColor(Qt::white));
    const QImage unlit = look();
    m.setFillColor(colors::Green);
    QTest::qWait(3 * window.frameIntervalMs());
    EXPECT_EQ(onScreen(), QColor(Qt::green));
    const QImage lit = look();
    // Lit and put out again before the refresh: it shows white, as it is.
    m.setFillColor(colors::Red);
    m.setFillColor(colors::White);
    QTest::qWait(3 * window.frameIntervalMs());
    EXPECT_EQ(onScreen(), QColor(Qt::white));
    // A look the lamp kept is what it painted the first time.
    EXPECT_EQ(look(), unlit);
    m.setFillColor(colors::Green);
    QTest::qWait(3 * window.frameIntervalMs());
    EXPECT_EQ(look(), lit);
    // A new caption is a new look, also in the same font (the same letters fit alike).
    const auto withCaption = [&](const char* caption) {
        m.caption = QString::fromLatin1(caption);
        m.setFillColor(colors::Green);
        QTest::qWait(3 * window.frameIntervalMs());
        m.setFillColor(colors::White);
        QTest::qWait(3 * window.frameIntervalMs());
        return look();
    };
    const QImage in = withCaption("IN");
    const QFont inFont = lamp->font();
    EXPECT_NE(withCaption("NI"), in);
    EXPECT_EQ(lamp->font(), inFont);
}

// A readout changing with every record does the widget's work at most once per
// refresh: a change after a quiet spell shows at once, the text changes that follow
// within a refresh wait for it, and the refresh shows the latest.
TEST(WindowPaintTest, ReadoutsTakeTheLatestValueAtEachRefresh) {
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed());
    WindowProgram& ctx = shown.ctx;
    MainWindow& window = shown.window;
    Label& m = ctx.form.lblDmm;
    auto* l = qobject_cast<QLabel*>(window.widgetOf(m));
    ASSERT_NE(l, nullptr);
    QTest::qWait(3 * window.frameIntervalMs());
    m.setCaption(QStringLiteral(" 1.000VDC "));
    EXPECT_EQ(l->text(), QStringLiteral(" 1.000VDC "));  // at once
    QStringList seen;
    for (int k = 1; k <= 200; ++k) {
        m.setCaption(QStringLiteral(" %1VDC ").arg(1 + k / 1000.0, 0, 'f', 3));
        if (seen.isEmpty() || seen.back() != l->text()) seen << l->text();
    }
    // Without a return to the event loop no refresh came: the widget still shows the
    // first value; its accessible name too.
    EXPECT_EQ(seen, QStringList{QStringLiteral(" 1.000VDC ")});
    EXPECT_EQ(l->accessibleName().trimmed(), QStringLiteral("1.000VDC"));
    QTest::qWait(2 * window.frameIntervalMs());
    EXPECT_EQ(l->text(), QStringLiteral(" 1.200VDC "));
    EXPECT_EQ(l->accessibleName().trimmed(), QStringLiteral("1.200VDC"));
    // Hiding (as moving) is done at once, also within a refresh of a change.
    m.setCaption(QStringLiteral(" 2.000VDC "));
    m.setVisible(false);
    EXPECT_TRUE(l->isHidden());
}

}  // namespace
}  // namespace rovozo::ui
