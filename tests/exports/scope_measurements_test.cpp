// The measurement readouts under the function selector follow each record drawn.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>

#include "app/window_program.h"
#include "protocol/waveform_record.h"
#include "exports/record_builder.h"
#include "scope/scope_measurements.h"
#include "scope/waveform.h"
#include "sim/instrument.h"
#include "sim/signals.h"
#include "support/fakes.h"

namespace rovozo {
namespace {

class MeasurementReadouts : public ::testing::Test {
protected:
    MeasurementReadouts() : ctx(std::make_unique<WindowProgram>(fakes.services())) {
        // The header replay is not under test here.
        ctx->waveform->tokenSink = [](const QString&) {};
        setShown(1, 1);
    }
    void setShown(int a, int b) {
        ctx->ch.RxUpdate = true;  // as when the instrument reports it: nothing is sent
        ctx->form.chkVof[0].setValue(a);
        ctx->form.chkVof[1].setValue(b);
        ctx->ch.RxUpdate = false;
    }
    void draw(const std::uint8_t* record) {
        std::copy_n(record, measure::RecordSize, ctx->ch.RxBuf.begin());
        ctx->waveform->dspWfm(protocol::WaveformRecord(ctx->ch.RxBuf.data()));
    }
    QByteArray simRecord() {
        sim::InstrumentOptions o;
        o.waveNoise = 0;
        sim::Instrument inst(o);
        inst.scope().ch[0].sensitivity = 4;  // 1 V/div
        inst.scope().ch[1].sensitivity = 5;  // 2 V/div
        inst.scope().ch[0].position = 61;    // mid-screen: no peak clipped
        inst.scope().ch[1].position = 61;
        inst.scope().timebase = 9;  // 1 ms/div
        return inst.waveformRecord();
    }
    const Label& label(int k) const { return ctx->form.lblMeas[static_cast<size_t>(k)]; }

    test::FakeServices fakes;
    std::unique_ptr<WindowProgram> ctx;
};

struct Truth {
    const char* name;
    int channel;
    double pp, mean, rms, frequency;
    double meanTolerance;
};

class KnownSignal : public MeasurementReadouts, public ::testing::WithParamInterface<Truth> {};

// Sine 2 V amplitude on 0.5 V DC at 1 kHz; square 0..5 V at 500 Hz. The caption reads
// back as numbers (name, Vpp, mean, frequency), the tooltip has all five values.
TEST_P(KnownSignal, ReadoutShowsItsValues) {
    const Truth& t = GetParam();
    const QByteArray rec = simRecord();
    ASSERT_GE(rec.size(), measure::RecordSize);
    draw(reinterpret_cast<const std::uint8_t*>(rec.constData()));
    const Label& l = label(t.channel);
    ASSERT_TRUE(l.visible());
    EXPECT_EQ(l.foreColor(), t.channel == 0 ? colors::Red : rgb(0, 128, 0));
    const double lsb = *measure::voltsPerDivision(t.channel == 0 ? 4 : 5) / measure::SamplesPerDivision;
    auto check = [&](const std::vector<QString>& values, const std::vector<double>& truth,
                     const std::vector<double>& tolerance) {
        ASSERT_EQ(values.size(), truth.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(measure::parseQuantity(values[i]).value_or(-1e9), truth[i], tolerance[i])
                << i << ": " << values[i].toStdString();
    };
    const double pp = 2 * lsb, mean = 2 * lsb + t.meanTolerance, f = t.frequency * 0.02, T = 0.02 / t.frequency;

    const QStringList parts = l.caption().split(' ');
    ASSERT_EQ(parts.size(), 4) << l.caption().toStdString();
    EXPECT_EQ(parts[0], t.channel == 0 ? "A" : "B");
    EXPECT_TRUE(parts[1].endsWith("Vpp"));
    EXPECT_TRUE(parts[3].endsWith("Hz"));
    check({parts[1], parts[2], parts[3]}, {t.pp, t.mean, t.frequency}, {pp, mean, f});

    // "Channel A: peak-to-peak 4.00V, mean 500mV, RMS 1.50V, frequency 1.00kHz, period 1.00ms"
    const QString tip = l.toolTip;
    ASSERT_TRUE(tip.startsWith(QStringLiteral("Channel %1: ").arg(t.channel == 0 ? 'A' : 'B'))) << tip.toStdString();
    std::vector<QString> values;
    const QStringList names{"peak-to-peak", "mean", "RMS", "frequency", "period"};
    const QStringList items = tip.mid(11).split(", ");
    ASSERT_EQ(items.size(), names.size()) << tip.toStdString();
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_TRUE(items[i].startsWith(names[i] + ' ')) << items[i].toStdString();
        values.push_back(items[i].mid(names[i].size() + 1));
    }
    EXPECT_TRUE(values[4].endsWith("s"));
    check(values, {t.pp, t.mean, t.rms, t.frequency, 1 / t.frequency}, {pp, mean, mean, f, T});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, KnownSignal,
    ::testing::Values(Truth{"sine", 0, 2 * sim::kSineAmplitude, sim::kSineDc,
                            std::sqrt(sim::kSineDc* sim::kSineDc + sim::kSineAmplitude * sim::kSineAmplitude / 2),
                            sim::kSineHz, 0.05},
                      // Two and a half periods on screen: mean and RMS depend on where the record cuts.
                      Truth{"square", 1, sim::kSquareHigh, sim::kSquareHigh / 2, sim::kSquareHigh / std::sqrt(2.0),
                            sim::kSquareHz, 0.1 * sim::kSquareHigh}),
    [](const auto& info) { return std::string(info.param.name); });

struct Shown {
    const char* name;
    int vofA, vofB;
    bool ohm;
    bool showA, showB;
};

class ReadoutVisibility : public MeasurementReadouts, public ::testing::WithParamInterface<Shown> {};

// A readout shows exactly when its trace is drawn.
TEST_P(ReadoutVisibility, FollowsTheTraces) {
    const Shown& s = GetParam();
    const QByteArray rec = simRecord();
    draw(reinterpret_cast<const std::uint8_t*>(rec.constData()));  // both shown first
    setShown(s.vofA, s.vofB);
    ctx->rep.OhmMode = s.ohm;
    draw(reinterpret_cast<const std::uint8_t*>(rec.constData()));
    EXPECT_EQ(label(0).visible(), s.showA);
    EXPECT_EQ(label(1).visible(), s.showB);
    const auto& lines = ctx->form.picScope.lines();
    const bool redDrawn = std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.color == colors::Red; });
    const bool greenDrawn =
        std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.color == colors::Green; });
    EXPECT_EQ(redDrawn, s.showA);
    EXPECT_EQ(greenDrawn, s.showB);
}

