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

INSTANTIATE_TEST_SUITE_P(
    Table, RemarkTest,
    ::testing::Values(RemarkCase{'%', ' ', "Dty"}, RemarkCase{'S', ' ', "P/W"}, RemarkCase{'k', ' ', "OHM or BZ"},
                      RemarkCase{0x9C, ' ', "RPM"}, RemarkCase{'m', ' ', "Check!!"},
                      RemarkCase{' ', ' ', "Check!!"}, RemarkCase{'m', 'S', "P/W"},
                      RemarkCase{'m', 'V', "DCV or ACV"}, RemarkCase{'H', 'z', "FRQ (Hz)"},
                      RemarkCase{'k', 0x8C, "OHM or BZ"}, RemarkCase{'m', 0x95, "DCV"},
                      RemarkCase{'m', 0x96, "ACV"}, RemarkCase{'m', 'A', "Check!!"},
                      RemarkCase{'%', 'A', "Check!!"}));

TEST_F(LogFramesTest, UnitSymbolsAreShownThroughTheCodePage) {
    dspLog(lgd(record("00001", "12:00:01", "12.34\xB5V ")));
    EXPECT_EQ(cell(1, 2), QString::fromUtf8("12.34\u00B5V "));
}

struct GrowthCase {
    int row;
    int rowsAfter;
    int topAfter;
};

class GrowthTest : public ::testing::TestWithParam<GrowthCase>, public LoggerFixture {};

TEST_P(GrowthTest, BlockRowAboveTenGrowsAndScrollsByOne) {
    ctx.log.LogRow = static_cast<std::int16_t>(GetParam().row);
    f.grdLog.setTopRow(1);
    dspLog(lgd(reading(7)));
    EXPECT_EQ(cell(GetParam().row, 0), "00007");
    EXPECT_EQ(f.grdLog.rows(), GetParam().rowsAfter);
    EXPECT_EQ(f.grdLog.topRow(), GetParam().topAfter);
    EXPECT_EQ(ctx.log.LogRow, GetParam().row + 1);
}

TEST_P(GrowthTest, LiveRowFollowsTheSameRule) {
    ctx.log.LogRow = static_cast<std::int16_t>(GetParam().row);
    f.grdLog.setTopRow(1);
    EXPECT_TRUE(ctx.logFrames->writeRow("00007", "12:00:07", "01.000V "));
    EXPECT_EQ(cell(GetParam().row, 1), "12:00:07");
    EXPECT_EQ(cell(GetParam().row, 3), "");
    EXPECT_EQ(f.grdLog.rows(), GetParam().rowsAfter);
    EXPECT_EQ(f.grdLog.topRow(), GetParam().topAfter);
    EXPECT_EQ(ctx.log.LogRow, GetParam().row + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, GrowthTest,
                         ::testing::Values(GrowthCase{10, 13, 1}, GrowthCase{11, 14, 2}, GrowthCase{12, 15, 2}));

TEST_F(LogFramesTest, BlocksAppendBelowKeepTwoEmptyRowsAndFollowTheNewest) {
    for (int b = 0; b < 3; ++b) dspLog(block(1 + 8 * b, 8));
    EXPECT_EQ(ctx.log.LogRow, 25);
    EXPECT_EQ(f.grdLog.rows(), 24 + 3);
    EXPECT_EQ(f.grdLog.topRow(), 14);  // one row per reading after row 10
    EXPECT_EQ(cell(9, 0), "00009");    // the second block went below the first
    EXPECT_EQ(cell(24, 0), "00024");
}

TEST_F(LogFramesTest, GrowingNeverDropsRowsAlreadyBelow) {
    f.grdLog.setRows(40);
    f.grdLog.setTextMatrix(39, 0, "kept");
    ctx.log.LogRow = 20;
    dspLog(lgd(reading(20)));
    EXPECT_EQ(f.grdLog.rows(), 40);
    EXPECT_EQ(cell(39, 0), "kept");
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

TEST_F(LogFramesTest, HeadingRowIsNeverOverwritten) {
    ctx.log.LogRow = 0;
    dspLog(lgd(reading(1)));
    EXPECT_EQ(cell(0, 0), "  R/No");
    EXPECT_EQ(cell(1, 0), "00001");
    EXPECT_EQ(ctx.log.LogRow, 2);
}

TEST_F(LogFramesTest, FullGridEndsTheTransferWithoutOverflow) {
    constexpr int limit = LogFrames::RowLimit;
    ctx.log.LogRow = static_cast<std::int16_t>(limit - 1);
    dspLog(block(1, 3));
    EXPECT_EQ(cell(limit - 1, 0), "00001");
    EXPECT_EQ(ctx.log.LogRow, limit);
    EXPECT_TRUE(ctx.log.LogEnd);
    EXPECT_TRUE(f.cmdLoad[1].enabled());
    EXPECT_LE(f.grdLog.rows(), 32767);
    EXPECT_FALSE(ctx.logFrames->writeRow("1", "2", "3"));
    EXPECT_EQ(ctx.log.LogRow, limit);
    // A further block cannot push LogRow past its 16-bit range either.
    ctx.log.LogEnd = false;
    dspLog(block(4, 24));
    EXPECT_EQ(ctx.log.LogRow, limit);
    EXPECT_GT(ctx.log.LogRow, 0);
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
