#include <gtest/gtest.h>

#include <optional>

#include "protocol/token_fields.h"

using namespace rovozo;
using namespace rovozo::tokens;

namespace {

const QString Etx = QString(QChar(3));

struct CodeCase {
    const char* name;
    QString token;
    std::optional<int> code;  // nullopt: conversion failure
};

class CodeByte : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeByte, ReadsCharactersFiveAndSixAsHex) {
    const auto& c = GetParam();
    if (c.code) {
        EXPECT_EQ(codeByte(c.token), *c.code);
    } else {
        EXPECT_THROW(codeByte(c.token), TokenError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, CodeByte,
    ::testing::Values(CodeCase{"UpperCase", "vda:4F", 79}, CodeCase{"LowerCase", "vda:ab", 171},
                      CodeCase{"MixedCase", "vda:aB", 171}, CodeCase{"Max", "vda:FF", 255},
                      CodeCase{"Zero", "vda:00", 0}, CodeCase{"OnlyFiveAndSixCount", "vda:1234", 0x12},
                      CodeCase{"SingleDigitAtEnd", "vda:7", 7},
                      CodeCase{"SingleDigitBeforeEtx", "vda:7" + Etx, std::nullopt},
                      CodeCase{"EtxOnly", "vda:" + Etx, std::nullopt}, CodeCase{"Empty", "vda:", std::nullopt},
                      CodeCase{"KeyOnly", "vda", std::nullopt}, CodeCase{"NotHex", "vda:G1", std::nullopt},
                      CodeCase{"LeadingBlank", "vda: 1", std::nullopt},
                      CodeCase{"TrailingBlank", "vda:1 ", std::nullopt}, CodeCase{"Sign", "vda:-1", std::nullopt},
                      CodeCase{"HexPrefix", "vda:&H", std::nullopt},
                      CodeCase{"FullWidthDigit", QStringLiteral("vda:\uFF11\uFF12"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TokenField, ClipsToTheCharactersThatExist) {
    const QString t = "drm:12345";
    EXPECT_EQ(field(t, 5, 3).toString(), "123");
    EXPECT_EQ(field(t, 8, 9).toString(), "45");
    EXPECT_TRUE(field(t, 10, 4).isEmpty());
    EXPECT_TRUE(field(t, 50, 4).isEmpty());
    EXPECT_TRUE(field(t, 0, 4).isEmpty());
    EXPECT_EQ(field(t + Etx, 8, 9).toString(), "45" + Etx);
}

struct NumberCase {
    QString text;
    int value;
};

TEST(TokenNumber, LeadingDecimalDigitsWithBlanksIgnored) {
    const NumberCase cases[] = {{"5", 5},   {"119", 119}, {" 7 ", 7}, {"1 2", 12}, {"12a", 12},
                                {"x12", 0}, {"", 0},      {"-1", 0},  {Etx, 0},    {"3" + Etx, 3}};
    for (const auto& c : cases) EXPECT_EQ(number(c.text), c.value) << c.text.toStdString();
}

TEST(TokenDigit, ExactlyOneDecimalDigit) {
    EXPECT_EQ(digit(QStringLiteral("0")), 0);
    EXPECT_EQ(digit(QStringLiteral("9")), 9);
    for (const QString& bad : {QString(), QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("12"), Etx})
        EXPECT_THROW(digit(bad), TokenError) << bad.toStdString();
}

TEST(TrimBlanks, OnlySpacesAtBothEnds) {
    EXPECT_EQ(trimBlanks(QStringLiteral("  1.0V ")).toString(), "1.0V");
    EXPECT_EQ(trimBlanks(QStringLiteral("\t1 V\t")).toString(), "\t1 V\t");
    EXPECT_TRUE(trimBlanks(QStringLiteral("   ")).isEmpty());
}

}  // namespace
