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

constexpr std::array<const char*, 4> DesignSrdg{"Sample Method:", "Sample Time(Sec):", "Start Address:",
                                                "Stop Address:"};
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
    ::testing::Values(
        PanelCase{0, true, false, false,
                  {"Sample Method:", "Sample Time(sec):", "Start Address:", "Stop Address:"}, {"Time", "Peak"},
                  DesignXrdg, "Reference:", true, true, true, false},
        PanelCase{1, false, true, false, DesignSrdg, {"Time", "Peak"},
                  {"MAX:", "AVG:", "MIN:", "Total Samples:", "Elapsed Time:"}, "Reference:", true, true, true, false},
        PanelCase{2, false, true, true, DesignSrdg, {"Time", "Peak"},
                  {"REF:", "DIF:", "ERR:", "Mean ERR:", "Elapsed Time:"}, "Reference:", false, true, true, false},
        PanelCase{3, false, true, true, DesignSrdg, {"Time", "Peak"},
                  {"HI Limit:", "LO Limit:", "Reading:", "Pass Muster:", "Elapsed Time:"}, "HI Limit:", true, true,
                  true, false},
        PanelCase{4, true, false, false, {"Plot Mode:", "Offset:", "V/Division:", "H/Division:"}, {"Line", "Dot"},
                  DesignXrdg, "Reference:", true, false, false, true}));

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

TEST_F(ModesTest, OutOfRangeIndexHidesBothPanelsOnly) {
    for (int index : {-1, 5, 32767}) {
        ctx.loggerModes->setSubPan(3);
        f.picSet.setVisible(true);
        ctx.loggerModes->setSubPan(index);
        EXPECT_FALSE(f.picSwin[0].visible()) << index;
        EXPECT_FALSE(f.picSwin[1].visible()) << index;
        EXPECT_TRUE(f.picSet.visible()) << index;
        EXPECT_TRUE(f.cmdSetup.enabled()) << index;
        EXPECT_EQ(f.lblXrdg[0].caption(), "HI Limit:") << index;
    }
}

}  // namespace
