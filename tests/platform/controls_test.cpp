#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "form/main_form.h"
#include "platform/codepage.h"
#include "platform/controls.h"

using namespace rovozo;

TEST(Controls, ProgrammaticChangesRaiseEventsSynchronouslyOnlyOnChange) {
    CheckBox box;
    int clicks = 0;
    box.onClick = [&] {
        ++clicks;
        EXPECT_EQ(box.value(), 1);
    };
    box.setValue(1);
    EXPECT_EQ(clicks, 1);
    box.onClick = [&] { ++clicks; };
    box.setValue(1);
    EXPECT_EQ(clicks, 1);
    box.userClick();
    EXPECT_EQ(box.value(), 0);
    EXPECT_EQ(clicks, 2);

    ComboBox combo;
    combo.addItem("a");
    combo.addItem("b");
    int comboClicks = 0;
    combo.onClick = [&] { ++comboClicks; };
    combo.setListIndex(1);
    EXPECT_EQ(comboClicks, 1);
    EXPECT_THROW(combo.setListIndex(2), ControlError);
    EXPECT_EQ(combo.listIndex(), 1);

    TabControl tabs;
    tabs.setTabs(2);
    int previous = -1;
    tabs.onClick = [&](int prev) { previous = prev; };
    tabs.setTab(1);
    EXPECT_EQ(previous, 0);
    EXPECT_THROW(tabs.setTab(2), ControlError);
}

TEST(Controls, RangeControlsRejectValuesOutsideTheirRange) {
    Slider s;
    s.setRange(21, 101);
    s.setValue(41);
    int changes = 0;
    s.onChange = [&] { ++changes; };
    EXPECT_THROW(s.setValue(102), ControlError);
    EXPECT_EQ(s.value(), 41);
    s.setValue(101);
    EXPECT_EQ(changes, 1);

    ProgressBar bar;
    bar.setRange(0, 119);
    bar.setValue(5);
    EXPECT_THROW(bar.setValue(120), ControlError);
    EXPECT_EQ(bar.value(), 5);

    Timer t;
    EXPECT_THROW(t.setInterval(65536), ControlError);
}

TEST(Controls, OptionGroupKeepsOneSelection) {
    MainForm f;
    int clicks = 0;
    f.optTS[1].onClick = [&] { ++clicks; };
    f.optTS[0].setValue(true);
    f.optTS[1].setValue(true);
    EXPECT_FALSE(f.optTS[0].value());
    EXPECT_TRUE(f.optTS[1].value());
    EXPECT_EQ(clicks, 1);
    f.optTS[1].setValue(true);
    EXPECT_EQ(clicks, 1);
}

TEST(Controls, GridGrowsKeepingCellsAndRejectsOutsideCells) {
    Grid g;
    g.setCols(4);
    g.setRows(13);
    g.setTextMatrix(12, 3, "x");
    g.setRows(14);
    EXPECT_EQ(g.textMatrix(12, 3), "x");
    EXPECT_EQ(g.textMatrix(13, 0), "");
    EXPECT_THROW(g.textMatrix(14, 0), ControlError);
    g.clear();
    EXPECT_EQ(g.textMatrix(12, 3), "");
    EXPECT_EQ(g.rows(), 14);
}

TEST(Controls, PictureSurfaceEraseKeepsFixedLayer) {
    PictureSurface p;
    p.addFixedLine(0, 0, 10, 10, colors::Yellow, PictureSurface::Style::Dot);
    p.line(1, 2, 3, 4, colors::Red);
    ASSERT_EQ(p.lines().size(), 1u);
    auto rev = p.revision();
    p.erase();
    EXPECT_TRUE(p.lines().empty());
    EXPECT_EQ(p.fixedLines().size(), 1u);
    EXPECT_GT(p.revision(), rev);
}

TEST(Codepage, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        auto ch = codepage::toChar(static_cast<std::uint8_t>(b));
        EXPECT_EQ(codepage::toByte(ch), b) << b;
    }
    EXPECT_EQ(codepage::toChar(0x95), QChar(0x2022));
}

// What the user (a click, typing, an assistive tool) does through a control's user call:
// it changes the value and raises the event, unless the control is disabled or hidden.
struct UserActionCase {
    const char* name;
    std::function<Control&(MainForm&)> control;
    std::function<void(MainForm&)> act;
    std::function<bool(MainForm&)> changed;
};
// Failure messages name the case.
void PrintTo(const UserActionCase& c, std::ostream* os) { *os << c.name; }

class UserActionTest : public ::testing::TestWithParam<std::tuple<UserActionCase, const char*>> {};

TEST_P(UserActionTest, ActsOnlyOnAnEnabledVisibleControl) {
    const auto& [c, state] = GetParam();
    MainForm f;
    f.cmbDmod.addItem("DATA LOGGER");
    f.cmbDmod.addItem("RECORD MODE");
    f.SSTab1.setTabs(2);
    int events = 0;
    f.chkVac[0].onClick = f.optTS[1].onClick = f.cmbDmod.onClick = [&] { ++events; };
    f.txtSTime.onChange = f.trgLvl.onChange = [&] { ++events; };
    f.SSTab1.onClick = [&](int) { ++events; };
    Control& control = c.control(f);
    if (std::string(state) == "disabled") control.setEnabled(false);
    if (std::string(state) == "hidden") control.setVisible(false);
    c.act(f);
    const bool expected = std::string(state) == "enabled";
    EXPECT_EQ(c.changed(f), expected);
    EXPECT_EQ(events, expected ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, UserActionTest,
    ::testing::Combine(
        ::testing::Values(UserActionCase{"CheckBoxClick", [](MainForm& f) -> Control& { return f.chkVac[0]; },
                                         [](MainForm& f) { f.chkVac[0].userClick(); },
                                         [](MainForm& f) { return f.chkVac[0].value() == 1; }},
                          UserActionCase{"OptionClick", [](MainForm& f) -> Control& { return f.optTS[1]; },
                                         [](MainForm& f) { f.optTS[1].userClick(); },
                                         [](MainForm& f) { return f.optTS[1].value(); }},
                          UserActionCase{"TextSet", [](MainForm& f) -> Control& { return f.txtSTime; },
                                         [](MainForm& f) { f.txtSTime.userSetText("0.25"); },
                                         [](MainForm& f) { return f.txtSTime.text() == "0.25"; }},
                          UserActionCase{"ComboSelect", [](MainForm& f) -> Control& { return f.cmbDmod; },
                                         [](MainForm& f) { f.cmbDmod.userSelect(1); },
                                         [](MainForm& f) { return f.cmbDmod.listIndex() == 1; }},
                          UserActionCase{"SliderSet", [](MainForm& f) -> Control& { return f.trgLvl; },
                                         [](MainForm& f) { f.trgLvl.userSetValue(150); },
                                         [](MainForm& f) { return f.trgLvl.value() == 150; }},
                          UserActionCase{"TabSelect", [](MainForm& f) -> Control& { return f.SSTab1; },
                                         [](MainForm& f) { f.SSTab1.userSelect(1); },
                                         [](MainForm& f) { return f.SSTab1.tab() == 1; }}),
        ::testing::Values("enabled", "disabled", "hidden")),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param); });
