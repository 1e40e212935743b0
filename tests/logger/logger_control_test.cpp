#include <gtest/gtest.h>

#include "logger_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

struct ControlTest : ::testing::Test, LoggerFixture {
    ControlTest() {
        port.answer = [](const QString&) { return ack(); };
        selectMode(LoggerModes::DataLogger);
    }
    // The instrument's side of a recall: "DPC03" answers come from `blocks` in turn.
    void recallScript(std::vector<QByteArray> blocks) {
        auto next = std::make_shared<size_t>(0);
        port.answer = [blocks = std::move(blocks), next](const QString& cmd) -> QByteArray {
            if (cmd != "DPC03") return ack();
            if (*next >= blocks.size()) return {};
            return blocks[(*next)++];
        };
    }
};

TEST_F(ControlTest, RecallOfThreeBlocksClearsThenAsksUntilTheEnd) {
    f.grdLog.setTextMatrix(5, 0, "old");
    ctx.log.LogRow = 6;
    f.cmdLoad[1].setEnabled(false);
    recallScript({block(1, 24), block(25, 24), block(49, 5, true)});
    f.chkLog0.userClick();
    EXPECT_EQ(port.sent, QStringList({"DPC02", "DPC02;STS??", "DPC03", "DPC03", "DPC03"}));
    EXPECT_EQ(cell(1, 0), "00001");
    EXPECT_EQ(cell(5, 0), "00005");  // cleared before the first block
    EXPECT_EQ(cell(53, 0), "00053");
    EXPECT_EQ(cell(54, 1), "--EOD---");
    EXPECT_EQ(ctx.log.LogRow, 55);
    EXPECT_TRUE(ctx.log.LogEnd);
    EXPECT_TRUE(f.cmdLoad[1].enabled());
    EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), LoggerControl::RecallEnd::EndOfData);
    EXPECT_EQ(f.chkLog0.value(), 0);  // the push button is released again
}

struct BrokenRecallCase {
    const char* name;
    int goodBlocks;   // whole blocks of 24 records before the answer that ends it
    QByteArray last;  // the answer to the next "DPC03"
    LoggerControl::RecallEnd end;
    int linkMessages;  // the link's own failure report
    const char* why;   // in the recall's own message
};

void PrintTo(const BrokenRecallCase& c, std::ostream* os) { *os << c.name; }

class BrokenRecallTest : public ::testing::TestWithParam<BrokenRecallCase>, public LoggerFixture {};

