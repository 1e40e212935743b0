#include <gtest/gtest.h>

#include "app/main_form.h"
#include "platform/codepage.h"
#include "platform/controls.h"

using namespace rovozo;

TEST(Controls, ProgrammaticChangesRaiseEventsSynchronouslyOnlyOnChange) {
    CheckBox box;
    int clicks = 0;
    box.onClick = [&] { ++clicks; EXPECT_EQ(box.value(), 1); };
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
