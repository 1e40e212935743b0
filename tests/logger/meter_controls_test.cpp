#include <gtest/gtest.h>

#include "logger_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

struct MeterBase : LoggerFixture {
    MeterBase() {
        port.answer = [](const QString&) { return ack(); };
    }
    // Selects a function as the "dfn" reply does: no command.
    void showFunction(int i) {
        ctx.ch.RxUpdate = true;
        f.optFun[i].setValue(true);
        ctx.ch.RxUpdate = false;
    }
};

struct MeterTest : ::testing::Test, MeterBase {};

struct FunctionCase {
    int mode, before, clicked;
    const char* sent;
};

class FunctionTest : public ::testing::TestWithParam<FunctionCase>, public MeterBase {};

TEST_P(FunctionTest, FunctionButtonSendsModeAndFunction) {
    selectMode(GetParam().mode);
    showFunction(GetParam().before);
    f.optFun[GetParam().clicked].userClick();
    EXPECT_EQ(port.sent, QStringList({GetParam().sent}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, FunctionTest,
                         ::testing::Values(FunctionCase{0, 0, 2, "DFN12;DFN??;DPS??"},
                                           FunctionCase{3, 0, 3, "DFN43;DFN??;DPS??"},
                                           FunctionCase{4, 1, 7, "DFN57;DFN??;DPS??"},
                                           FunctionCase{1, 5, 5, "DFN25;DFN??;DPS??"}));

TEST_F(MeterTest, FunctionChangeInTrendModeRestartsThePlotEvenFromAReply) {
    selectMode(LoggerModes::TrendPlot);
    f.picTrd.line(0, 0, 1, 1, colors::Red);
    f.barTrd.setValue(40);
    ctx.log.LogEnd = true;
    f.cmdLoad[1].setEnabled(false);
    showFunction(4);
    EXPECT_TRUE(f.picTrd.lines().empty());
    EXPECT_EQ(f.barTrd.value(), 0);
    EXPECT_TRUE(f.cmdLoad[1].enabled());
    EXPECT_TRUE(port.sent.isEmpty());
}

TEST_F(MeterTest, FunctionClickWhileAMemoryPageIsShownSendsNothing) {
    selectMode(LoggerModes::DataLogger);
    ctx.ch.RxUpdate = true;
    f.chkMld.setValue(1);
    ctx.ch.RxUpdate = false;
    port.sent.clear();
    f.optFun[1].userClick();
    EXPECT_TRUE(port.sent.isEmpty());
}

TEST_F(MeterTest, ModeListSendsModeThenParametersAndLaysOutPanels) {
    showFunction(4);
    f.cmbDmod.setListIndex(LoggerModes::TrendPlot);
    EXPECT_EQ(port.sent, QStringList({"DFN54;DFN??", "DPS??"}));
    EXPECT_TRUE(f.picStm.visible());
    EXPECT_FALSE(f.chkLog0.visible());
}

TEST_F(MeterTest, ModeListWithoutFunctionSendsEight) {
    for (auto& b : f.optFun) EXPECT_FALSE(b.value());
    f.cmbDmod.setListIndex(LoggerModes::Compare);
    EXPECT_EQ(port.sent, QStringList({"DFN48;DFN??", "DPS??"}));
    EXPECT_TRUE(f.picSwin[1].visible());
}

TEST_F(MeterTest, ModeFromAReplySendsNothingAndLeavesPanels) {
    selectMode(LoggerModes::Record);
    ctx.ch.RxUpdate = true;
    f.cmbDmod.setListIndex(LoggerModes::TrendPlot);
    ctx.ch.RxUpdate = false;
    EXPECT_TRUE(port.sent.isEmpty());
    EXPECT_TRUE(f.picSwin[1].visible());  // the "dfn" reply lays them out itself
}

struct CommandCase {
    const char* name;
    std::function<void(MainForm&)> act;
    QStringList sent;
    int beeps;  // transKcmd beeps before sending
};

class CommandTest : public ::testing::TestWithParam<CommandCase>, public MeterBase {};

TEST_P(CommandTest, SendsItsCommand) {
    GetParam().act(f);
    EXPECT_EQ(port.sent, GetParam().sent);
    EXPECT_EQ(fakes.beeper.count, GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, CommandTest,
    ::testing::Values(CommandCase{"AutoOn", [](MainForm& f) { f.chkDmAt.userClick(); }, {"DRGat;DRG??"}, 0},
                      CommandCase{"AutoOff",
                                  [](MainForm& f) {
                                      f.chkDmAt.userClick();
                                      f.chkDmAt.userClick();
                                  },
                                  {"DRGat;DRG??", "DRGmn;DRG??"},
                                  0},
                      CommandCase{"RangeDown", [](MainForm& f) { f.mrgUD[0].userClick(); }, {"DRGdn;DRG??"}, 0},
                      CommandCase{"RangeUp", [](MainForm& f) { f.mrgUD[1].userClick(); }, {"DRGup;DRG??"}, 0},
                      CommandCase{"HoldOn", [](MainForm& f) { f.chkHold.userClick(); }, {"DHDon;STS??"}, 0},
                      CommandCase{"HoldOff",
                                  [](MainForm& f) {
                                      f.chkHold.userClick();
                                      f.chkHold.userClick();
                                  },
                                  {"DHDon;STS??", "DHDof;STS??"},
                                  0},
                      CommandCase{"MemoryHoldOn", [](MainForm& f) { f.chkMhld.userClick(); }, {"DHDon;STS??"}, 1},
                      CommandCase{"MemoryHoldOff",
                                  [](MainForm& f) {
                                      f.chkMhld.userClick();
                                      f.chkMhld.userClick();
                                  },
                                  {"DHDon;STS??", "DHDof;STS??"},
                                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeterTest, RepliesMirroringHoldAndRangeSendNothing) {
    ctx.ch.RxUpdate = true;
    f.chkHold.setValue(1);
    f.chkMhld.setValue(1);
    f.chkDmAt.setValue(1);
    ctx.ch.RxUpdate = false;
    EXPECT_TRUE(port.sent.isEmpty());
    EXPECT_EQ(fakes.beeper.count, 0);
}

TEST_F(MeterTest, AutoRangeInTrendModeRestartsThePlot) {
    selectMode(LoggerModes::TrendPlot);
    f.picTrd.line(0, 0, 1, 1, colors::Red);
    f.chkDmAt.userClick();
    EXPECT_TRUE(f.picTrd.lines().empty());
    EXPECT_EQ(port.sent, QStringList({"DRGat;DRG??"}));
}

struct PageCase {
    const char* text;
    int arrow;  // -1: tick "Load" instead
    bool loadTicked;
    const char* shown;
    const char* sent;
};

class PageTest : public ::testing::TestWithParam<PageCase>, public MeterBase {};

TEST_P(PageTest, PageArrowsClampAndSendHex) {
    const auto& p = GetParam();
    f.txtMad.setText(p.text);
    if (p.loadTicked) {
        f.chkMld.setValue(1);
        port.sent.clear();
    }
    if (p.arrow >= 0) f.madUD[p.arrow].userClick();
    EXPECT_EQ(f.txtMad.text(), p.shown);
    EXPECT_EQ(port.sent, p.sent ? QStringList({p.sent}) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageTest,
    ::testing::Values(PageCase{"15", 1, true, "15", "MEM0F"}, PageCase{"15", 1, false, "15", nullptr},
                      PageCase{"00", 0, true, "00", "MEM00"}, PageCase{"00", 0, false, "00", nullptr},
                      PageCase{"09", 1, true, "10", "MEM0A"}, PageCase{"10", 0, false, "09", nullptr},
                      PageCase{"abc", 1, false, "01", nullptr}, PageCase{"99", 0, true, "15", "MEM0F"},
                      PageCase{"-3", 1, false, "00", nullptr}, PageCase{" 4x", 1, true, "05", "MEM05"}));

struct LoadCase {
    const char* text;
    const char* sent;
};

class LoadPageTest : public ::testing::TestWithParam<LoadCase>, public MeterBase {};

TEST_P(LoadPageTest, TickingLoadSendsThePageInHexAndLeavesTheText) {
    f.txtMad.setText(GetParam().text);
    f.chkMld.userClick();
    EXPECT_EQ(port.sent, QStringList({GetParam().sent}));
    EXPECT_EQ(f.txtMad.text(), GetParam().text);
    EXPECT_EQ(f.chkMld.foreColor(), colors::Red);
    EXPECT_EQ(fakes.beeper.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Pages, LoadPageTest,
                         ::testing::Values(LoadCase{"7", "MEM07"}, LoadCase{"10", "MEM0A"}, LoadCase{"15", "MEM0F"},
                                           LoadCase{"40", "MEM0F"}, LoadCase{"", "MEM00"}));

TEST_F(MeterTest, UntickingLoadSendsNothingAndRestoresTheColour) {
    f.chkMld.userClick();
    port.sent.clear();
    f.chkMld.userClick();
    EXPECT_TRUE(port.sent.isEmpty());
    EXPECT_EQ(f.chkMld.foreColor(), colors::ButtonText);
}

}  // namespace