TEST_P(BrokenRecallTest, RecallStopsKeepsEveryRowAndSaysSo) {
    const auto& c = GetParam();
    selectMode(LoggerModes::DataLogger);
    auto count = std::make_shared<int>(0);
    port.answer = [count, c](const QString& cmd) -> QByteArray {
        if (cmd != "DPC03") return ack();
        ++*count;
        return *count <= c.goodBlocks ? block(1 + 24 * (*count - 1), 24) : c.last;
    };
    f.chkLog0.userClick();
    const int records = 24 * c.goodBlocks;
    EXPECT_EQ(port.sent.count("DPC03"), c.goodBlocks + 1);
    EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), c.end);
    EXPECT_EQ(ctx.loggerControl->lastRecall().records, records);
    EXPECT_EQ(ctx.log.LogRow, records + 1);
    if (records > 0) {
        EXPECT_EQ(cell(records, 0), QString("%1").arg(records, 5, 10, QChar('0')));
    }
    EXPECT_FALSE(ctx.log.LogEnd);

    // The row after the last record marks where it stopped, in the window only.
    EXPECT_EQ(cell(records + 1, 0), "");
    EXPECT_EQ(cell(records + 1, 1), LoggerControl::StopMarker);
    EXPECT_EQ(cell(records + 1, 3), "Recall stopped");
    EXPECT_EQ(ctx.files->logText().count("\r\n"), records + 1) << "the headings and the records";

    ASSERT_EQ(static_cast<int>(fakes.dialogs.shown.size()), c.linkMessages + 1);
    const auto& told = fakes.dialogs.shown.back();
    EXPECT_EQ(told.title, "Recall");
    EXPECT_TRUE(told.text.contains(c.why)) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QString("%1 records arrived").arg(records))) << told.text.toStdString();

    // The link works again: a new recall runs from the start, and clears the marker.
    port.sent.clear();
    port.answer = [](const QString& cmd) { return cmd == "DPC03" ? block(1, 2, true) : ack(); };
    f.chkLog0.userClick();
    EXPECT_EQ(port.sent, QStringList({"DPC02", "DPC02;STS??", "DPC03"}));
    EXPECT_TRUE(ctx.log.LogEnd);
    EXPECT_EQ(ctx.log.LogRow, 4);
    EXPECT_EQ(cell(4, 1), "");
    EXPECT_EQ(static_cast<int>(fakes.dialogs.shown.size()), c.linkMessages + 1) << "a whole recall says nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenRecallTest,
    ::testing::Values(BrokenRecallCase{"DeadLink", 2, QByteArray(), LoggerControl::RecallEnd::LinkLost, 1, "link"},
                      BrokenRecallCase{"Refused", 2, enq(), LoggerControl::RecallEnd::Refused, 0, "refused"},
                      BrokenRecallCase{"RefusedFirstBlock", 0, enq(), LoggerControl::RecallEnd::Refused, 0, "refused"},
                      BrokenRecallCase{"StatusOnly", 2, ack(), LoggerControl::RecallEnd::NoData, 0, "without records"},
                      BrokenRecallCase{"EmptyBlock", 2, lgd(""), LoggerControl::RecallEnd::NoData, 0,
                                       "without records"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, RecallThatFillsTheGridStopsThereAndSaysSo) {
    auto next = std::make_shared<int>(1);
    port.answer = [next](const QString& cmd) -> QByteArray {
        if (cmd != "DPC03") return ack();
        const QByteArray b = block(*next % 100000, 24);
        *next += 24;
        return b;  // an instrument that never sends its end record
    };
    f.chkLog0.userClick();
    EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), LoggerControl::RecallEnd::GridFull);
    EXPECT_EQ(ctx.log.LogRow, LogFrames::RowLimit);
    EXPECT_EQ(cell(LogFrames::RowLimit, 1), LoggerControl::StopMarker);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.contains(QString("%1 records arrived").arg(LogFrames::RowLimit - 1)));
}

TEST_F(ControlTest, ClickDuringARecallDoesNotStartAnother) {
    // The serial wait delivers window events: the user clicks Recall again.
    auto blocks = std::make_shared<int>(0);
    port.answer = [this, blocks](const QString& cmd) -> QByteArray {
        if (cmd != "DPC03") return ack();
        if (++*blocks == 1) f.chkLog0.userClick();
        return *blocks < 3 ? block(1 + 24 * (*blocks - 1), 24) : block(49, 1, true);
    };
    f.chkLog0.userClick();
    EXPECT_EQ(port.sent, QStringList({"DPC02", "DPC02;STS??", "DPC03", "DPC03", "DPC03"}));
    EXPECT_EQ(ctx.log.LogRow, 51);
    EXPECT_EQ(f.chkLog0.value(), 0);
}

TEST_F(ControlTest, RecallOnADeadLinkFromTheStartSendsNoBlockRequest) {
    port.answer = [](const QString&) { return QByteArray(); };
    f.grdLog.setTextMatrix(1, 0, "kept");
    f.chkLog0.userClick();
    EXPECT_EQ(port.sent, QStringList({"DPC02"}));
    EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), LoggerControl::RecallEnd::LinkLost);
    // It never began: the grid is as it was, and only the link's message is shown.
    EXPECT_EQ(cell(1, 0), "kept");
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(fakes.dialogs.shown.size(), 1u);
}

