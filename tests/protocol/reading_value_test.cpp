// Readings as the instrument writes them, in its code page, and their SI values: the
// unit bytes of logged readings, the meter's range field, prefixes, overloads and
// texts that must not pass for a number.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/codepage.h"
#include "protocol/reading_value.h"

using namespace rovozo;

namespace {

struct Case {
    const char* bytes;  // the instrument's text, code-page bytes
    double number;      // NAN: no number
    const char* unit;   // UTF-8, "" for none
    bool overload;
};

QString text(const char* bytes) { return codepage::decode(QByteArray(bytes)); }

}  // namespace

class ReadingValue : public ::testing::TestWithParam<Case> {};

TEST_P(ReadingValue, GivesTheSiNumberAndUnit) {
    const Case& c = GetParam();
    const reading::Value v = reading::parse(text(c.bytes));
    const std::string shown = QByteArray(c.bytes).toPercentEncoding(" .-+").toStdString();
    if (std::isnan(c.number)) {
        EXPECT_FALSE(v.number.has_value()) << shown << " gave " << v.number.value_or(0);
    } else {
        ASSERT_TRUE(v.number.has_value()) << shown;
        EXPECT_NEAR(*v.number, c.number, std::fabs(c.number) * 1e-12) << shown;
    }
    EXPECT_EQ(v.unit, QString::fromUtf8(c.unit)) << shown;
    EXPECT_EQ(v.overload, c.overload) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    LoggedAndMeterTexts, ReadingValue,
    ::testing::Values(
        // Logged readings: eight characters, the unit in the last ones.
        Case{" 1.234 \x95", 1.234, "V", false}, Case{" 123.4m\x95", 0.1234, "V", false},
        Case{"-0.012 \x96", -0.012, "V", false}, Case{" 10.00k\x8C", 10000, "Ω", false},
        Case{"  1.20M\x8C", 1.2e6, "Ω", false}, Case{"1.234kHz", 1234, "Hz", false},
        Case{"  3000\x9C ", 3000, "rpm", false}, Case{" 1.000mS", 0.001, "s", false}, Case{"  50.0% ", 50, "%", false},
        Case{"  45.0\xB0 ", 45, "°", false}, Case{" 10.00k ", 10000, "Ω", false}, Case{"  1.23A ", 1.23, "A", false},
        Case{"    OL \x95", NAN, "V", true}, Case{"   OLkHz", NAN, "Hz", true},
        // The meter's reading field followed by its range field.
        Case{" 1.234VDC ", 1.234, "V", false}, Case{" 123.4mVAC", 0.1234, "V", false},
        Case{"    OLkOhm", NAN, "Ω", true}, Case{" 12.34Ohm ", 12.34, "Ω", false},
        Case{"  3000RPM ", 3000, "rpm", false}, Case{" 1.234kHz ", 1234, "Hz", false},
        // Scale labels of the trend plot.
        Case{"+100mV", 0.1, "V", false}, Case{"0", 0, "", false}, Case{"1e+06Ohm", 1e6, "Ω", false},
        // Nothing that is not a reading passes for one.
        Case{"DC ,", NAN, "", false}, Case{"1.2.3 \x95", NAN, "V", false}, Case{" 1.234dBm", NAN, "", false},
        Case{"VDC ", NAN, "V", false}, Case{"", NAN, "", false}, Case{"--EOD---", NAN, "", false}));

TEST(ReadingNumberText, IsShortAndExact) {
    EXPECT_EQ(reading::numberText(0.1234), "0.1234");
    EXPECT_EQ(reading::numberText(123.4 * 1e-3), "0.1234");
    EXPECT_EQ(reading::numberText(1.2e6), "1200000");
    EXPECT_EQ(reading::numberText(std::nullopt), "");
}
