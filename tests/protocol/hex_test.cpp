// Hexadecimal digits as the instrument writes them, read and written.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/hex.h"

using namespace rovozo::protocol;

namespace {

TEST(HexDigit, AsciiDigitsAndLettersOnly) {
    const std::string digits = "0123456789abcdef";
    for (char32_t c = 0; c < 0x10000; ++c) {
        int expected = -1;
        if (c < 128) {
            const auto at = digits.find(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
            if (at != std::string::npos) expected = static_cast<int>(at);
        }
        ASSERT_EQ(hexDigit(c), expected) << std::hex << static_cast<unsigned>(c);
    }
}

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct ByteCase {
    std::string text;
    std::optional<int> value;
};

TEST(HexByte, OneOrTwoDigitsAndNothingElse) {
    const ByteCase cases[] = {{"4F", 79},
                              {"ab", 171},
                              {"aB", 171},
                              {"FF", 255},
                              {"00", 0},
                              {"7", 7},
                              {"f", 15},
                              {"", std::nullopt},
                              {"123", std::nullopt},
                              {"7\x03", std::nullopt},
                              {" 1", std::nullopt},
                              {"1 ", std::nullopt},
                              {"-1", std::nullopt},
                              {"G1", std::nullopt},
                              {"&H", std::nullopt},
                              {"\xB0", std::nullopt},
                              {"1\xC6", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(hexByte(QString::fromLatin1(c.text.data(), static_cast<qsizetype>(c.text.size()))), c.value)
            << c.text;
        EXPECT_EQ(hexByte(bytes(c.text)), c.value) << c.text;
    }
    // Full-width digits are digits, but not the instrument's.
    EXPECT_EQ(hexByte(QStringView(u"\uFF11\uFF12")), std::nullopt);
}

TEST(LeadingHexByte, ReadsUpToTheFirstCharacterThatIsNoDigit) {
    const std::pair<std::string, int> cases[] = {{"FF", 255},
                                                 {"7a", 0x7A},
                                                 {"1G", 1},
                                                 {"G1", 0},
                                                 {" 5", 0},
                                                 {"5 ", 5},
                                                 {"", 0},
                                                 {"c", 12},
                                                 {"\x03"
                                                  "3",
                                                  0},
                                                 {"123", 0x12}};
    for (const auto& [text, value] : cases) EXPECT_EQ(leadingHexByte(bytes(text)), value) << text;
}

TEST(HexDigits, UpperCaseZeroPadded) {
    const std::tuple<int, int, QString> cases[] = {{0, 2, "00"},    {10, 2, "0A"},   {122, 2, "7A"},
                                                   {255, 2, "FF"},  {7, 1, "7"},     {11, 1, "B"},
                                                   {0x1F, 1, "1F"}, {0x2A, 2, "2A"}, {0x123, 2, "123"}};
    for (const auto& [value, width, text] : cases) EXPECT_EQ(hexDigits(value, width), text) << value;
}

}  // namespace
