// "lgd" blocks as the instrument sends them, parsed into records.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "protocol/logger_block.h"

using namespace rovozo;
using namespace rovozo::protocol;

namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A record of 24 characters: number, blank, time, blank, reading (unit last), blank.
std::string record(const std::string& number, const std::string& time, const std::string& reading) {
    return number + " " + time + " " + reading + " ";
}
const std::string Dcv = record("00001", "12:00:01", "  1.234\x95");  // unit byte 0x95
const std::string Freq = record("00002", "12:00:02", "1.000kHz");
const std::string End = record("00003", "--EOD---", "  0.000\x95");
const std::string Duty = record("00004", "12:00:04", "  50.0% ");  // "%" then a blank

std::string block(const std::string& records) { return "\x02lgd:" + records + "\x03"; }

struct Expected {
    const char* number;
    const char* time;
    std::string reading;  // code-page bytes
    bool end;
};

struct Case {
    const char* name;
    std::string frame;
    std::vector<Expected> records;
    bool whole;
    int held;
};

std::vector<Case> cases() {
    return {
        {"Empty", block(""), {}, true, 0},
        {"OneRecord", block(Dcv), {{"00001", "12:00:01", "  1.234\x95", false}}, true, 1},
        {"Two",
         block(Dcv + Freq),
         {{"00001", "12:00:01", "  1.234\x95", false}, {"00002", "12:00:02", "1.000kHz", false}},
         true,
         2},
        // Whatever follows the end record is not data.
        {"EndInTheMiddle",
         block(Dcv + End + Freq),
         {{"00001", "12:00:01", "  1.234\x95", false}, {"00003", "--EOD---", "  0.000\x95", true}},
         true,
         3},
        {"EndFirst", block(End), {{"00003", "--EOD---", "  0.000\x95", true}}, true, 1},
        // Bytes lost on the way: the short remainder is no record, but it counts as one held.
        {"ShortRemainder", block(Dcv + Freq.substr(0, 10)), {{"00001", "12:00:01", "  1.234\x95", false}}, false, 2},
        {"OnlyARemainder", block(Dcv.substr(0, 23)), {}, false, 1},
        // No ETX behind the data: everything after the key is data.
        {"NoEtx", "\x02lgd:" + Dcv, {{"00001", "12:00:01", "  1.234\x95", false}}, true, 1},
        {"KeyOnly", "\x02lgd\x03", {}, false, 0},
        {"Nothing", "", {}, false, 0},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LoggerBlockCase : public ::testing::TestWithParam<Case> {};

TEST_P(LoggerBlockCase, Records) {
    const Case& c = GetParam();
    const LoggerBlock b = parseLoggerBlock(bytes(c.frame));
    EXPECT_EQ(b.whole, c.whole);
    EXPECT_EQ(b.heldRecords, c.held);
    ASSERT_EQ(b.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        const Expected& e = c.records[i];
        const LoggerRecord& r = b.records[i];
        EXPECT_EQ(r.number, e.number) << i;
        EXPECT_EQ(r.time, e.time) << i;
        EXPECT_EQ(r.reading, codepage::decode(QByteArray::fromStdString(e.reading))) << i;
        EXPECT_EQ(r.isEnd(), e.end) << i;
        EXPECT_EQ(r.unit22, static_cast<std::uint8_t>(e.reading[6])) << i;
        EXPECT_EQ(r.unit23, static_cast<std::uint8_t>(e.reading[7])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, LoggerBlockCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoggerRecord, OnlyTheTrimmedEightCharacterMarkerEnds) {
    const std::pair<std::string, bool> times[] = {
        {"--EOD---", true}, {"--EOD-- ", false}, {" --EOD--", false}, {"--eod---", false}, {"12:00:01", false}};
    for (const auto& [time, end] : times) {
        const LoggerBlock b = parseLoggerBlock(bytes(block(record("00009", time, "  1.234\x95"))));
        ASSERT_EQ(b.records.size(), 1u);
        EXPECT_EQ(b.records[0].isEnd(), end) << time;
    }
}

TEST(LoggerRecord, RemarkFromTheUnitBytes) {
    struct Row {
        std::uint8_t at22, at23;
        const char* remark;
    };
    const Row rows[] = {
        {'%', ' ', "Dty"},      {'S', ' ', "P/W"},        {'k', ' ', "OHM or BZ"}, {0x9C, ' ', "RPM"},
        {'A', ' ', "Check!!"},  {'0', ' ', "Check!!"},    {'m', 'S', "P/W"},       {'m', 'V', "DCV or ACV"},
        {'H', 'z', "FRQ (Hz)"}, {'k', 0x8C, "OHM or BZ"}, {' ', 0x95, "DCV"},      {'m', 0x96, "ACV"},
        {' ', 'A', "Check!!"},  {' ', 'v', "Check!!"},    {'%', 0x00, "Check!!"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LoggerRecord::remarkFor(row.at22, row.at23), row.remark) << int(row.at22) << ' ' << int(row.at23);
    }
    // Read from the record itself: positions 22 and 23.
    const LoggerBlock b = parseLoggerBlock(bytes(block(Dcv + Freq + Duty)));
    ASSERT_EQ(b.records.size(), 3u);
    EXPECT_EQ(b.records[0].remark(), "DCV");
    EXPECT_EQ(b.records[1].remark(), "FRQ (Hz)");
    EXPECT_EQ(b.records[2].remark(), "Dty");
}

}  // namespace
