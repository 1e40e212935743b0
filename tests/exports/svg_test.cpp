// A drawing surface as SVG: well-formed, every line present, dotted lines dashed,
// labels as text, hostile text kept well-formed.
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "files/surface_svg.h"

namespace rovozo {
namespace {

struct Parsed {
    QString error;
    QString viewBox;
    int lines = 0, dashed = 0;
    QStringList texts;
    QStringList strokes;
};

Parsed parse(const QByteArray& svg) {
    Parsed p;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == u"svg") p.viewBox = a.value("viewBox").toString();
        if (xml.name() == u"line") {
            ++p.lines;
            if (a.hasAttribute("stroke-dasharray")) ++p.dashed;
            p.strokes << a.value("stroke").toString();
        }
        if (xml.name() == u"text") p.texts << xml.readElementText();
    }
    if (xml.hasError()) p.error = xml.errorString();
    return p;
}

TEST(SurfaceSvg, CarriesEveryLineAndLabel) {
    PictureSurface s;
    s.setGeometry(120, 480, 4695, 3375);
    s.addFixedLine(480, 330, 4230, 330, rgb(255, 255, 0));
    s.addFixedLine(480, 1080, 4230, 1080, rgb(255, 255, 0), PictureSurface::Style::Dot);
    s.addFixedLine(1230, 330, 1230, 3030, rgb(255, 255, 128), PictureSurface::Style::Dot);
    s.line(510, 1000, 540, 1100, colors::Red);
    s.line(540, 1100, 570, 1000, colors::Green);
    std::vector<SvgLabel> labels(2);
    labels[0].text = "CHA";
    labels[0].color = colors::Red;
    labels[1].text = "1.235VDC";
    labels[1].bold = true;
    labels[1].align = SvgLabel::Align::Right;
    const Parsed p = parse(surfaceSvg(s, labels));
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    EXPECT_EQ(p.viewBox, "0 0 4695 3375");
    EXPECT_EQ(p.lines, 5);
    EXPECT_EQ(p.dashed, 2);
    EXPECT_EQ(p.strokes, (QStringList{"#ffff00", "#ffff00", "#ffff80", "#ff0000", "#00ff00"}));
    EXPECT_EQ(p.texts, (QStringList{"CHA", "1.235VDC"}));
}

TEST(SurfaceSvg, ErasedSurfaceKeepsTheFixedLayer) {
    PictureSurface s;
    s.setGeometry(0, 0, 100, 100);
    s.addFixedLine(0, 0, 100, 0, colors::White);
    s.line(0, 50, 100, 50, colors::Red);
    s.erase();
    const Parsed p = parse(surfaceSvg(s, {}, 200, 300));
    ASSERT_TRUE(p.error.isEmpty());
    EXPECT_EQ(p.lines, 1);
    EXPECT_EQ(p.viewBox, "0 0 200 300");
}

struct TextCase {
    const char* name;
    QString text, shown;
};

class SvgText : public ::testing::TestWithParam<TextCase> {};

// Meter text comes from the instrument and may hold anything.
TEST_P(SvgText, StaysWellFormed) {
    PictureSurface s;
    s.setGeometry(0, 0, 100, 100);
    std::vector<SvgLabel> labels(1);
    labels[0].text = GetParam().text;
    const Parsed p = parse(surfaceSvg(s, labels));
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    ASSERT_EQ(p.texts.size(), 1);
    EXPECT_EQ(p.texts[0], GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, SvgText,
                         ::testing::Values(TextCase{"markup", "<b>&amp;\"x\"</b>", "<b>&amp;\"x\"</b>"},
                                           TextCase{"control", QString("A") + QChar(1) + QChar(0x1B) + "B",
                                                    QString("A") + QChar(0xFFFD) + QChar(0xFFFD) + "B"},
                                           TextCase{"latin", QString::fromUtf8("25°C Ω µ"),
                                                    QString::fromUtf8("25°C Ω µ")},
                                           TextCase{"lone surrogate", QString("x") + QChar(0xD800) + "y",
                                                    QString("x") + QChar(0xFFFD) + "y"}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace rovozo
