// Trend points from "drt" answers, and the values their buffer entries denote.
#include <gtest/gtest.h>

#include <optional>

#include "protocol/trend_point.h"

using namespace rovozo::protocol;

namespace {

const QString Etx = QString(QChar(3));

TEST(TrendPoint, IndexFromFiveToSevenValueFromNineAndTen) {
    struct Case {
        QString token;
        int index;
        QString entry;
    };
    const Case cases[] = {
        {"drt:005,2A", 5, "&H2A"},   {"drt:119 FF", 119, "&HFF"},         {"drt:  3x0a", 3, "&H0a"},
        {"drt:000,52", 0, "&H52"},   {"drt:12a,52", 12, "&H52"},          {"drt:x12,52", 0, "&H52"},
        {"drt:7", 7, "&H"},          {"drt:002,5" + Etx, 2, "&H5" + Etx}, {"drt:120,00", 120, "&H00"},
        {"drt:999,4G", 999, "&H4G"}, {"drt:005,2A7", 5, "&H2A"},          {"drt", 0, "&H"},
    };
    for (const Case& c : cases) {
        const TrendPoint p = trendPoint(c.token);
        EXPECT_EQ(p.index, c.index) << c.token.toStdString();
        EXPECT_EQ(p.entry, c.entry) << c.token.toStdString();
    }
}

TEST(TrendEntry, HexTextOrNeverWritten) {
    const std::pair<QString, std::optional<int>> cases[] = {{"", 0},
                                                            {"&H2A", 42},
                                                            {"&h2a", 42},
                                                            {"&H5", 5},
                                                            {"&HFF", 255},
                                                            {"&H", std::nullopt},
                                                            {"&HZZ", std::nullopt},
                                                            {"&H2" + Etx, std::nullopt},
                                                            {"42", std::nullopt},
                                                            {"&H123", std::nullopt},
                                                            {"&H 5", std::nullopt},
                                                            {"H52", std::nullopt},
                                                            {"&X52", std::nullopt}};
    for (const auto& [entry, value] : cases) EXPECT_EQ(trendEntryValue(entry), value) << entry.toStdString();
}

TEST(TrendEntry, WrittenAsTwoUpperCaseDigits) {
    EXPECT_EQ(trendEntry(0), "&H00");
    EXPECT_EQ(trendEntry(5), "&H05");
    EXPECT_EQ(trendEntry(0x2a), "&H2A");
    EXPECT_EQ(trendEntry(255), "&HFF");
    for (int v = 0; v < 256; ++v) EXPECT_EQ(trendEntryValue(trendEntry(v)), v);
}

}  // namespace
