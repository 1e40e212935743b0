// Options of the program, file-dialog filters and display texts.
#include <QFontMetrics>
#include <QLabel>

#include <optional>

#include <gtest/gtest.h>

#include <ostream>

#include "ui/qt_services.h"
#include "ui/run_options.h"
#include "ui/view_support.h"

namespace rovozo::ui {
namespace {

struct FilterCase {
    QString in, out;
};
class FilterTest : public ::testing::TestWithParam<FilterCase> {};
TEST_P(FilterTest, ConvertsToQtForm) { EXPECT_EQ(toQtFilter(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(Dialogs, FilterTest,
                         ::testing::Values(FilterCase{"Bitmap Image (*.bmp)|*.bmp", "Bitmap Image (*.bmp)"},
                                           FilterCase{"Waveform|*.wfm", "Waveform (*.wfm)"},
                                           FilterCase{"Text|*.txt|Workbook|*.xls", "Text (*.txt);;Workbook (*.xls)"},
                                           FilterCase{"Pictures|*.bmp;*.png", "Pictures (*.bmp *.png)"},
                                           FilterCase{"", ""}));

TEST(DefaultExtensionTest, AddedOnlyWhenMissing) {
    EXPECT_EQ(withDefaultExtension("/tmp/shot", ".BMP"), "/tmp/shot.BMP");
    EXPECT_EQ(withDefaultExtension("/tmp/shot.bmp", ".BMP"), "/tmp/shot.bmp");
    EXPECT_EQ(withDefaultExtension("/tmp/a.b/shot", "bmp"), "/tmp/a.b/shot.bmp");
    EXPECT_EQ(withDefaultExtension("", ".BMP"), "");
}

TEST(DisplayTextTest, AmpersandsAsTheWindowShowsThem) {
    EXPECT_EQ(displayText("DMM && Logger"), "DMM & Logger");
    EXPECT_EQ(displayText("E&xit"), "Exit");
    EXPECT_EQ(displayText("&&&&"), "&&");
    EXPECT_EQ(displayText("end&"), "end");
}

struct FitCase {
    const char* name;
    QStringList texts;
    std::optional<int> room;  // pixels; none: the widest text's own width
};
// Failure messages name the case.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
class FittedFontTest : public ::testing::TestWithParam<FitCase> {};
TEST_P(FittedFontTest, LargestSizeThatFitsButNeverBelowTheFloor) {
    const auto& c = GetParam();
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSizeF(8.25);
    auto width = [&c](const QFont& f) {
        int w = 0;
        for (const QString& t : c.texts) w = std::max(w, QFontMetrics(f).boundingRect(0, 0, 0, 0, 0, t).width());
        return w;
    };
    const int room = c.room.value_or(width(base));
    const QFont fitted = fittedFont(base, c.texts, room);
    EXPECT_EQ(fitted.family(), base.family());
    EXPECT_LE(fitted.pointSizeF(), base.pointSizeF());
    EXPECT_GE(fitted.pointSizeF(), MinCaptionPointSize);
    if (fitted.pointSizeF() > MinCaptionPointSize) {
        EXPECT_LE(width(fitted), room);
    }
    if (fitted.pointSizeF() < base.pointSizeF()) {
        // A quarter point larger would not have fitted.
        QFont larger = fitted;
        larger.setPointSizeF(fitted.pointSizeF() + 0.25);
        EXPECT_GT(width(larger), room);
    }
}
INSTANTIATE_TEST_SUITE_P(Captions, FittedFontTest,
                         ::testing::Values(FitCase{"FitsAsItIs", {"Measurement Function"}, std::nullopt},
                                           FitCase{"NoTexts", {}, 10},
                                           FitCase{"SlightlyTooWide", {"Measurement Function"}, 120},
                                           FitCase{"WidestOfSeveralDecides", {"DCV", "Pulse Width", "Hz"}, 40},
                                           FitCase{"NoRoomAtAll", {"Sample Time(sec):"}, 0},
                                           FitCase{"NegativeRoom", {"AT"}, -5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A readout's text changes in its digits with every record; the fit of each new value
// must be what measuring it afresh gives, also at a room a pixel either side of its width.
TEST(CaptionFitTest, ReadoutsWithNewDigitsFitAsMeasuredAfresh) {
    const QStringList values{"A 4.20Vpp 465mV 999Hz", "A 4.20Vpp 111mV 111Hz", "A 4.20Vpp 888mV 1.00kHz",
                             "B 5.50Vpp 2.08V 501Hz", "1.235VDC", "-0.001VDC", "A 0.00Vpp 0.00mV 0Hz"};
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "Liberation Serif"}) {
        QFont base(QString::fromLatin1(family));
        base.setPointSizeF(8.25);
        for (const QString& probe : values) {
            const int exact = QFontMetrics(base).boundingRect(0, 0, 0, 0, 0, probe).width();
            for (int room = exact - 2; room <= exact + 4; ++room) {
                QLabel label;
                label.resize(room, 20);
                // Every value passes through the same label, so what it remembered is in play.
                for (const QString& text : values) {
                    label.setText(text);
                    fitCaption(&label, base);
                    EXPECT_EQ(label.font().pointSizeF(), fittedFont(base, {text}, room).pointSizeF())
                        << family << " room " << room << " '" << text.toStdString() << "'";
                }
            }
        }
    }
}

struct OptionCase {
    const char* name;
    QStringList args;
    bool ok;
    std::function<void(const RunOptions&)> check;
};
class OptionTest : public ::testing::TestWithParam<OptionCase> {};
TEST_P(OptionTest, Parses) {
    const auto& c = GetParam();
    QString error;
    QStringList args{"rovozo"};
    args += c.args;
    const auto o = parseRunOptions(args, &error);
    ASSERT_EQ(o.has_value(), c.ok) << error.toStdString();
    if (o)
        c.check(*o);
    else
        EXPECT_FALSE(error.isEmpty());
}
INSTANTIATE_TEST_SUITE_P(
    Program, OptionTest,
    ::testing::Values(OptionCase{"None",
                                 {},
                                 true,
                                 [](const RunOptions& o) {
                                     EXPECT_FALSE(o.simulate);
                                     EXPECT_FALSE(o.demo);
                                     EXPECT_EQ(o.quitAfterMs, -1);
                                     EXPECT_TRUE(o.samplingTime.isEmpty());
                                     EXPECT_EQ(o.demoRecords, -1);
                                     EXPECT_FALSE(o.loadReport);
                                 }},
                      OptionCase{"DemoRun",
                                 {"--simulate", "--demo", "--screenshot", "out/a.png", "--quit-after", "9000"},
                                 true,
                                 [](const RunOptions& o) {
                                     EXPECT_TRUE(o.simulate);
                                     EXPECT_TRUE(o.demo);
                                     EXPECT_EQ(o.screenshot, "out/a.png");
                                     EXPECT_EQ(o.quitAfterMs, 9000);
                                 }},
                      OptionCase{"Ports",
                                 {"--port", "1=/dev/ttyUSB0", "--port=4=/dev/pts/7"},
                                 true,
                                 [](const RunOptions& o) {
                                     ASSERT_EQ(o.ports.size(), 2u);
                                     EXPECT_EQ(o.ports.at(1), "/dev/ttyUSB0");
                                     EXPECT_EQ(o.ports.at(4), "/dev/pts/7");
                                 }},
                      OptionCase{"DemoView",
                                 {"--demo", "--demo-view", "Trend", "--demo-ticks", "40"},
                                 true,
                                 [](const RunOptions& o) {
                                     EXPECT_EQ(o.demoView, DemoView::Trend);
                                     EXPECT_EQ(o.demoTicks, 40);
                                 }},
                      OptionCase{"Help",
                                 {"--help"},
                                 true,
                                 [](const RunOptions& o) {
                                     ASSERT_TRUE(o.helpText.has_value());
                                     EXPECT_TRUE(o.helpText->contains("--simulate"));
                                     EXPECT_TRUE(o.helpText->startsWith("Usage: rovozo [options]"));
                                 }},
                      OptionCase{
                          "Version", {"--version"}, true, [](const RunOptions& o) { EXPECT_TRUE(o.showVersion); }},
                      OptionCase{"PortZero", {"--port", "0=/dev/x"}, false, {}},
                      OptionCase{"PortFive", {"--port", "5=/dev/x"}, false, {}},
                      OptionCase{"PortWithoutDevice", {"--port", "2="}, false, {}},
                      OptionCase{"PortWithoutNumber", {"--port", "/dev/ttyS0"}, false, {}},
                      OptionCase{"MeasuredDemo",
                                 {"--demo", "--sampling-time", "0.001", "--demo-records", "500", "--load-report"},
                                 true,
                                 [](const RunOptions& o) {
                                     EXPECT_EQ(o.samplingTime, "0.001");
                                     EXPECT_EQ(o.demoRecords, 500);
                                     EXPECT_TRUE(o.loadReport);
                                 }},
                      OptionCase{"BadQuitAfter", {"--quit-after", "soon"}, false, {}},
                      OptionCase{"ZeroSamplingTime", {"--sampling-time", "0"}, false, {}},
                      OptionCase{"WordSamplingTime", {"--sampling-time", "fast"}, false, {}},
                      OptionCase{"NoDemoRecords", {"--demo-records", "0"}, false, {}},
                      OptionCase{"BadDemoView", {"--demo-view", "graph"}, false, {}},
                      OptionCase{"UnknownOption", {"--fast"}, false, {}},
                      OptionCase{"StrayArgument", {"file.wfm"}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::ui
