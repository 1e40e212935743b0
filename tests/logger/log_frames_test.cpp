#include <gtest/gtest.h>

#include "logger_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

struct LogFramesTest : ::testing::Test, LoggerFixture {};

TEST_F(LogFramesTest, EndRecordSecondOfThreeEndsTheTransferThere) {
    f.cmdLoad[1].setEnabled(false);
    ctx.log.LogRow = 4;
    dspLog(lgd(record("00004", "12:00:04", "005.000V") + record("00005", "--EOD---", "        ") +
               record("00006", "12:00:06", "07.000V ")));
    EXPECT_EQ(cell(4, 0), "00004");
    EXPECT_EQ(cell(4, 1), "12:00:04");
    EXPECT_EQ(cell(4, 2), "005.000V");
    EXPECT_EQ(cell(4, 3), "DCV or ACV");
    EXPECT_EQ(cell(5, 0), "00005");
    EXPECT_EQ(cell(5, 1), "--EOD---");
    EXPECT_EQ(cell(5, 3), "");  // the marker row gets no remark
    EXPECT_EQ(cell(6, 0), "");  // the record after the marker is dropped
    EXPECT_EQ(ctx.log.LogRow, 6);
    EXPECT_TRUE(ctx.log.LogEnd);
    EXPECT_TRUE(f.cmdLoad[1].enabled());
    EXPECT_EQ(fakes.beeper.count, 1);
    EXPECT_EQ(f.grdLog.rows(), 13);
}

struct TimeCase {
    const char* time;
    bool ends;
};

class EndMarkerTest : public ::testing::TestWithParam<TimeCase>, public LoggerFixture {};

