// What the instrument's answers do to the meter view, each answer arriving as it
// does in use: a serial exchange whose answer frame the command channel takes in,
// routes and hands to the interpreter.
#include <gtest/gtest.h>

#include "logger/logger_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

struct Routed : LoggerFixture {
    // The instrument answers the query of `content`'s key with `content`.
    void answer(const QByteArray& content) {
        port.answer = [content](const QString&) { return frame(content); };
        ctx.channel->sendCmd(QString::fromLatin1(content.left(3).toUpper() + "??"));
    }
    // The trend plot with some of its curve drawn.
    void drawSomeTrend() {
        for (int i = 0; i < 4; ++i) answer(QByteArray("drt:") + QByteArray::number(i).rightJustified(3, '0') + " 50");
        ASSERT_FALSE(f.picTrd.lines().empty());
        ASSERT_EQ(f.barTrd.value(), 3);
    }
};

// ---- "dfn": tab and panels ---------------------------------------------------------

struct ViewCase {
    const char* name;
    QByteArray before;  // the "dfn" answer that set the view up
    QByteArray dfn;
    bool scopeShown;           // picScope and panScon, else picDmm and panDlog
    char panel;                // L logger, S statistics, - none (scope)
    const char* firstCaption;  // lblSrdg(0) with the logger panel, lblXrdg(0) with the statistics
    bool setupEnabled;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class DfnView : public ::testing::TestWithParam<ViewCase>, public Routed {};

TEST_P(DfnView, SelectsTheTabShowsItAndLaysOutTheMode) {
    const auto& c = GetParam();
    answer(c.before);
    answer(c.dfn);
    EXPECT_EQ(f.SSTab1.tab(), c.scopeShown ? 0 : 1);
    EXPECT_EQ(f.picScope.visible(), c.scopeShown);
    EXPECT_EQ(f.panScon.visible(), c.scopeShown);
    EXPECT_EQ(f.picDmm.visible(), !c.scopeShown);
    EXPECT_EQ(f.panDlog.visible(), !c.scopeShown);
    if (c.scopeShown) return;
    EXPECT_EQ(f.picSwin[0].visible(), c.panel == 'L');
    EXPECT_EQ(f.picSwin[1].visible(), c.panel == 'S');
    EXPECT_FALSE(f.picSet.visible());
    const Label& first = c.panel == 'L' ? f.lblSrdg[0] : f.lblXrdg[0];
    EXPECT_EQ(first.caption(), c.firstCaption);
    EXPECT_EQ(f.cmdSetup.enabled(), c.setupEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DfnView,
    ::testing::Values(ViewCase{"ScopeToDataLogger", "dfn:00", "dfn:10", false, 'L', "Sample Method:", false},
                      ViewCase{"ScopeToRecord", "dfn:00", "dfn:21", false, 'S', "MAX:", false},
                      ViewCase{"RecordToScope", "dfn:20", "dfn:00", true, '-', "", false},
                      ViewCase{"DataLoggerToRelative", "dfn:10", "dfn:30", false, 'S', "REF:", true},
                      ViewCase{"RelativeToCompare", "dfn:30", "dfn:40", false, 'S', "HI Limit:", true},
                      ViewCase{"RecordToTrendPlot", "dfn:20", "dfn:50", false, 'L', "Plot Mode:", false},
                      ViewCase{"TrendPlotToDataLogger", "dfn:50", "dfn:14", false, 'L', "Sample Method:", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- "dfn": the logging button ------------------------------------------------------

struct ButtonCase {
    const char* name;
    QByteArray mode;    // the "dfn" answer of the mode the window shows
    QByteArray status;  // then the status it reported
    QByteArray dfn;     // the answer under test
    bool keepsLogging;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class DfnLoggingButton : public ::testing::TestWithParam<ButtonCase>, public Routed {};

TEST_P(DfnLoggingButton, ResetsCaptionAndColourUnlessTheLogGoesOn) {
    const auto& c = GetParam();
    answer(c.mode);
    answer(c.status);
    ctx.log.LogRow = 5;
    answer(c.dfn);
    EXPECT_EQ(f.chkLog1.caption(), c.keepsLogging ? "Stop" : "Start");
    EXPECT_EQ(f.chkLog1.backColor(), c.keepsLogging ? colors::Yellow : colors::ButtonFace);
    if (!f.panTrd.visible()) {
        EXPECT_EQ(ctx.log.LogRow, c.keepsLogging ? 5 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DfnLoggingButton,
    ::testing::Values(ButtonCase{"DataLoggerLoggingThenRecord", "dfn:10", "sts:10", "dfn:20", false},
                      ButtonCase{"DataLoggerLoggingThenTrendPlot", "dfn:10", "sts:10", "dfn:50", false},
                      ButtonCase{"TrendPlotLoggingThenDataLogger", "dfn:50", "sts:10", "dfn:10", false},
                      ButtonCase{"DataLoggerLoggingSameModeAgain", "dfn:10", "sts:10", "dfn:13", true},
                      ButtonCase{"TrendPlotLoggingSameModeAgain", "dfn:50", "sts:10", "dfn:52", true},
                      ButtonCase{"DataLoggerIdleSameModeAgain", "dfn:10", "sts:00", "dfn:10", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- "sts": the hold indicators ---------------------------------------------------------

struct HoldCase {
    const char* name;
    QByteArray mode;
    QByteArray sts;
    bool hold;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HoldIndicator : public ::testing::TestWithParam<HoldCase>, public Routed {};

TEST_P(HoldIndicator, ValueAndColourFollowTheHoldBit) {
    const auto& c = GetParam();
    answer(c.mode);
    answer(c.hold ? "sts:00" : "sts:01");  // the opposite first: the colour must change
    answer(c.sts);
    CheckBox& box = c.mode == "dfn:00" ? f.chkMhld : f.chkHold;
    EXPECT_EQ(box.value(), c.hold ? 1 : 0);
    EXPECT_EQ(box.foreColor(), c.hold ? colors::Red : colors::ButtonText);
    EXPECT_TRUE(port.sent.filter("DHD").isEmpty()) << "mirroring the hold sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Modes, HoldIndicator,
                         ::testing::Values(HoldCase{"RecordHeld", "dfn:20", "sts:09", true},
                                           HoldCase{"RecordFree", "dfn:20", "sts:08", false},
                                           HoldCase{"RelativeHeld", "dfn:30", "sts:01", true},
                                           HoldCase{"RelativeFree", "dfn:30", "sts:FE", false},
                                           HoldCase{"ScopeHeld", "dfn:00", "sts:01", true},
                                           HoldCase{"ScopeFree", "dfn:00", "sts:02", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- "drg": the automatic range and the trend plot -------------------------------------

struct RangeCase {
    const char* name;
    QByteArray mode;
    QByteArray before;  // the range state first reported
    QByteArray drg;
    bool restarts;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeAnswer : public ::testing::TestWithParam<RangeCase>, public Routed {};

TEST_P(RangeAnswer, ChangedAutoRangeRestartsTheTrendPlotAndSendsNothing) {
    const auto& c = GetParam();
    answer("dfn:50");
    answer(c.before);
    drawSomeTrend();
    if (c.mode != "dfn:50") answer(c.mode);  // another mode leaves the plot as it is
    port.sent.clear();
    answer(c.drg);
    EXPECT_EQ(f.picTrd.lines().empty(), c.restarts);
    EXPECT_EQ(f.barTrd.value(), c.restarts ? 0 : 3);
    EXPECT_EQ(port.sent, QStringList({"DRG??"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, RangeAnswer,
                         ::testing::Values(RangeCase{"TrendAutoOn", "dfn:50", "drg:00", "drg:08", true},
                                           RangeCase{"TrendAutoOff", "dfn:50", "drg:0B", "drg:03", true},
                                           RangeCase{"TrendUnchanged", "dfn:50", "drg:08", "drg:0C", false},
                                           RangeCase{"DataLoggerAutoOn", "dfn:10", "drg:00", "drg:08", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
