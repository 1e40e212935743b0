// The picture widget paints the display list at twip positions scaled by logical DPI.
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "app/window_program.h"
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
    auto at = [&](int x, int y) {
        const QImage img = w->grab().toImage();
        const double dpr = img.devicePixelRatio();
        return img.pixelColor(qRound(sc.x(x) * dpr), qRound(sc.y(y) * dpr));
    };
    scr.erase();
    scr.line(600, 1500, 4000, 1500, colors::Red);
    scr.refresh();
    EXPECT_EQ(at(2000, 1500), QColor(Qt::red));
    scr.addFixedLine(600, 2500, 4000, 2500, colors::White);
    scr.refresh();
    EXPECT_EQ(at(2000, 2500), QColor(Qt::white));
    scr.erase();
    scr.line(600, 2000, 4000, 2000, colors::Green);
    scr.refresh();
    EXPECT_EQ(at(2000, 1500), QColor(Qt::black));
    EXPECT_EQ(at(2000, 2000), QColor(Qt::green));
    EXPECT_EQ(at(2000, 2500), QColor(Qt::white));
}

// Records that come faster than the screen refreshes are all taken by the model, and
// the window paints at most once per refresh, the latest record last.
TEST(WindowPaintTest, RecordsFasterThanTheScreenCostNoExtraPaints) {
    test::FakeServices fakes;
    WindowProgram ctx(fakes.services());
    MainWindow window(ctx);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto& scr = ctx.form.picScope;
    PictureWidget* w = window.pictureOf(scr);
    ASSERT_NE(w, nullptr);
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
    // The last record is painted at the next refresh.
    const auto settled = w->paints();
    QTest::qWait(3 * window.frameIntervalMs());
    EXPECT_EQ(w->paints(), settled + 1);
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

}  // namespace
}  // namespace rovozo::ui
