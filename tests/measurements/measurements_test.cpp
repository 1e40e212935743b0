#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "protocol/measurements.h"

using namespace rovozo::measure;

namespace {

// A record with the given header codes; channel samples from `a` and `b`.
std::array<std::uint8_t, RecordSize> record(const char* dfn, int vda, int vdb, int hdv, int vpa, int vpb,
                                            const std::function<int(int)>& a, const std::function<int(int)>& b) {
    std::array<std::uint8_t, RecordSize> r{};
    r[0] = 2;
    std::memcpy(&r[1], "drs", 3);
    char hex[3];
    auto put = [&](int offset, int code) {
        std::snprintf(hex, sizeof hex, "%02X", code);
        r[offset] = hex[0];
        r[offset + 1] = hex[1];
    };
    r[7] = dfn[0];
    r[8] = dfn[1];
    put(9, vda);
    put(11, vdb);
    put(13, hdv);
    put(15, vpa);
    put(17, vpb);
    for (int k = 0; k < Points; ++k) {
        r[29 + k] = static_cast<std::uint8_t>(a(k));
        r[154 + k] = static_cast<std::uint8_t>(b(k));
    }
    return r;
}

constexpr double kPi = 3.14159265358979323846;

// Zero of a channel at position code 61 is sample 61 - 13/3.
int sine(int k, double amplitudeSamples, double periodPoints) {
    return static_cast<int>(std::lround(61 - 13.0 / 3.0 - amplitudeSamples * std::sin(2 * kPi * k / periodPoints)));
}

}  // namespace

struct SignalCase {
    const char* name;
    int vdaCode;          // sensitivity
    int hdvCode;          // time base
    double amplitude;     // volts
    double periodPoints;  // 0 = DC
    double expectPp, expectRms;
    std::optional<double> expectFrequency;
};

class MeasureSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(MeasureSignal, MatchesTheKnownWaveform) {
    const auto& c = GetParam();
    const double perDiv = *voltsPerDivision(c.vdaCode);
    const double amp = c.amplitude / perDiv * SamplesPerDivision;
    auto a = [&](int k) {
        return c.periodPoints > 0 ? sine(k, amp, c.periodPoints) : sine(0, 0, 1) - static_cast<int>(amp);
    };
    auto r = record("00", 0x40 | c.vdaCode, 0x44, c.hdvCode, 61, 61, a, [](int) { return 57; });
    auto m = measureChannel(r.data(), 0);
    ASSERT_TRUE(m);
    const double lsb = perDiv / SamplesPerDivision;
    EXPECT_NEAR(m->peakToPeak, c.expectPp, 1.01 * lsb) << c.name;
    EXPECT_NEAR(m->rms, c.expectRms, 1.01 * lsb) << c.name;
    ASSERT_EQ(m->frequency.has_value(), c.expectFrequency.has_value()) << c.name;
    if (c.expectFrequency) {
        EXPECT_NEAR(*m->frequency, *c.expectFrequency, *c.expectFrequency * 0.01) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, MeasureSignal,
                         ::testing::Values(
                             // 1 V sine at 0.5 V/div, 1 ms/div, 25 points per period: 1 kHz.
                             SignalCase{"sine_1kHz", 3, 9, 1.0, 25, 2.0, 1.0 / std::sqrt(2.0), 1000.0},
                             // 0.2 V sine at 0.1 V/div, 10 us/div, 50 points per period: 50 kHz.
                             SignalCase{"sine_50kHz", 1, 3, 0.2, 50, 0.4, 0.2 / std::sqrt(2.0), 50000.0},
                             // A DC level of 1 V (two divisions above zero): no swing, no period.
                             SignalCase{"dc", 4, 9, 1.0, 0, 0.0, 1.0, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Measure, ChannelAGapsAreLeftOutButChannelBKeepsEveryPoint) {
    auto a = [](int k) { return k % 10 == 0 ? 240 : 57; };
    auto r = record("00", 0x44, 0x44, 9, 61, 61, a, [](int k) { return k % 10 == 0 ? 240 : 57; });
    auto ma = measureChannel(r.data(), 0);
    auto mb = measureChannel(r.data(), 1);
    ASSERT_TRUE(ma && mb);
    EXPECT_DOUBLE_EQ(ma->peakToPeak, 0.0);
    EXPECT_GT(mb->peakToPeak, 5.0);  // 240 is a real sample on channel B
}

TEST(Measure, ResistanceModeUsesOhmsOnAAndHidesB) {
    auto r = record(
        "02", 0x43, 0x44, 9, 61, 61, [](int) { return 17; }, [](int) { return 57; });
    auto ma = measureChannel(r.data(), 0);
    ASSERT_TRUE(ma);
    EXPECT_EQ(ma->unit, "Ω");
    EXPECT_NEAR(ma->mean, (61 - 13.0 / 3.0 - 17) / 20.0 * 2e6, 1.0);
    EXPECT_FALSE(measureChannel(r.data(), 1));
}

TEST(Measure, HeaderThatDoesNotConvertGivesNothing) {
    auto r = record(
        "00", 0x44, 0x44, 9, 61, 61, [](int) { return 57; }, [](int) { return 57; });
    r[9] = 'Z';
    EXPECT_FALSE(measureChannel(r.data(), 0));
    r[9] = '4';
    r[10] = 'D';  // sensitivity code 13 lies outside the table
    EXPECT_FALSE(measureChannel(r.data(), 0));
    EXPECT_FALSE(measureChannel(r.data(), 2));
}

TEST(Measure, FormatsWithPrefixes) {
    struct {
        double v;
        const char* unit;
        const char* text;
    } cases[] = {
        {0.0123, "V", "12.3mV"}, {1250, "Hz", "1.25kHz"}, {400e-6, "S", "400uS"},
        {-2.5, "V", "-2.50V"},   {0, "V", "0V"},          {2e6, "Ω", "2.00MΩ"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatValue(c.v, QString::fromUtf8(c.unit)), QString::fromUtf8(c.text));
}

// The digits are QString::number's: values exactly halfway round away from zero (1.125,
// 12.25, 100.5), those a hair off it by the side they lie on (1.005, 2.675), and values
// of every size, also far beyond a readout's, in either sign.
TEST(Measure, FormatsAsQStringNumberDoes) {
    const auto reference = [](double v) {
        const double a = std::fabs(v);
        const std::pair<double, const char*> prefixes[] = {{1e6, "M"},  {1e3, "k"},  {1, ""},
                                                           {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
        for (const auto& [scale, name] : prefixes)
            if (a >= scale * 0.9995 || scale == 1e-9) {
                const double x = v / scale;
                const int decimals = std::fabs(x) >= 99.95 ? 0 : std::fabs(x) >= 9.995 ? 1 : 2;
                return QString::number(x, 'f', decimals) + QLatin1String(name) + "V";
            }
        return QString();
    };
    std::vector<double> values = {1.125, 0.125, 12.25,  12.75, 100.5,       101.5, 1.005, 2.675,
                                  9.995, 99.95, 0.0625, 1e300, 123456789.0, 5e-12, 999.5, 1e-9};
    for (int k = 1; k < 4000; ++k) values.push_back(k / 200.0);  // every halfway value below 20
    for (int k = 1; k < 3000; ++k) values.push_back(std::ldexp(k, -7) * 3.0);
    std::uint32_t r = 12345;
    for (int k = 0; k < 3000; ++k) {
        r = r * 1664525u + 1013904223u;
        values.push_back(std::ldexp(double(r), -20 - int(r % 40)));
    }
    for (const double v : values)
        for (const double signedV : {v, -v}) EXPECT_EQ(formatValue(signedV, "V"), reference(signedV)) << signedV;
}