TEST_P(EndMarkerTest, OnlyTheTrimmedEightCharacterMarkerEnds) {
    dspLog(lgd(record("00001", GetParam().time, "        ") + reading(2)));
    EXPECT_EQ(ctx.log.LogEnd, GetParam().ends);
    EXPECT_EQ(ctx.log.LogRow, GetParam().ends ? 2 : 3);
    EXPECT_EQ(cell(2, 0), GetParam().ends ? "" : "00002");
    EXPECT_EQ(fakes.beeper.count, GetParam().ends ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Times, EndMarkerTest,
                         ::testing::Values(TimeCase{"--EOD---", true}, TimeCase{"--EOD-- ", false},
                                           TimeCase{" --EOD--", false}, TimeCase{"--eod---", false},
                                           TimeCase{"12:00:01", false}, TimeCase{"--EOD-D-", false}));

struct RemarkCase {
    std::uint8_t pos22, pos23;
    const char* remark;
};

class RemarkTest : public ::testing::TestWithParam<RemarkCase>, public LoggerFixture {};

TEST_P(RemarkTest, UnitBytesChooseTheRemark) {
    const auto& p = GetParam();
    QByteArray value = "0012.3";
    value += char(p.pos22);
    value += char(p.pos23);
    // A "z" reading before it: a row without a table entry must not inherit its remark.
    dspLog(lgd(record("00001", "12:00:01", "001.00Hz") + record("00002", "12:00:02", value)));
    EXPECT_EQ(cell(1, 3), "FRQ (Hz)");
    EXPECT_EQ(cell(2, 3), QString::fromLatin1(p.remark));
    EXPECT_EQ(cell(2, 2), codepage::decode(value));
}

INSTANTIATE_TEST_SUITE_P(Table, RemarkTest,
                         ::testing::Values(RemarkCase{'%', ' ', "Dty"}, RemarkCase{'S', ' ', "P/W"},
                                           RemarkCase{'k', ' ', "OHM or BZ"}, RemarkCase{0x9C, ' ', "RPM"},
                                           RemarkCase{'m', ' ', "Check!!"}, RemarkCase{' ', ' ', "Check!!"},
                                           RemarkCase{'m', 'S', "P/W"}, RemarkCase{'m', 'V', "DCV or ACV"},
                                           RemarkCase{'H', 'z', "FRQ (Hz)"}, RemarkCase{'k', 0x8C, "OHM or BZ"},
                                           RemarkCase{'m', 0x95, "DCV"}, RemarkCase{'m', 0x96, "ACV"},
                                           RemarkCase{'m', 'A', "Check!!"}, RemarkCase{'%', 'A', "Check!!"}));

TEST_F(LogFramesTest, UnitSymbolsAreShownThroughTheCodePage) {
    dspLog(lgd(record("00001", "12:00:01", "12.34\xB5V ")));
    EXPECT_EQ(cell(1, 2), QString::fromUtf8("12.34\u00B5V "));
}

// One row rule for the recall's blocks and the live "drt" rows: both reach the grid
// through the command channel, as the instrument's answers do.
enum class Writer { Recall, Live };

struct RowCase {
    const char* name;
    int logRow;      // LogRow before the reading
    int gridRows;    // the grid's row count before it
    int rowWritten;  // -1: the grid is full and takes no row
    int rowsAfter, topAfter;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

constexpr int Limit = LogFrames::RowLimit;

class RowRuleTest : public ::testing::TestWithParam<std::tuple<Writer, RowCase>>, public LoggerFixture {};

TEST_P(RowRuleTest, RecallAndLiveRowsShareOneRule) {
    const auto [writer, c] = GetParam();
    const QByteArray number = "00007", time = "12:00:07", value = "001.234V";
    port.answer = [&](const QString& cmd) -> QByteArray {
        if (cmd == "DPC03") return lgd(record(number, time, value));
        if (cmd == "DRT??") return frame("drt:" + number + time + value);
        return {};
    };
    selectMode(LoggerModes::DataLogger);
    f.SSTab1.setTab(1);
    f.panTrd.setVisible(false);
    f.grdLog.setRows(c.gridRows);
    f.grdLog.setTextMatrix(c.gridRows - 1, 0, "last");  // a row below, from a loaded log
    f.grdLog.setTopRow(1);
    ctx.logFrames->writeHeadings();
    f.cmdLoad[1].setEnabled(false);
    ctx.log.LogRow = static_cast<std::int16_t>(c.logRow);

    ctx.channel->sendCmd(writer == Writer::Recall ? "DPC03" : "DRT??");

    if (c.rowWritten >= 0) {
        EXPECT_EQ(cell(c.rowWritten, 0), "00007");
        EXPECT_EQ(cell(c.rowWritten, 1), "12:00:07");
        EXPECT_EQ(cell(c.rowWritten, 2), "001.234V");
        EXPECT_EQ(cell(c.rowWritten, 3), writer == Writer::Recall ? "DCV or ACV" : "");
        EXPECT_EQ(ctx.log.LogRow, c.rowWritten + 1);
        EXPECT_FALSE(ctx.log.LogEnd);
        EXPECT_EQ(fakes.beeper.count, 0);
    } else {
        // A full grid keeps every row and ends the log, once.
        EXPECT_EQ(ctx.log.LogRow, c.logRow);
        EXPECT_TRUE(ctx.log.LogEnd);
        EXPECT_TRUE(f.cmdLoad[1].enabled());
        EXPECT_EQ(fakes.beeper.count, 1);
        ctx.channel->sendCmd(writer == Writer::Recall ? "DPC03" : "DRT??");
        EXPECT_EQ(fakes.beeper.count, 1);
        EXPECT_EQ(ctx.log.LogRow, c.logRow);
    }
    EXPECT_EQ(f.grdLog.rows(), c.rowsAfter);
    EXPECT_EQ(f.grdLog.topRow(), c.topAfter);
    EXPECT_EQ(cell(0, 0), "  R/No");
    if (c.rowWritten != c.gridRows - 1) {
        EXPECT_EQ(cell(c.gridRows - 1, 0), "last");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowRuleTest,
    ::testing::Combine(::testing::Values(Writer::Recall, Writer::Live),
                       ::testing::Values(RowCase{"First", 1, 13, 1, 13, 1}, RowCase{"Tenth", 10, 13, 10, 13, 1},
                                         RowCase{"EleventhGrowsAndScrolls", 11, 13, 11, 14, 2},
                                         RowCase{"Twelfth", 12, 13, 12, 15, 2},
                                         RowCase{"BeyondTheGridGrowsToIt", 40, 13, 40, 43, 2},
                                         RowCase{"LongerGridIsNeverShrunk", 20, 40, 20, 40, 2},
                                         RowCase{"HeadingRowIsNeverWritten", 0, 13, 1, 13, 1},
                                         RowCase{"NegativeRowStartsAtOne", -7, 13, 1, 13, 1},
                                         RowCase{"LastRowBeforeTheLimit", Limit - 1, Limit, Limit - 1, Limit + 2, 2},
                                         RowCase{"FullGrid", Limit, Limit + 2, -1, Limit + 2, 1})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == Writer::Recall ? "Recall_" : "Live_") +
               std::get<1>(info.param).name;
    });

// The end markers of a live log, written where the next reading would go without
// taking its row: by the status that reports the log stopped, and by the poll that
// fetched the last reading after it.
enum class MarkerSource { Status, Poll };

struct MarkerCase {
    const char* name;
    int logRow;
    int markedRow;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class EndMarkerRowTest : public ::testing::TestWithParam<std::tuple<MarkerSource, MarkerCase>>, public LoggerFixture {};

TEST_P(EndMarkerRowTest, MarkerGoesToLogRowAndNeverToTheHeadings) {
    const auto [source, c] = GetParam();
    port.answer = [](const QString& cmd) { return cmd == "STS??" ? frame("sts:00") : ack(); };
    selectMode(LoggerModes::DataLogger);
    f.SSTab1.setTab(1);
    ctx.logFrames->writeHeadings();
    ctx.log.LogRow = static_cast<std::int16_t>(c.logRow);
    QString marker;
    if (source == MarkerSource::Status) {
        f.chkLog1.setCaption("Stop");
        ctx.channel->sendCmd("STS??");
        marker = "--EOD---";
    } else {
        ctx.sampling->cmdStart_Click();
        ctx.log.DrtReady = true;
        ctx.log.LogEnd = true;
        f.tmrInt.tick();
        marker = "--EOD--";
    }
    ASSERT_GT(f.grdLog.rows(), c.markedRow);
    EXPECT_EQ(cell(c.markedRow, 1), marker);
    EXPECT_EQ(ctx.log.LogRow, c.logRow);
    EXPECT_TRUE(ctx.log.LogEnd);
    for (int col = 0; col < 4; ++col) EXPECT_EQ(cell(0, col), LogFrames::headings()[col]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EndMarkerRowTest,
    ::testing::Combine(::testing::Values(MarkerSource::Status, MarkerSource::Poll),
                       ::testing::Values(MarkerCase{"InsideTheGrid", 3, 3}, MarkerCase{"BeyondTheGrid", 20, 20},
                                         MarkerCase{"HeadingRow", 0, 1}, MarkerCase{"NegativeRow", -4, 1})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == MarkerSource::Status ? "Status_" : "Poll_") +
               std::get<1>(info.param).name;
    });

TEST_F(LogFramesTest, BlocksAppendBelowKeepTwoEmptyRowsAndFollowTheNewest) {
    for (int b = 0; b < 3; ++b) dspLog(block(1 + 8 * b, 8));
    EXPECT_EQ(ctx.log.LogRow, 25);
    EXPECT_EQ(f.grdLog.rows(), 24 + 3);
    EXPECT_EQ(f.grdLog.topRow(), 14);  // one row per reading after row 10
    EXPECT_EQ(cell(9, 0), "00009");    // the second block went below the first
    EXPECT_EQ(cell(24, 0), "00024");
}

TEST_F(LogFramesTest, PartialTrailingRecordIsDropped) {
    dspLog(lgd(reading(1) + reading(2) + QByteArray("00003 12:00:03 01.2")));
    EXPECT_EQ(cell(2, 0), "00002");
    EXPECT_EQ(cell(3, 0), "");
    EXPECT_EQ(ctx.log.LogRow, 3);
}

class NoDataTest : public ::testing::TestWithParam<const char*>, public LoggerFixture {};

TEST_P(NoDataTest, FrameWithoutAWholeRecordChangesNothing) {
    const QByteArray bytes = QByteArray::fromHex(GetParam());
    dspLog(bytes);
    EXPECT_EQ(ctx.log.LogRow, 1);
    EXPECT_FALSE(ctx.log.LogEnd);
    EXPECT_EQ(cell(1, 0), "");
    EXPECT_EQ(fakes.beeper.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, NoDataTest,
                         ::testing::Values("", "02", "026c676420", "026c67642003", "026c6764203030303103"));

TEST_F(LogFramesTest, CountBeyondTheBufferReadsOnlyTheBuffer) {
    QByteArray r;
    while (r.size() + 24 < 596) r += reading(1 + r.size() / 24);
    load(lgd(r));
    ctx.ch.RxCnt = 100000;  // a count the buffer cannot hold
    ctx.logFrames->dspLog();
    EXPECT_EQ(ctx.log.LogRow, 1 + (600 - 5) / 24);
}

TEST_F(LogFramesTest, BlockReachingTheLimitKeepsItsRowsUpToItAndEnds) {
    ctx.log.LogRow = static_cast<std::int16_t>(LogFrames::RowLimit - 1);
    dspLog(block(1, 3));
    EXPECT_EQ(cell(LogFrames::RowLimit - 1, 0), "00001");
    EXPECT_EQ(ctx.log.LogRow, LogFrames::RowLimit);
    EXPECT_TRUE(ctx.log.LogEnd);
    EXPECT_TRUE(f.cmdLoad[1].enabled());
    EXPECT_LE(f.grdLog.rows(), 32767);
}

TEST_F(LogFramesTest, GridClickBeeps) {
    f.grdLog.userClick();
    EXPECT_EQ(fakes.beeper.count, 1);
}

}  // namespace

namespace {

// Frames of any length and content, on any LogRow: the grid stays consistent and
// nothing is read or written outside the buffer or the grid.
TEST(LogFramesRobustness, ArbitraryFramesKeepTheGridConsistent) {
    LoggerFixture fx;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        const int length = static_cast<int>(next() % 700);
        QByteArray bytes(length, '\0');
        for (auto& b : bytes) b = static_cast<char>(next() & 0xFF);
        if (length > 0 && next() % 2) bytes[0] = 2;
        if (round % 97 == 0) fx.ctx.log.LogRow = static_cast<std::int16_t>(next() % 40000 - 4000);
        if (round % 89 == 0) fx.ctx.log.LogEnd = false;
        fx.load(bytes);
        if (round % 13 == 0) fx.ctx.ch.RxCnt = static_cast<int>(next() % 2000) - 500;
        ASSERT_NO_THROW(fx.ctx.logFrames->dspLog()) << round;
        const int row = fx.ctx.log.LogRow;
        if (row >= 1) {
            EXPECT_LE(row, LogFrames::RowLimit) << round;
            EXPECT_GE(fx.f.grdLog.rows(), std::min(row, LogFrames::RowLimit)) << round;
        }
        EXPECT_LE(fx.f.grdLog.rows(), 32767) << round;
        EXPECT_EQ(fx.cell(0, 0), "  R/No") << round;
    }
}

}  // namespace
