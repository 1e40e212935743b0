#include "replies/reply_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

TEST_F(ReplyTest, TablesHaveTheirLengthsAndEmptyTails) {
    const auto& rep = ctx.rep;
    EXPECT_EQ(rep.VdivText.size(), 13u);
    EXPECT_EQ(rep.VdivText[0], "50mV");
    EXPECT_EQ(rep.VdivText[2], "0.2V");
    EXPECT_EQ(rep.VdivText[12], "500V");
    for (const auto& t : rep.VdivText) EXPECT_FALSE(t.isEmpty());

    EXPECT_EQ(rep.OhmText.size(), 5u);
    EXPECT_EQ(rep.OhmText[0], "2k");
    EXPECT_EQ(rep.OhmText[3], "2M");
    EXPECT_TRUE(rep.OhmText[4].isEmpty());

    EXPECT_EQ(rep.TdivText.size(), 26u);
    EXPECT_EQ(rep.TdivText[0], "1uS");
    EXPECT_EQ(rep.TdivText[6], "0.1mS");
    EXPECT_EQ(rep.TdivText[20], "5S");
    for (int i = 0; i <= 20; ++i) EXPECT_FALSE(rep.TdivText[i].isEmpty()) << i;
    for (int i = 21; i <= 25; ++i) EXPECT_TRUE(rep.TdivText[i].isEmpty()) << i;

    EXPECT_EQ(rep.SpanText.size(), 13u);
    EXPECT_EQ(rep.SpanText[0], "20Sec");
    EXPECT_EQ(rep.SpanText[8], "1Hour");
    EXPECT_EQ(rep.SpanText[11], "10Hour");
    EXPECT_TRUE(rep.SpanText[12].isEmpty());
}

TEST_F(ReplyTest, InitListFillsTheListsWithoutSelectingAMode) {
    const QStringList modes = {"DATA LOGGER", "RECORD MODE", "RELATIVE MODE", "COMPARE MODE", "TREND PLOT"};
    EXPECT_EQ(f.cmbDmod.items(), modes);
    EXPECT_EQ(f.cmbDmod.listIndex(), -1);
    const QStringList functions = {"DCV", "ACV", "OHM", "BZ", "Hz", "RPM", "Pulse Width", "Duty"};
    EXPECT_EQ(f.cmbFun.items(), functions);
    EXPECT_EQ(f.cmbFun.listIndex(), 0);
    EXPECT_EQ(ctx.log.SpanIdx, 0);
    EXPECT_EQ(f.lblStm.caption(), "20Sec");
}

TEST_F(ReplyTest, InitListLaysOutTheLogGrid) {
    auto& g = f.grdLog;
    const char* headings[4] = {"  R/No", "Time", "Reading", "    Remarks"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.textMatrix(0, c), headings[c]);
    EXPECT_EQ(g.colWidth(0), 900);
    EXPECT_EQ(g.colWidth(1), 1200);  // the layout's width, untouched
    EXPECT_EQ(g.colWidth(2), 1200);
    EXPECT_EQ(g.colWidth(3), 1500);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.colAlignment(c), Grid::Align::Center);
    EXPECT_EQ(g.colAlignment(3), Grid::Align::General);
    EXPECT_EQ(g.rows(), 13);
}

TEST_F(ReplyTest, InitListTwiceKeepsTheListsSingle) {
    ctx.labels->initList();
    EXPECT_EQ(f.cmbDmod.listCount(), 5);
    EXPECT_EQ(f.cmbFun.listCount(), 8);
}

TEST(LabelTablesModel, DwellOnlyForTheOneModel) {
    const std::pair<QString, int> cases[] = {{"R7830", 9}, {"R7830 ", 9},    {"  R7830  ", 9},
                                             {"R7710", 8}, {"R7830X", 8},    {"r7830", 8},
                                             {"", 8},      {"R7830\x03", 8}, {"\tR7830", 8}};
    for (const auto& [model, count] : cases) {
        FakeServices fakes;
        WindowProgram ctx(fakes.services());
        ctx.ch.RxUpdate = true;
        ctx.link.ModelId = model;
        ctx.labels->initList();
        EXPECT_EQ(ctx.form.cmbFun.listCount(), count) << model.toStdString();
        if (count == 9) {
            EXPECT_EQ(ctx.form.cmbFun.item(8), "Dwell");
        }
    }
}

}  // namespace
