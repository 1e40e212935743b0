#include <gtest/gtest.h>

#include "logger_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

struct PanelCase {
    int mode;
    bool loggerPanel, statsPanel, setupEnabled;
    std::array<const char*, 4> srdg;  // nullptr: unchanged design text
    std::array<const char*, 2> opt;
    std::array<const char*, 5> xrdg;
    const char* set0;
    bool limitShown;
    bool recallShown, stopAddressShown, spanShown;
};

constexpr std::array<const char*, 4> DesignSrdg{
    "Sample Method:", "Sample Time(Sec):", "Start Address:", "Stop Address:"};
constexpr std::array<const char*, 5> DesignXrdg{"MAX:", "AVG:", "MIN:", "TOTAL SAMPLES:", "ELAPSED TIME:"};

class SetSubPanTest : public ::testing::TestWithParam<PanelCase>, public LoggerFixture {};

TEST_P(SetSubPanTest, LaysOutThePanelsOfTheMode) {
    const auto& p = GetParam();
    f.cmdSetup.setEnabled(!p.setupEnabled);
    ctx.loggerModes->setSubPan(p.mode);
    EXPECT_EQ(f.picSwin[0].visible(), p.loggerPanel);
    EXPECT_EQ(f.picSwin[1].visible(), p.statsPanel);
    EXPECT_EQ(f.cmdSetup.enabled(), p.setupEnabled);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.lblSrdg[i].caption(), QString::fromLatin1(p.srdg[i])) << i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(f.optLog[i].caption(), QString::fromLatin1(p.opt[i])) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.lblXrdg[i].caption(), QString::fromLatin1(p.xrdg[i])) << i;
    EXPECT_EQ(f.lblSet[0].caption(), QString::fromLatin1(p.set0));
    EXPECT_EQ(f.lblSet[1].visible(), p.limitShown);
    EXPECT_EQ(f.txtSet[1].visible(), p.limitShown);
    EXPECT_EQ(f.chkLog0.visible(), p.recallShown);
    EXPECT_EQ(f.txtLog[2].visible(), p.stopAddressShown);
    EXPECT_EQ(f.picStm.visible(), p.spanShown);
    EXPECT_FALSE(f.picSet.visible());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SetSubPanTest,
    ::testing::Values(PanelCase{0,
                                true,
                                false,
                                false,
                                {"Sample Method:", "Sample Time(sec):", "Start Address:", "Stop Address:"},
                                {"Time", "Peak"},
                                DesignXrdg,
                                "Reference:",
                                true,
                                true,
                                true,
                                false},
                      PanelCase{1,
                                false,
                                true,
                                false,
                                DesignSrdg,
                                {"Time", "Peak"},
                                {"MAX:", "AVG:", "MIN:", "Total Samples:", "Elapsed Time:"},
                                "Reference:",
                                true,
                                true,
                                true,
                                false},
                      PanelCase{2,
                                false,
                                true,
                                true,
                                DesignSrdg,
                                {"Time", "Peak"},
                                {"REF:", "DIF:", "ERR:", "Mean ERR:", "Elapsed Time:"},
                                "Reference:",
                                false,
                                true,
                                true,
                                false},
                      PanelCase{3,
                                false,
                                true,
                                true,
                                DesignSrdg,
                                {"Time", "Peak"},
                                {"HI Limit:", "LO Limit:", "Reading:", "Pass Muster:", "Elapsed Time:"},
                                "HI Limit:",
                                true,
                                true,
                                true,
                                false},
                      PanelCase{4,
                                true,
                                false,
                                false,
                                {"Plot Mode:", "Offset:", "V/Division:", "H/Division:"},
                                {"Line", "Dot"},
                                DesignXrdg,
                                "Reference:",
                                true,
                                false,
                                false,
                                true}));

struct ModesTest : ::testing::Test, LoggerFixture {};

TEST_F(ModesTest, RelativeCompareRelativeTogglesTheLimitRow) {
    ctx.loggerModes->setSubPan(2);
    ctx.loggerModes->setSubPan(3);
    EXPECT_TRUE(f.lblSet[1].visible());
    EXPECT_TRUE(f.txtSet[1].visible());
    EXPECT_EQ(f.lblSet[0].caption(), "HI Limit:");
    ctx.loggerModes->setSubPan(2);
    EXPECT_FALSE(f.lblSet[1].visible());
    EXPECT_FALSE(f.txtSet[1].visible());
    EXPECT_EQ(f.lblSet[0].caption(), "Reference:");
}

