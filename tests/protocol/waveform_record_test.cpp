// The waveform record read through its view, from records laid out byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>
#include <string>

#include "protocol/waveform_record.h"

using namespace rovozo::protocol;
using Code = WaveformRecord::Code;
using namespace std::string_literals;

namespace {

using Bytes = std::array<std::uint8_t, WaveformRecord::Size>;

// A "drs" record: the header as the instrument sends it, channel A sample k = k + 1,
// channel B sample k = 250 - k, the meter text " 12.34" + the DCV unit byte + "VDC".
Bytes liveRecord() {
    const std::string header = "\x02"
                               "drs"           // 0 STX, 1..3 tag
                               "\x11\x22\x33"  // 4..6 carried
                               "01"            // 7 dfn
                               "52"            // 9 vda
                               "1d"            // 11 vdb
                               "09"            // 13 hdv
                               "3D"            // 15 vpa
                               "5G"            // 17 vpb: not hexadecimal
                               "21"            // 19 trg
                               "7A"            // 21 tlv
                               "\x44\x55"      // 23..24 carried
                               "8 "            // 25 hpo: a blank
                               "\x06"          // 27 flag: bit value 2 set
                               "\x77"s;        // 28 carried
    Bytes r{};
    std::memcpy(r.data(), header.data(), header.size());
    for (int k = 0; k < 125; ++k) {
        r[29 + k] = static_cast<std::uint8_t>(k + 1);
        r[154 + k] = static_cast<std::uint8_t>(250 - k);
    }
    std::memcpy(&r[279], " 12.34\x95VDC", 10);
    return r;
}

TEST(WaveformRecord, HeaderCodesByKey) {
    const Bytes bytes = liveRecord();
    const WaveformRecord record(bytes.data());
    struct Row {
        Code code;
        const char* key;
        const char* text;
        std::optional<int> value;  // both characters hexadecimal
        int leading;               // up to the first that is not
    };
    const Row rows[] = {
        {Code::Dfn, "dfn", "01", 0x01, 0x01},      {Code::Vda, "vda", "52", 0x52, 0x52},
        {Code::Vdb, "vdb", "1d", 0x1D, 0x1D},      {Code::Hdv, "hdv", "09", 0x09, 0x09},
        {Code::Vpa, "vpa", "3D", 0x3D, 0x3D},      {Code::Vpb, "vpb", "5G", std::nullopt, 5},
        {Code::Trg, "trg", "21", 0x21, 0x21},      {Code::Tlv, "tlv", "7A", 0x7A, 0x7A},
        {Code::Hpo, "hpo", "8 ", std::nullopt, 8},
    };
    ASSERT_EQ(std::size(rows), WaveformRecord::Codes.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(WaveformRecord::Codes[i], row.code) << row.key;  // the order a record applies them
        EXPECT_STREQ(WaveformRecord::key(row.code), row.key);
        EXPECT_EQ(record.codeText(row.code), QString::fromLatin1(row.text)) << row.key;
        EXPECT_EQ(record.codeValue(row.code), row.value) << row.key;
        EXPECT_EQ(record.leadingCodeValue(row.code), row.leading) << row.key;
    }
}

TEST(WaveformRecord, SamplesOfBothChannels) {
    const Bytes bytes = liveRecord();
    const WaveformRecord record(bytes.data());
    const auto a = record.samples(0), b = record.samples(1);
    ASSERT_EQ(a.size(), 125u);
    ASSERT_EQ(b.size(), 125u);
    EXPECT_EQ(a.data(), bytes.data() + 29);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[124], 125);
    EXPECT_EQ(b.data(), bytes.data() + 154);
    EXPECT_EQ(b[0], 250);
    EXPECT_EQ(b[124], 126);
}

TEST(WaveformRecord, MeterTextInTheInstrumentsCodePage) {
    const Bytes bytes = liveRecord();
    EXPECT_EQ(WaveformRecord(bytes.data()).meterText(), QString::fromUtf8(" 12.34\u2022VDC"));
}

TEST(WaveformRecord, FlagAndTheBytesAfterIt) {
    Bytes bytes = liveRecord();
    const WaveformRecord record(bytes.data());
    EXPECT_EQ(record.flag(), 0x06);
    EXPECT_TRUE(record.referenceOnB());
    EXPECT_EQ(record.afterFlag(0), 0x06);
    EXPECT_EQ(record.afterFlag(1), 0x77);
    EXPECT_EQ(record.afterFlag(2), 1);       // channel A point 0
    EXPECT_EQ(record.afterFlag(122), 121);   // channel A point 120
    EXPECT_EQ(record.afterFlag(127), 250);   // channel B point 0
    EXPECT_EQ(record.afterFlag(255), 0x2E);  // the meter text's fourth character, "."
    for (const std::uint8_t flag : {0x00, 0x01, 0x04, 0xFD}) {
        bytes[27] = flag;
        EXPECT_FALSE(record.referenceOnB()) << int(flag);
    }
    for (const std::uint8_t flag : {0x02, 0x03, 0xFF}) {
        bytes[27] = flag;
        EXPECT_TRUE(record.referenceOnB()) << int(flag);
    }
}

TEST(WaveformRecord, AMemoryPageReadsTheSame) {
    Bytes bytes = liveRecord();
    std::memcpy(&bytes[1], "mem", 3);
    const WaveformRecord record(bytes.data());
    EXPECT_EQ(record.codeText(Code::Vda), "52");
    EXPECT_EQ(record.samples(1)[0], 250);
    EXPECT_EQ(WaveformRecord::FrameLength, 290);
}

}  // namespace

namespace {

struct LengthCase {
    const char* name;
    std::string start;
    std::optional<int> length;
};
class FrameLength : public ::testing::TestWithParam<LengthCase> {};

// The receive side learns from a frame's first bytes when it will be complete.
TEST_P(FrameLength, IsKnownForRecordFramesOnly) {
    const auto& c = GetParam();
    const std::vector<std::uint8_t> bytes(c.start.begin(), c.start.end());
    EXPECT_EQ(WaveformRecord::frameLengthOf(bytes), c.length);
}

INSTANTIATE_TEST_SUITE_P(Starts, FrameLength,
                         ::testing::Values(LengthCase{"Waveform",
                                                      "\x02"
                                                      "drs",
                                                      WaveformRecord::FrameLength},
                                           LengthCase{"MemoryPage",
                                                      "\x02"
                                                      "mem\x11\x22",
                                                      WaveformRecord::FrameLength},
                                           LengthCase{"Meter",
                                                      "\x02"
                                                      "drm",
                                                      std::nullopt},
                                           LengthCase{"UpperCaseTag",
                                                      "\x02"
                                                      "DRS",
                                                      std::nullopt},
                                           LengthCase{"TooShort",
                                                      "\x02"
                                                      "dr",
                                                      std::nullopt},
                                           LengthCase{"NoStx", "xdrs", std::nullopt},
                                           LengthCase{"Empty", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
