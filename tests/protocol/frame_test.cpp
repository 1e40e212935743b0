// What the first bytes of an answer frame say: status answers, the key, the "afn" name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/frame.h"

using namespace rovozo;
using namespace rovozo::protocol;
using namespace std::string_literals;

namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(StatusAnswer, OnlyThreeByteFramesAreStatusAnswers) {
    const std::pair<std::string, std::optional<Status>> cases[] = {
        {"\x02\x06\x03", Status::Accepted},
        {"\x02\x05\x03", Status::Refused},
        {"\x02\x15\x03", Status::Unknown},
        {"\x02\x00\x03"s, Status::Unknown},
        {"\x02\x06\x06\x03", std::nullopt},
        {"\x02\x06", std::nullopt},
        {"\x02"
         "afn\x03",
         std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [frame, status] : cases) EXPECT_EQ(statusAnswer(bytes(frame)), status) << frame.size();
}

TEST(FrameKey, BytesOneToThreeWhenTheFrameHasRoomForThem) {
    const std::pair<std::string, QString> cases[] = {
        {"\x02"
         "drs"
         "\x00\x00\x00"
         "0052\x03"s,
         "drs"},
        {"\x02lgd:\x03", "lgd"},
        {"\x02vda:52,vdb:13\x03", "vda"},
        {"\x02"
         "abc\x03",
         "abc"},
        {"\x02"
         "ab\x03",
         ""},
        {"\x02\x06\x03", ""},
        {"\x02"
         "DRS??\x03",
         "DRS"},
        {"\x02\x95"
         "ab:\x03",
         QString(QChar(0x2022)) + "ab"},
    };
    for (const auto& [frame, key] : cases) EXPECT_EQ(frameKey(bytes(frame)), key) << frame;
}

TEST(FunctionName, FifteenCharactersFromByteFiveTrimmedAndNeverTheEtx) {
    const std::pair<std::string, QString> cases[] = {
        {"\x02"
         "afn:  DC VOLTAGE   \x03",
         "DC VOLTAGE"},  // 21 bytes, padded with blanks
        {"\x02"
         "afn:FREQUENCY HZ 10\x03",
         "FREQUENCY HZ 10"},  // fills 5..19
        {"\x02"
         "afn:DIODE TEST     xyz\x03",
         "DIODE TEST"},  // bytes after 19 are not the name
        {"\x02"
         "afn:AC\x03",
         "AC"},  // short: ends before the ETX
        {"\x02"
         "afn:\x03",
         ""},
        {"\x02"
         "afn\x03",
         ""},
        {"\x02"
         "afn: \tOHM\t \x03",
         "\tOHM\t"},  // only blanks are trimmed
    };
    for (const auto& [frame, name] : cases) EXPECT_EQ(functionName(bytes(frame)), name) << frame;
}

}  // namespace