struct RecallGuardCase {
    const char* name;
    bool rxUpdate, memoryLoad;
    int mode;
};

class RecallGuardTest : public ::testing::TestWithParam<RecallGuardCase>, public LoggerFixture {};

TEST_P(RecallGuardTest, RecallDoesNothing) {
    port.answer = [](const QString&) { return ack(); };
    selectMode(GetParam().mode);
    if (GetParam().memoryLoad) {
        ctx.ch.RxUpdate = true;  // tick the box without its command
        f.chkMld.setValue(1);
        ctx.ch.RxUpdate = false;
        port.sent.clear();
    }
    f.grdLog.setTextMatrix(3, 0, "kept");
    ctx.ch.RxUpdate = GetParam().rxUpdate;
    f.chkLog0.setValue(1);
    ctx.ch.RxUpdate = false;
    EXPECT_TRUE(port.sent.isEmpty()) << port.sent.join('|').toStdString();
    EXPECT_EQ(cell(3, 0), "kept");
}

INSTANTIATE_TEST_SUITE_P(Guards, RecallGuardTest,
                         ::testing::Values(RecallGuardCase{"WhileReplyRouted", true, false, 0},
                                           RecallGuardCase{"MemoryPageShown", false, true, 0},
                                           RecallGuardCase{"TrendMode", false, false, 4},
                                           RecallGuardCase{"RecordMode", false, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, ClearEmptiesGridRestartsTrendAndSends) {
    f.grdLog.setRows(40);
    f.grdLog.setTextMatrix(20, 2, "x");
    f.grdLog.setTextMatrix(0, 0, "junk");
    f.grdLog.setTopRow(25);
    f.picTrd.line(1, 2, 3, 4, colors::Red);
    f.barTrd.setValue(50);
    ctx.log.TrendBuf[3] = "&H10";
    ctx.log.LogRow = 30;
    ctx.log.LogEnd = true;
    f.cmdLog[1].userClick();
    EXPECT_EQ(f.grdLog.rows(), 13);
    EXPECT_EQ(f.grdLog.topRow(), 1);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cell(0, c), LogFrames::headings()[c]);
    for (int r = 1; r < 13; ++r) EXPECT_EQ(cell(r, 2), "");
    EXPECT_TRUE(f.picTrd.lines().empty());
    EXPECT_EQ(f.barTrd.value(), 0);
    EXPECT_EQ(ctx.log.TrendBuf[3], "&H10");
    EXPECT_EQ(ctx.log.LogRow, 1);
    EXPECT_FALSE(ctx.log.LogEnd);
    EXPECT_EQ(port.sent, QStringList({"DPC02;STS??"}));
}

TEST_F(ControlTest, StartLoggingStartsSamplingAtHalfASecond) {
    f.txtSTime.setText("2");
    ctx.log.LogEnd = true;
    f.chkLog1.userClick();
    EXPECT_EQ(port.sent, QStringList({"DPC04;STS??"}));
    EXPECT_EQ(f.txtSTime.text(), "0.5");
    EXPECT_EQ(f.cmdStart.caption(), "Stop");
    EXPECT_TRUE(f.tmrInt.enabled());
    EXPECT_EQ(f.tmrInt.interval(), 500);
    EXPECT_FALSE(ctx.log.LogEnd);
    EXPECT_FALSE(f.cmdLoad[1].enabled());  // no loading while the log is written
}

TEST_F(ControlTest, StopLoggingEnablesLoad) {
    f.chkLog1.setCaption("Stop");
    f.cmdLoad[1].setEnabled(false);
    f.chkLog1.userClick();
    EXPECT_EQ(port.sent, QStringList({"DPC04;STS??"}));
    EXPECT_TRUE(f.cmdLoad[1].enabled());
}

TEST_F(ControlTest, StartWithFullTrendPlotOnlyEnablesLoad) {
    selectMode(LoggerModes::TrendPlot);
    f.panTrd.setVisible(true);
    f.barTrd.setValue(119);
    f.cmdLoad[1].setEnabled(false);
    f.chkLog1.userClick();
    EXPECT_TRUE(port.sent.isEmpty());
    EXPECT_TRUE(f.cmdLoad[1].enabled());
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_FALSE(f.tmrInt.enabled());
}

struct ParameterCase {
    const char* name;
    int mode;
    int option;
    const char *log0, *log1, *log2;
    int span;
    const char* sent;  // nullptr: nothing sent
};

class ParameterTest : public ::testing::TestWithParam<ParameterCase>, public LoggerFixture {};

TEST_P(ParameterTest, SetSendsTheLoggerParameters) {
    const auto& p = GetParam();
    port.answer = [](const QString&) { return ack(); };
    selectMode(p.mode);
    f.optLog[p.option].setValue(true);
    f.txtLog[0].setText(p.log0);
    f.txtLog[1].setText(p.log1);
    f.txtLog[2].setText(p.log2);
    ctx.log.SpanIdx = p.span;
    f.cmdLog[0].click();
    EXPECT_EQ(port.sent, p.sent ? QStringList({p.sent}) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ParameterTest,
    ::testing::Values(ParameterCase{"LoggerDesign", 0, 0, "00001", "00000", "17000", 0, "DPS0,00001,00000,17000;DPS??"},
                      ParameterCase{"LoggerPeak", 0, 1, "00060", "00100", "00200", 3, "DPS1,00060,00100,00200;DPS??"},
                      ParameterCase{"TrendDot", 4, 1, "0", "1", "17000", 10, "DPS1,0,1,A;DPS??"},
                      ParameterCase{"TrendLongestSpan", 4, 0, "-5", "2", "", 11, "DPS0,-5,2,B;DPS??"},
                      ParameterCase{"RecordModeHasNoParameters", 1, 0, "00001", "00000", "17000", 0, nullptr},
                      ParameterCase{"SeparatorInABox", 0, 0, "1;GTL", "00000", "17000", 0, nullptr},
                      ParameterCase{"CommaInABox", 4, 0, "0", "1,2", "", 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettingCase {
    const char* name;
    int mode;
    const char *set0, *set1;
    const char* sent;
};

class SettingTest : public ::testing::TestWithParam<SettingCase>, public LoggerFixture {};

TEST_P(SettingTest, SetSendsReferenceOrLimitsWithoutQuery) {
    const auto& p = GetParam();
    port.answer = [](const QString&) { return ack(); };
    selectMode(p.mode);
    f.cmdSetup.click();
    EXPECT_TRUE(f.picSet.visible());
    EXPECT_FALSE(f.picSwin[1].visible());
    port.sent.clear();
    f.txtSet[0].setText(p.set0);
    f.txtSet[1].setText(p.set1);
    f.cmdSet[0].click();
    EXPECT_EQ(port.sent, p.sent ? QStringList({p.sent}) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingTest,
                         ::testing::Values(SettingCase{"Relative", 2, "-1.234mV  ", "-010.0mV", "DPS-1.234mV"},
                                           SettingCase{"Compare", 3, "+020.0mV ", "-010.0mV  ", "DPS+020.0mV,-010.0mV"},
                                           SettingCase{"LeadingBlanksKept", 2, "  1.000V", "", "DPS  1.000V"},
                                           SettingCase{"SeparatorRefused", 3, "1;DPC04", "2", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// SetUp shows the instrument's own reference or limits, so that a plain "Set"
// gives the instrument back what it had.
struct SetupCase {
    const char* name;
    int mode;
    QByteArray preset;  // set on the instrument beforehand
    const char *set0, *set1;
    const char* setCommand;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class SetupShowsTheInstrumentsValues : public ::testing::TestWithParam<SetupCase>, public SimLoggerFixture {};

TEST_P(SetupShowsTheInstrumentsValues, PlainSetKeepsThem) {
    const auto& c = GetParam();
    onInstrument(QByteArray("DFN") + QByteArray::number(c.mode + 1) + "0");
    onInstrument(c.preset);
    const sim::LoggerSettings before = instrument.logger();
    f.cmbDmod.setListIndex(c.mode);
    f.cmdSetup.userClick();
    EXPECT_EQ(f.txtSet[0].text(), c.set0);
    EXPECT_EQ(f.txtSet[1].text(), c.set1);
    port.sent.clear();
    f.cmdSet[0].userClick();
    EXPECT_EQ(port.sent, QStringList({c.setCommand}));
    EXPECT_EQ(instrument.logger().reference, before.reference);
    EXPECT_EQ(instrument.logger().hiLimit, before.hiLimit);
    EXPECT_EQ(instrument.logger().loLimit, before.loLimit);
}

INSTANTIATE_TEST_SUITE_P(Modes, SetupShowsTheInstrumentsValues,
                         ::testing::Values(SetupCase{"Relative", LoggerModes::Relative, "DPS+0.250 V", "+0.250 V",
                                                     "-010.0mV", "DPS+0.250 V"},
                                           SetupCase{"Compare", LoggerModes::Compare, "DPS+1.500 V,+0.500 V",
                                                     "+1.500 V", "+0.500 V", "DPS+1.500 V,+0.500 V"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, SetupAsksAndExitReturnsToTheStatistics) {
    selectMode(LoggerModes::Relative);
    f.cmdSetup.click();
    EXPECT_EQ(port.sent, QStringList({"DPS??"}));
    f.cmdSet[1].click();
    EXPECT_FALSE(f.picSet.visible());
    EXPECT_TRUE(f.picSwin[1].visible());
    EXPECT_EQ(port.sent, QStringList({"DPS??"}));
}

TEST_F(ControlTest, OnlyAUsersPauseClickSends) {
    selectMode(LoggerModes::Record);
    ctx.ch.RxUpdate = true;  // the "sts" reply mirroring the instrument's pause
    f.chkSub.setValue(1);
    ctx.ch.RxUpdate = false;
    EXPECT_TRUE(port.sent.isEmpty());
    f.chkSub.userClick();
    EXPECT_EQ(port.sent, QStringList({"DPC01"}));
}

TEST_F(ControlTest, ResetSendsWithStatusQuery) {
    f.cmdSub[0].click();
    EXPECT_EQ(port.sent, QStringList({"DPC00;STS??"}));
}

struct SpanCase {
    int start, button, end;
    const char* caption;
};

class SpanTest : public ::testing::TestWithParam<SpanCase>, public LoggerFixture {};

TEST_P(SpanTest, ArrowsStepTheSpanWithinItsTable) {
    ctx.log.SpanIdx = GetParam().start;
    f.cmdSud[GetParam().button].click();
    EXPECT_EQ(ctx.log.SpanIdx, GetParam().end);
    EXPECT_EQ(f.lblStm.caption(), GetParam().caption);
    EXPECT_TRUE(port.sent.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, SpanTest,
                         ::testing::Values(SpanCase{11, 1, 11, "10Hour"}, SpanCase{0, 0, 0, "20Sec"},
                                           SpanCase{10, 1, 11, "10Hour"}, SpanCase{1, 0, 0, "20Sec"},
                                           SpanCase{4, 1, 5, "10Min"}, SpanCase{40, 0, 10, "5Hour"}));

TEST_F(ControlTest, FileNamePromptClearsOnMouseDown) {
    for (int i = 0; i < 2; ++i) {
        f.txtFn[i].userMouseDown();
        EXPECT_EQ(f.txtFn[i].text(), "") << i;
        f.txtFn[i].setText("run1");
        f.txtFn[i].userMouseDown();
        EXPECT_EQ(f.txtFn[i].text(), "run1") << i;
    }
}

}  // namespace