TEST_F(ModesTest, TrendThenDataLoggerRestoresRecallAndOptions) {
    ctx.loggerModes->setSubPan(4);
    ctx.loggerModes->setSubPan(0);
    EXPECT_TRUE(f.chkLog0.visible());
    EXPECT_TRUE(f.txtLog[2].visible());
    EXPECT_FALSE(f.picStm.visible());
    EXPECT_EQ(f.optLog[0].caption(), "Time");
    EXPECT_EQ(f.optLog[1].caption(), "Peak");
    EXPECT_EQ(f.lblSrdg[3].caption(), "Stop Address:");
}

TEST_F(ModesTest, OutOfRangeIndexHidesEveryPanelOnly) {
    for (int index : {-1, 5, 32767}) {
        ctx.loggerModes->setSubPan(3);
        f.cmdSetup.click();
        ctx.loggerModes->setSubPan(index);
        EXPECT_FALSE(f.picSwin[0].visible()) << index;
        EXPECT_FALSE(f.picSwin[1].visible()) << index;
        EXPECT_FALSE(f.picSet.visible()) << index;
        EXPECT_TRUE(f.cmdSetup.enabled()) << index;
        EXPECT_EQ(f.lblXrdg[0].caption(), "HI Limit:") << index;
    }
}

// The lower part shows one panel at a time, whatever the user does with SetUp and
// Exit and whatever mode the instrument reports meanwhile. Each step is a user
// action (or a change on the instrument and the answer to "DFN??"), followed by
// the one panel expected: L logger, S statistics, P setting.
struct PanelStep {
    const char* action;  // "mode N", "setup", "exit", "function N", "instrument DFNmf"
    char panel;
};

struct PanelSequence {
    const char* name;
    std::vector<PanelStep> steps;
};

void PrintTo(const PanelSequence& s, std::ostream* os) { *os << s.name; }

char shownPanel(const MainForm& f) {
    const bool shown[3] = {f.picSwin[0].visible(), f.picSwin[1].visible(), f.picSet.visible()};
    const int count = shown[0] + shown[1] + shown[2];
    if (count != 1) return static_cast<char>('0' + count);
    return shown[0] ? 'L' : shown[1] ? 'S' : 'P';
}

class OnePanelTest : public ::testing::TestWithParam<PanelSequence>, public SimLoggerFixture {};

TEST_P(OnePanelTest, AtMostOnePanelShowsAtATime) {
    for (const PanelStep& step : GetParam().steps) {
        const QString action = QString::fromLatin1(step.action);
        const QString arg = action.section(' ', 1);
        if (action.startsWith("mode")) {
            f.cmbDmod.setListIndex(arg.toInt());  // the user's choice in the list
        } else if (action == "setup") {
            f.cmdSetup.userClick();
        } else if (action == "exit") {
            f.cmdSet[1].userClick();
        } else if (action.startsWith("function")) {
            f.optFun[arg.toInt()].userClick();
        } else {
            onInstrument(arg.toLatin1());
            ctx.channel->sendCmd("DFN??");
        }
        EXPECT_EQ(shownPanel(f), step.panel) << step.action;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, OnePanelTest,
    ::testing::Values(PanelSequence{"RelativeSetupThenDataLogger", {{"mode 2", 'S'}, {"setup", 'P'}, {"mode 0", 'L'}}},
                      PanelSequence{"BackToRelativeAfterwards",
                                    {{"mode 2", 'S'}, {"setup", 'P'}, {"mode 0", 'L'}, {"mode 2", 'S'}}},
                      PanelSequence{"SetupThenExit", {{"mode 2", 'S'}, {"setup", 'P'}, {"exit", 'S'}}},
                      PanelSequence{"SettingStaysFromRelativeToCompare",
                                    {{"mode 2", 'S'}, {"setup", 'P'}, {"mode 3", 'P'}, {"exit", 'S'}}},
                      PanelSequence{"SettingStaysThroughAFunctionClick",
                                    {{"mode 3", 'S'}, {"setup", 'P'}, {"function 1", 'P'}, {"exit", 'S'}}},
                      PanelSequence{"SetupThenRecord", {{"mode 3", 'S'}, {"setup", 'P'}, {"mode 1", 'S'}}},
                      PanelSequence{"SetupThenTrendOnTheInstrument",
                                    {{"mode 2", 'S'}, {"setup", 'P'}, {"instrument DFN50", 'L'}, {"mode 3", 'S'}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
