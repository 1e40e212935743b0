// Measurements of the virtual instrument's inputs, whose true values are known:
// channel A a 1 kHz sine of 2 V amplitude on 0.5 V DC, channel B a 500 Hz square
// from 0 V to 5 V.
#include <gtest/gtest.h>

#include "protocol/measurements.h"
#include "sim/signals.h"
#include "support/quiet_record.h"

using namespace rovozo;

namespace {

struct Truth {
    int channel;
    int sensitivity, timebase;
    double pp, mean, frequency;
};

class MeasureSimulator : public ::testing::TestWithParam<Truth> {};

}  // namespace

TEST_P(MeasureSimulator, RecoversTheKnownSignal) {
    const Truth& t = GetParam();
    const QByteArray record = test::quietRecord(t.channel, t.sensitivity, t.timebase);
    ASSERT_GE(record.size(), measure::RecordSize);
    auto m = measure::measureChannel(reinterpret_cast<const std::uint8_t*>(record.constData()), t.channel);
    ASSERT_TRUE(m);
    const double lsb = *measure::voltsPerDivision(t.sensitivity) / measure::SamplesPerDivision;
    EXPECT_NEAR(m->peakToPeak, t.pp, 2 * lsb);
    EXPECT_NEAR(m->mean, t.mean, 2 * lsb + 0.05 * t.pp);
    ASSERT_TRUE(m->frequency);
    EXPECT_NEAR(*m->frequency, t.frequency, t.frequency * 0.02);
    EXPECT_NEAR(*m->period, 1.0 / t.frequency, 0.02 / t.frequency);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MeasureSimulator,
                         ::testing::Values(
                             // Sine at 1 V/div and 1 ms/div (five periods on screen), and at 2 V/div, 0.5 ms/div.
                             Truth{0, 4, 9, 2 * sim::kSineAmplitude, sim::kSineDc, sim::kSineHz},
                             Truth{0, 5, 8, 2 * sim::kSineAmplitude, sim::kSineDc, sim::kSineHz},
                             // Square at 2 V/div and 2 ms/div; its mean is half the high level.
                             Truth{1, 5, 10, sim::kSquareHigh, sim::kSquareHigh / 2, sim::kSquareHz}));