INSTANTIATE_TEST_SUITE_P(States, ReadoutVisibility,
                         ::testing::Values(Shown{"both", 1, 1, false, true, true},
                                           Shown{"a_off", 0, 1, false, false, true},
                                           Shown{"b_off", 1, 0, false, true, false},
                                           Shown{"ohm_mode", 1, 1, true, true, false},
                                           Shown{"none", 0, 0, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeasurementReadouts, HiddenUntilARecordIsDrawn) {
    EXPECT_FALSE(label(0).visible());
    EXPECT_FALSE(label(1).visible());
    EXPECT_FALSE(ctx->measurements->lastRecord());
}

struct Unmeasurable {
    const char* name;
    test::RecordCodes codes;
    int sample;
    QString captionA;
    QString tipEnd;  // how the tooltip ends
};

class UnmeasurableRecord : public MeasurementReadouts, public ::testing::WithParamInterface<Unmeasurable> {};

TEST_P(UnmeasurableRecord, ShowsADash) {
    const auto& c = GetParam();
    const auto rec = test::makeRecord(
        c.codes, [&](int) { return c.sample; }, [&](int) { return c.sample; });
    draw(rec.data());
    EXPECT_TRUE(label(0).visible());
    EXPECT_EQ(label(0).caption(), c.captionA);
    EXPECT_TRUE(label(0).toolTip.endsWith(c.tipEnd)) << label(0).toolTip.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Records, UnmeasurableRecord,
    ::testing::Values(
        // A flat line at 1 V/div, 1 division above zero: no crossing, so no frequency or period.
        Unmeasurable{"flat",
                     {},
                     37,
                     QString::fromUtf8("A 0Vpp 983mV \u2014"),
                     QString::fromUtf8("RMS 983mV, frequency \u2014, period \u2014")},
        // A sensitivity code outside the table: nothing converts.
        Unmeasurable{"bad_scale", {"00", 15, 15, 9, 61, 61}, 37, QString::fromUtf8("A \u2014"), "no measurement"},
        // Every A point a gap: no usable sample.
        Unmeasurable{"all_gaps", {}, 240, QString::fromUtf8("A \u2014"), "no measurement"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeasurementReadouts, KeepsTheLastRecordDrawn) {
    const auto rec = test::makeRecord(
        {}, [](int k) { return 40 + k % 7; }, [](int) { return 90; });
    draw(rec.data());
    // Later answers reuse the receive buffer; the copy stays.
    ctx->ch.RxBuf.fill(0);
    ASSERT_TRUE(ctx->measurements->lastRecord());
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), ctx->measurements->lastRecord()->begin()));
}

}  // namespace
}  // namespace rovozo
