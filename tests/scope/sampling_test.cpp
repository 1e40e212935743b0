// Sampling: the Start button, the sampling time box and the poll per tick.
#include <gtest/gtest.h>

#include "logger/sampling.h"
#include "scope_fixture.h"

namespace rovozo::test {
namespace {

struct SamplingTest : ::testing::Test {
    ScopeFixture fx;
    MainForm& f = fx.form();
    void tick() { f.tmrInt.tick(); }
};

TEST_F(SamplingTest, StartAndStop) {
    f.cmdStart.click();
    EXPECT_EQ(f.cmdStart.caption(), "Stop");
    EXPECT_EQ(f.cmdStart.backColor(), colors::LightGreen);
    EXPECT_EQ(f.tmrInt.interval(), 500);
    EXPECT_TRUE(f.tmrInt.enabled());
    EXPECT_TRUE(fx.sent().isEmpty());
    f.cmdStart.click();
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_EQ(f.cmdStart.backColor(), colors::ButtonFace);
    EXPECT_FALSE(f.tmrInt.enabled());
}

TEST_F(SamplingTest, StartUnchecksTheMemoryBoxes) {
    f.chkMld.setValue(1);
    f.chkMhld.setValue(1);
    f.cmdStart.click();
    EXPECT_EQ(f.chkMld.value(), 0);
    EXPECT_EQ(f.chkMhld.value(), 0);
}

struct ModelCase {
    const char* model;
    QStringList expected;
};

class SamplingModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(SamplingModelTest, AutomotiveModelAsksForItsFunctionName) {
    ScopeFixture fx;
    fx.ctx->link.ModelId = GetParam().model;
    fx.form().cmdStart.click();
    EXPECT_EQ(fx.sent(), GetParam().expected);
    EXPECT_EQ(fx.fakes.beeper.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, SamplingModelTest,
                         ::testing::Values(ModelCase{"R7830 ", {"AFN??"}}, ModelCase{" R7830", {"AFN??"}},
                                           ModelCase{"R7820 ", {}}, ModelCase{"R78300", {}}, ModelCase{"", {}}));

struct TimeCase {
    const char* text;
    const char* shownAfterEnter;
    int intervalMs;
};

class SamplingTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SamplingTimeTest, EnterStartsWithTheCorrectedTime) {
    ScopeFixture fx;
    auto& f = fx.form();
    f.txtSTime.setText(GetParam().text);
    f.txtSTime.userKeyPress(13);
    EXPECT_EQ(f.txtSTime.text(), GetParam().shownAfterEnter);
    EXPECT_EQ(f.cmdStart.caption(), "Stop");
    EXPECT_TRUE(f.tmrInt.enabled());
    EXPECT_EQ(f.tmrInt.interval(), GetParam().intervalMs);
}

INSTANTIATE_TEST_SUITE_P(Texts, SamplingTimeTest,
                         ::testing::Values(TimeCase{"0", "0.001", 1}, TimeCase{"abc", "0.001", 1},
                                           TimeCase{"-2", "0.001", 1}, TimeCase{"0.0004", "0.001", 1},
                                           TimeCase{"0.001", "0.001", 1}, TimeCase{"0.0015", "0.0015", 2},
                                           TimeCase{"1.25s", "1.25s", 1250}, TimeCase{"2", "2", 2000},
                                           TimeCase{" .75", " .75", 750}, TimeCase{"65.535", "65.535", 65535}));

TEST_F(SamplingTest, OtherKeysDoNothing) {
    f.txtSTime.userKeyPress('5');
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_FALSE(f.tmrInt.enabled());
}

TEST_F(SamplingTest, EnterWhileSamplingActsAsStop) {
    f.cmdStart.click();
    f.txtSTime.userKeyPress(13);
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_FALSE(f.tmrInt.enabled());
}

struct NumberCase {
    const char* text;
    double value;
};

TEST(SamplingNumber, LeadingNumericPart) {
    const NumberCase table[] = {{"0.5", 0.5},   {"12abc", 12}, {"abc", 0},     {"", 0},   {".", 0},   {"3.", 3},
                                {"1.2.3", 1.2}, {"  4", 4},    {"-1.5", -1.5}, {"+2", 2}, {"1,5", 1}, {"- 1", 0}};
    for (const auto& c : table) EXPECT_DOUBLE_EQ(Sampling::leadingNumber(c.text), c.value) << c.text;
}

struct PlanCase {
    double seconds;
    int intervalMs;
    std::int64_t ticks;
};

TEST(SamplingPlan, LongTimesCountTicksOfAShorterInterval) {
    const PlanCase table[] = {{0.5, 500, 1},   {65.535, 65535, 1}, {65.536, 32768, 2},     {100, 50000, 2},
                              {200, 50000, 4}, {3600, 65455, 55},  {1e30, 65535, 15259022}};
    for (const auto& c : table) {
        const auto p = Sampling::planFor(c.seconds);
        EXPECT_LE(p.intervalMs, 65535) << c.seconds;
        EXPECT_EQ(p.intervalMs, c.intervalMs) << c.seconds;
        EXPECT_EQ(p.ticksPerPoll, c.ticks) << c.seconds;
        if (c.seconds < 1e6) {
            EXPECT_NEAR(p.intervalMs * p.ticksPerPoll, c.seconds * 1000, p.ticksPerPoll);
        }
    }
}

TEST_F(SamplingTest, LongSamplingTimePollsEveryNthTick) {
    f.txtSTime.setText("200");
    f.cmdStart.click();
    EXPECT_EQ(f.tmrInt.interval(), 50000);
    fx.sent().clear();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(fx.sent().isEmpty());
    tick();
    EXPECT_EQ(fx.sent(), QStringList{"DRS??"});
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_EQ(fx.sent().size(), 2);
}

TEST_F(SamplingTest, SamplingTimeIsLockedWhileLogging) {
    f.chkLog1.setCaption("Stop");
    f.txtSTime.setText("2");
    EXPECT_EQ(f.txtSTime.text(), "0.5");
    f.chkLog1.setCaption("Start");
    f.txtSTime.setText("2");
    EXPECT_EQ(f.txtSTime.text(), "2");
}

TEST_F(SamplingTest, StopIsRefusedWhileLogging) {
    f.cmdStart.click();
    f.chkLog1.setCaption("Stop");
    f.cmdStart.click();
    EXPECT_EQ(f.cmdStart.caption(), "Stop");
    EXPECT_TRUE(f.tmrInt.enabled());
}

struct PollCase {
    const char* name;
    int tab;
    bool statistics;  // picSwin(1) visible
    bool logging;     // chkLog1 reads "Stop"
    QStringList expected;
};

class PollTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(PollTest, OneTickAsksForWhatTheTabShows) {
    const auto& c = GetParam();
    ScopeFixture fx;
    auto& f = fx.form();
    f.SSTab1.setTabs(3);
    fx.ctx->ch.RxUpdate = true;  // as a reply would: the tab handler stays quiet
    f.SSTab1.setTab(c.tab);
    fx.ctx->ch.RxUpdate = false;
    f.picSwin[1].setVisible(c.statistics);
    f.chkLog1.setCaption(c.logging ? "Stop" : "Start");
    f.cmdStart.click();
    fx.sent().clear();
    f.tmrInt.tick();
    EXPECT_EQ(fx.sent(), c.expected);
    EXPECT_EQ(fx.fakes.beeper.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Tabs, PollTest,
                         ::testing::Values(PollCase{"Scope", 0, false, false, {"DRS??"}},
                                           PollCase{"ScopeWhileLogging", 0, true, true, {"DRS??"}},
                                           PollCase{"Meter", 1, false, false, {"DRM??"}},
                                           PollCase{"MeterStatistics", 1, true, false, {"DRM??;DRP??"}},
                                           PollCase{"MeterLogging", 1, false, true, {"DRM??;STS??"}},
                                           PollCase{"MeterStatisticsLogging", 1, true, true, {"DRM??;DRP??;STS??"}},
                                           PollCase{"OtherTab", 2, false, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SamplingTest, ReadyReadingIsFetchedInTheSameTick) {
    fx.ctx->ch.RxUpdate = true;
    f.SSTab1.setTab(1);
    fx.ctx->ch.RxUpdate = false;
    f.chkLog1.setCaption("Stop");
    f.cmdStart.click();
    fx.sent().clear();
    fx.ctx->log.DrtReady = true;
    f.cmdLoad[1].setEnabled(false);
    tick();
    EXPECT_EQ(fx.sent(), (QStringList{"DRM??;STS??", "DRT??"}));
    EXPECT_FALSE(fx.ctx->log.DrtReady);
    EXPECT_FALSE(f.cmdLoad[1].enabled()) << "logging not ended";
    tick();
    EXPECT_EQ(fx.sent().size(), 3) << "DrtReady is consumed once";
}

TEST_F(SamplingTest, EndOfLoggingWritesTheMarkerAndEnablesLoad) {
    f.cmdStart.click();
    fx.ctx->log.DrtReady = true;
    fx.ctx->log.LogEnd = true;
    fx.ctx->log.LogRow = 3;
    f.grdLog.setTextMatrix(3, 0, "3");
    f.cmdLoad[1].setEnabled(false);
    tick();
    EXPECT_EQ(f.grdLog.textMatrix(3, 1), "--EOD--");
    EXPECT_EQ(f.grdLog.textMatrix(3, 0), "3");
    EXPECT_EQ(fx.ctx->log.LogRow, 3) << "the row is not advanced";
    EXPECT_TRUE(f.cmdLoad[1].enabled());
}

struct SkipCase {
    const char* name;
    bool memoryLoad;
    bool busy;
};

class PollSkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(PollSkipTest, TickDoesNothing) {
    ScopeFixture fx;
    auto& f = fx.form();
    f.cmdStart.click();
    if (GetParam().memoryLoad) f.chkMld.setValue(1);
    fx.ctx->ch.TxBusy = GetParam().busy;
    fx.ctx->log.DrtReady = true;
    fx.sent().clear();
    f.tmrInt.tick();
    fx.ctx->ch.TxBusy = false;
    EXPECT_TRUE(fx.sent().isEmpty());
    EXPECT_TRUE(fx.ctx->log.DrtReady) << "kept for the next poll";
}

INSTANTIATE_TEST_SUITE_P(Guards, PollSkipTest,
                         ::testing::Values(SkipCase{"MemoryPageShown", true, false},
                                           SkipCase{"ExchangeUnderWay", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SamplingTest, DisabledTimerDoesNotPoll) {
    tick();
    EXPECT_TRUE(fx.sent().isEmpty());
}

}  // namespace
}  // namespace rovozo::test
