// Tabs: commands per tab, polling restart, panel visibility, and the fixed window size.
#include <gtest/gtest.h>

#include "app/main_window_logic.h"
#include "scope_fixture.h"

namespace rovozo::test {
namespace {

struct TabTest : ::testing::Test {
    ScopeFixture fx;
    TabTest() {
        fx.form().SSTab1.setTab(1);
        fx.sent().clear();
    }
};

TEST_F(TabTest, ScopeTabAsksForAllScopeSettings) {
    fx.form().cmbFun.setListIndex(0);
    fx.sent().clear();
    const int beeps = fx.fakes.beeper.count;
    fx.form().SSTab1.setTab(0);
    EXPECT_EQ(fx.sent(), QStringList{"DFN00;VDA??;VDB??;VPA??;VPB??;HDV??;HPO??;TRG??;DFN??;STS??"});
    EXPECT_EQ(fx.fakes.beeper.count, beeps) << "sent directly, no beep";
}

TEST_F(TabTest, ScopeTabUsesTheFunctionIndexInDecimal) {
    fx.form().cmbFun.setListIndex(7);
    fx.sent().clear();
    fx.form().SSTab1.setTab(0);
    ASSERT_EQ(fx.sent().size(), 1);
    EXPECT_TRUE(fx.sent()[0].startsWith("DFN07;VDA??")) << fx.sent()[0].toStdString();
}

TEST_F(TabTest, ScopeTabWithoutSelectedFunctionSendsTheFirst) {
    fx.form().SSTab1.setTab(0);
    ASSERT_EQ(fx.sent().size(), 1);
    EXPECT_TRUE(fx.sent()[0].startsWith("DFN00;")) << fx.sent()[0].toStdString();
}

struct MeterTabCase {
    int selected;  // optFun index, -1 none
    const char* expected;
};

class MeterTabTest : public ::testing::TestWithParam<MeterTabCase> {};

TEST_P(MeterTabTest, MeterTabSendsTheSelectedButton) {
    ScopeFixture fx;
    if (GetParam().selected >= 0) fx.form().optFun[static_cast<size_t>(GetParam().selected)].setValue(true);
    fx.sent().clear();
    fx.form().SSTab1.setTab(1);
    EXPECT_EQ(fx.sent(), QStringList{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(Buttons, MeterTabTest,
                         ::testing::Values(MeterTabCase{-1, "DFN18;DFN??;DPS??"}, MeterTabCase{0, "DFN10;DFN??;DPS??"},
                                           MeterTabCase{2, "DFN12;DFN??;DPS??"}, MeterTabCase{7, "DFN17;DFN??;DPS??"}));

TEST_F(TabTest, ScopeTabStartsPollingOnlyAfterAnAcknowledgement) {
    auto& f = fx.form();
    f.tmrInt.setInterval(500);
    f.SSTab1.setTab(0);
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_EQ(f.cmdStart.backColor(), colors::ButtonFace);
    EXPECT_FALSE(f.tmrInt.enabled());

    f.SSTab1.setTab(1);
    fx.ctx->ch.AckSeen = true;
    f.SSTab1.setTab(0);
    EXPECT_EQ(f.cmdStart.caption(), "Stop");
    EXPECT_EQ(f.cmdStart.backColor(), colors::LightGreen);
    EXPECT_TRUE(f.tmrInt.enabled());
    EXPECT_GT(f.tmrInt.interval(), 0) << "a timer that never ticks would not poll";
}

TEST_F(TabTest, MeterTabAlwaysStopsPolling) {
    auto& f = fx.form();
    fx.ctx->ch.AckSeen = true;
    f.SSTab1.setTab(0);
    ASSERT_TRUE(f.tmrInt.enabled());
    f.SSTab1.setTab(1);
    EXPECT_FALSE(f.tmrInt.enabled());
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_EQ(f.cmdStart.backColor(), colors::ButtonFace);
}

TEST_F(TabTest, ProgramTabChangeSendsNothingAndKeepsPanels) {
    auto& f = fx.form();
    fx.ctx->ch.AckSeen = true;
    fx.ctx->ch.RxUpdate = true;
    f.SSTab1.setTab(0);
    fx.ctx->ch.RxUpdate = false;
    EXPECT_TRUE(fx.sent().isEmpty());
    EXPECT_FALSE(f.tmrInt.enabled());
    EXPECT_TRUE(f.panDlog.visible()) << "the reply that changed the tab calls showTab itself";
}

struct Visibility {
    bool picScope, panScon, picDmm, panDlog;
};

TEST_F(TabTest, ShowTabSetsThePanelsOfTheTab) {
    auto& f = fx.form();
    const Visibility table[2] = {{true, true, false, false}, {false, false, true, true}};
    for (int tab : {0, 1, 0}) {
        f.SSTab1.setTab(tab);
        const auto& v = table[tab];
        EXPECT_TRUE(f.picMscope.visible()) << tab;
        EXPECT_EQ(f.picScope.visible(), v.picScope) << tab;
        EXPECT_EQ(f.panScon.visible(), v.panScon) << tab;
        EXPECT_EQ(f.picDmm.visible(), v.picDmm) << tab;
        EXPECT_EQ(f.panDlog.visible(), v.panDlog) << tab;
    }
}

TEST_F(TabTest, ShowTabIgnoresOtherTabs) {
    auto& f = fx.form();
    f.SSTab1.setTabs(3);
    fx.ctx->ch.RxUpdate = true;
    f.SSTab1.setTab(2);
    fx.ctx->ch.RxUpdate = false;
    fx.ctx->mainWindow->showTab();
    EXPECT_TRUE(f.panDlog.visible());
    EXPECT_FALSE(f.panScon.visible());
}

TEST(MainWindowResize, RestoredWindowSnapsBackToItsSize) {
    ScopeFixture fx;
    auto& w = fx.form().frmMain;
    using S = MainWindowLogic::WindowState;
    w.setGeometry(300, 200, 12000, 4000);
    fx.ctx->mainWindow->frmMain_Resize(S::Maximized);
    EXPECT_EQ(w.width(), 12000);
    fx.ctx->mainWindow->frmMain_Resize(S::Minimized);
    EXPECT_EQ(w.width(), 12000);
    fx.ctx->mainWindow->frmMain_Resize(S::Normal);
    EXPECT_EQ(w.left(), 300);
    EXPECT_EQ(w.top(), 200);
    EXPECT_EQ(w.width(), 10960);
    EXPECT_EQ(w.height(), 5790);
}

TEST(MainWindowOutline, DesignGeometry) {
    ScopeFixture fx;
    auto& f = fx.form();
    struct Row {
        const Control* c;
        Rect r;
    };
    const Row rows[] = {
        {&f.frmMain, {0, 0, 10960, 5790}},      {&f.cmdClock, {5760, 80, 1065, 300}},
        {&f.cmdSprint, {6840, 80, 1185, 300}},  {&f.cmdBttn[0], {8040, 80, 1455, 320}},
        {&f.cmdBttn[1], {9480, 80, 1215, 320}}, {&f.SSTab1, {120, 120, 10605, 4815}},
        {&f.picMscope, {120, 120, 4935, 4095}}, {&f.panScon, {5200, 120, 4960, 4095}},
        {&f.panDlog, {5160, 120, 5055, 4095}},  {&f.StatusBar1, {0, 5025, 10755, 300}},
        {&f.picScope, {120, 480, 4695, 3375}},  {&f.picDmm, {120, 480, 4695, 3495}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.c->left(), row.r.left) << row.c->name.toStdString();
        EXPECT_EQ(row.c->top(), row.r.top) << row.c->name.toStdString();
        EXPECT_EQ(row.c->width(), row.r.width) << row.c->name.toStdString();
        EXPECT_EQ(row.c->height(), row.r.height) << row.c->name.toStdString();
    }
}

}  // namespace
}  // namespace rovozo::test

namespace rovozo::test {
namespace {

TEST(TabPolling, RestartKeepsTheIntervalOfTheLastStart) {
    ScopeFixture fx;
    auto& f = fx.form();
    f.txtSTime.setText("2");
    f.cmdStart.click();
    f.txtSTime.setText("7");  // edited, not confirmed
    fx.ctx->ch.AckSeen = true;
    f.SSTab1.setTab(1);
    f.SSTab1.setTab(0);
    EXPECT_TRUE(f.tmrInt.enabled());
    EXPECT_EQ(f.tmrInt.interval(), 2000);
}

}  // namespace
}  // namespace rovozo::test
