#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/trace_lines.h"

namespace rovozo::ui {
namespace {

// Polylines through pixel centres, each drawn over a background with a line on it, both
// as QPainter draws them and as drawTrace does.
struct TraceCase {
    const char* name;
    std::vector<QPoint> points;
    QRect clip;  // empty: the whole image
    // Levels either may be off by. QPainter cuts a line running off the image at the
    // edge and steps the cut line in its own fixed point, a few levels from the exact one.
    int slack = 1;
};

class TraceTest : public ::testing::TestWithParam<TraceCase> {
protected:
    static constexpr QRgb Color = qRgb(255, 64, 32);
    static QImage background(QImage::Format format) {
        QImage img(40, 30, format);
        img.fill(qRgb(10, 20, 30));
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, 15, qRgb(200, 200, 200));  // what a trace crosses
        return img;
    }
    static QImage byQPainter(QImage img, const TraceCase& c) {
        QPainter p(&img);
        p.setClipRect(c.clip.isEmpty() ? img.rect() : c.clip);
        QPen pen(QColor::fromRgb(Color));
        pen.setCosmetic(true);
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPolygonF poly;
        for (const QPoint& pt : c.points) poly << QPointF(pt) + QPointF(0.5, 0.5);
        p.drawPolyline(poly);
        return img;
    }
    static QImage byDrawTrace(QImage img, const TraceCase& c) {
        drawTrace(img, c.clip.isEmpty() ? img.rect() : c.clip, c.points, Color);
        return img;
    }
};

// The two agree to within a level in each channel: the same pixels, the same coverage,
// joints blended twice, nothing outside the clip.
TEST_P(TraceTest, DrawsWhatQPainterDraws) {
    for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage want = byQPainter(background(format), GetParam());
        const QImage got = byDrawTrace(background(format), GetParam());
        int worst = 0, wx = -1, wy = -1;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const QRgb a = want.pixel(x, y), b = got.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (d > worst) worst = d, wx = x, wy = y;
            }
        EXPECT_LE(worst, GetParam().slack) << "format " << format << ", worst at " << wx << "," << wy;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Polylines, TraceTest,
    ::testing::Values(TraceCase{"Shallow", {{2, 2}, {30, 9}}, {}}, TraceCase{"Steep", {{5, 1}, {12, 28}}, {}},
                      TraceCase{"Diagonal", {{3, 3}, {20, 20}}, {}}, TraceCase{"Flat", {{1, 7}, {35, 7}}, {}},
                      TraceCase{"Upright", {{9, 2}, {9, 27}}, {}},
                      TraceCase{
                          "EveryDirection", {{20, 15}, {35, 18}, {22, 28}, {5, 25}, {2, 10}, {18, 3}, {36, 1}}, {}},
                      TraceCase{"ZigzagOfShortSegments",
                                {{2, 20}, {4, 10}, {6, 22}, {8, 8}, {10, 24}, {12, 15}, {14, 15}, {16, 2}, {17, 27}},
                                {}},
                      TraceCase{"RepeatedPoint", {{4, 4}, {12, 9}, {12, 9}, {20, 4}}, {}},
                      TraceCase{"ClippedToARectangle", {{0, 0}, {39, 29}, {0, 29}, {39, 0}}, QRect(8, 5, 20, 17)},
                      TraceCase{"RunningOffTheImage", {{-10, 5}, {20, 40}, {50, -8}}, {}, 4},
                      // Far off the image both ways: only the part across it is walked.
                      TraceCase{"FarBeyondTheImage", {{-1000000, 3}, {1000000, 27}, {20, -2000000}}, {}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::ui
