// Sigrok session files of waveform records, the log grid and the trend plot, read back
// with sigrok-cli: the channels, the sample rate and every sample.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "exports/record_builder.h"
#include "formats/sigrok_session.h"
#include "formats/trend_session.h"
#include "formats/waveform_session.h"
#include "platform/controls.h"
#include "sim/signals.h"
#include "support/file_size_limit.h"
#include "support/quiet_record.h"
#include "support/sigrok_reader.h"

namespace rovozo {
namespace {

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class SessionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    // Writes `s` and reads it back with sigrok-cli.
    test::SigrokRead roundTrip(const sigrok::Session& s, const QString& name = QStringLiteral("s.sr")) {
        const QString path = dir.filePath(name);
        QString why;
        EXPECT_TRUE(sigrok::writeFile(path, s, &why)) << why.toStdString();
        test::SigrokRead r = test::readSigrok(path);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r;
    }
    QTemporaryDir dir;
};

// The CSV prints six significant digits.
void expectSample(double got, std::optional<double> want, const std::string& where) {
    if (!want) {
        EXPECT_TRUE(std::isnan(got)) << where << ": " << got;
        return;
    }
    EXPECT_NEAR(got, *want, 1e-5 * std::fabs(*want) + 1e-12) << where;
}

// ---- waveform records

struct WaveCase {
    const char* name;
    test::RecordCodes codes;
    std::function<int(int)> a, b;
    std::uint64_t samplerate;
    int repeat;  // samples per point
    QStringList channels;
    double aPerDiv, bPerDiv;  // volts (ohms) per division of the codes
};

constexpr int On = 0x40;

class WaveformSession : public SessionFiles, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveformSession, SigrokCliReadsEverySample) {
    const auto& c = GetParam();
    const auto rec = test::makeRecord(c.codes, c.a, c.b);
    QString why;
    const auto session = wfmsession::session(rec.data(), &why);
    ASSERT_TRUE(session) << why.toStdString();
    const test::SigrokRead r = roundTrip(*session);
    EXPECT_EQ(r.channels, c.channels);
    EXPECT_EQ(r.samplerate, c.samplerate);
    ASSERT_EQ(r.rows.size(), static_cast<size_t>(measure::Points * c.repeat));
    EXPECT_EQ(r.sampleCount, r.rows.size());
    // A channel's zero is its position code less 13/3 sample units; 20 units make a division.
    auto value = [](int sample, int position, double perDiv) { return (position - 13.0 / 3.0 - sample) * perDiv / 20; };
    for (size_t row = 0; row < r.rows.size(); ++row) {
        const int k = static_cast<int>(row) / c.repeat;
        size_t col = 0;
        if (c.channels.contains("CHA") || c.channels.contains("CHA (ohm)")) {
            const int s = c.a(k);
            expectSample(r.rows[row][col++], s == 240 ? std::nullopt : std::optional(value(s, c.codes.vpa, c.aPerDiv)),
                         "A point " + std::to_string(k));
        }
        if (c.channels.contains("CHB"))
            expectSample(r.rows[row][col], value(c.b(k), c.codes.vpb, c.bPerDiv), "B point " + std::to_string(k));
    }
}

// Samples over the whole byte range, both ways.
int rampUp(int k) { return k * 255 / (measure::Points - 1); }
int rampDown(int k) { return 255 - rampUp(k); }

INSTANTIATE_TEST_SUITE_P(
    Records, WaveformSession,
    ::testing::Values(
        // 1 ms/div: 25 points a division, 25 000 samples a second.
        WaveCase{"both_on", {"00", On | 4, On | 5, 9, 61, 81}, rampUp, rampDown, 25000, 1, {"CHA", "CHB"}, 1, 2},
        // The table's ends: 50 mV and 500 V a division, 1 us/div.
        WaveCase{
            "extremes", {"00", On | 0, On | 12, 0, 0, 255}, rampDown, rampUp, 25000000, 1, {"CHA", "CHB"}, 0.05, 500},
        // Automatic and AC bits do not hide a channel; only the shown bit does.
        WaveCase{"b_off", {"00", On | 0x30 | 6, 5, 15, 61, 81}, rampUp, rampDown, 250, 1, {"CHA"}, 5, 0},
        WaveCase{"a_off", {"00", 4, On | 5, 9, 61, 81}, rampUp, rampDown, 25000, 1, {"CHB"}, 0, 2},
        // 2 s/div is 12.5 points a second: each point held for two samples at 25 a second.
        WaveCase{"held", {"00", On | 4, On | 5, 19, 61, 81}, rampUp, rampDown, 25, 2, {"CHA", "CHB"}, 1, 2},
        // Resistance: A in ohms (2 kohm/div), B left out even though it is on.
        WaveCase{"ohms", {"02", On | 0, On | 5, 9, 61, 81}, rampUp, rampDown, 25000, 1, {"CHA (ohm)"}, 2000, 0},
        // A gap sample (240) on A has no value; B has no gap rule.
        WaveCase{"gaps",
                 {"00", On | 4, On | 5, 9, 61, 81},
                 [](int k) { return k % 3 ? 40 : 240; },
                 [](int) { return 240; },
                 25000,
                 1,
                 {"CHA", "CHB"},
                 1,
                 2}),
    caseName<WaveCase>);

// The virtual instrument's inputs are known: A a 1 kHz sine of 2 V amplitude on 0.5 V DC,
// B a 500 Hz square from 0 V to 5 V. Read back by sigrok-cli they keep their volts and
// their period in seconds.
struct KnownInput {
    const char* name;
    int channel;
    int sensitivity, timebase;
    double low, high, frequency;
};

class VirtualInstrumentSession : public SessionFiles, public ::testing::WithParamInterface<KnownInput> {};

TEST_P(VirtualInstrumentSession, KeepsVoltsAndSeconds) {
    const KnownInput& t = GetParam();
    const QByteArray record = test::quietRecord(t.channel, t.sensitivity, t.timebase);
    ASSERT_GE(record.size(), measure::RecordSize);
    QString why;
    const auto session = wfmsession::session(reinterpret_cast<const std::uint8_t*>(record.constData()), &why);
    ASSERT_TRUE(session) << why.toStdString();
    const test::SigrokRead r = roundTrip(*session);
    const int col = static_cast<int>(r.channels.indexOf(t.channel == 0 ? "CHA" : "CHB"));
    ASSERT_GE(col, 0);
    ASSERT_GT(r.samplerate, 0u);
    double lo = 1e9, hi = -1e9;
    for (const auto& row : r.rows) {
        lo = std::min(lo, row[static_cast<size_t>(col)]);
        hi = std::max(hi, row[static_cast<size_t>(col)]);
    }
    const double lsb = t.sensitivity == 4 ? 0.05 : 0.1;  // a sample unit at 1 or 2 V/div
    EXPECT_NEAR(lo, t.low, 2 * lsb);
    EXPECT_NEAR(hi, t.high, 2 * lsb);
    // Rising crossings of the middle level, in seconds from the sample rate.
    const double mid = (lo + hi) / 2;
    std::vector<double> rising;
    for (size_t i = 1; i < r.rows.size(); ++i)
        if (r.rows[i - 1][static_cast<size_t>(col)] < mid && r.rows[i][static_cast<size_t>(col)] >= mid)
            rising.push_back(static_cast<double>(i) / static_cast<double>(r.samplerate));
    ASSERT_GE(rising.size(), 2u);
    const double period = (rising.back() - rising.front()) / static_cast<double>(rising.size() - 1);
    EXPECT_NEAR(period, 1.0 / t.frequency, 0.03 / t.frequency);
}

INSTANTIATE_TEST_SUITE_P(Inputs, VirtualInstrumentSession,
                         ::testing::Values(KnownInput{"sine_1ms", 0, 4, 9, sim::kSineDc - sim::kSineAmplitude,
                                                      sim::kSineDc + sim::kSineAmplitude, sim::kSineHz},
                                           KnownInput{"sine_half_ms", 0, 5, 8, sim::kSineDc - sim::kSineAmplitude,
                                                      sim::kSineDc + sim::kSineAmplitude, sim::kSineHz},
                                           KnownInput{"square_2ms", 1, 5, 10, 0, sim::kSquareHigh, sim::kSquareHz}),
                         caseName<KnownInput>);

struct RefusedRecord {
    const char* name;
    test::RecordCodes codes;
    const char* why;
};

class WaveformRefused : public ::testing::TestWithParam<RefusedRecord> {};

TEST_P(WaveformRefused, SaysWhy) {
    const auto rec = test::makeRecord(
        GetParam().codes, [](int) { return 50; }, [](int) { return 50; });
    QString why;
    EXPECT_FALSE(wfmsession::session(rec.data(), &why));
    EXPECT_TRUE(why.contains(GetParam().why)) << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Records, WaveformRefused,
                         ::testing::Values(RefusedRecord{"both_off", {"00", 4, 5, 9, 61, 81}, "channels are off"},
                                           // Sensitivity codes 13 and 14 lie outside the table.
                                           RefusedRecord{"no_scale", {"00", On | 13, On | 14, 9, 61, 81}, "no scale"},
                                           RefusedRecord{"ohms_b_only", {"02", 0, On | 5, 9, 61, 81}, "channels"},
                                           RefusedRecord{"time_base", {"00", On | 4, On | 5, 25, 61, 81}, "time base"}),
                         caseName<RefusedRecord>);

// ---- the container

struct TimingCase {
    const char* name;
    double secondsPerPoint;
    std::optional<std::uint64_t> samplerate;
    int repeat;
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, IsAWholeRateWithHeldPoints) {
    const auto t = sigrok::timingFor(GetParam().secondsPerPoint);
    ASSERT_EQ(t.has_value(), GetParam().samplerate.has_value());
    if (!t) return;
    EXPECT_EQ(t->samplerate, *GetParam().samplerate);
    EXPECT_EQ(t->repeat, GetParam().repeat);
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, Timing,
    ::testing::Values(TimingCase{"fast", 1e-6 / 25, 25000000, 1}, TimingCase{"whole", 1e-3 / 25, 25000, 1},
                      TimingCase{"half", 2.0 / 25, 25, 2}, TimingCase{"third", 1.0 / 3, 3, 1},
                      TimingCase{"seconds", 3, 1, 3}, TimingCase{"ten_hours", 36000.0 / 20, 1, 1800},
                      TimingCase{"too_slow", 7200, std::nullopt, 0}, TimingCase{"zero", 0, std::nullopt, 0},
                      TimingCase{"negative", -1, std::nullopt, 0}, TimingCase{"nan", std::nan(""), std::nullopt, 0}),
    caseName<TimingCase>);

struct BadSession {
    const char* name;
    std::function<sigrok::Session()> make;
    const char* why;
};

class ArchiveRefused : public ::testing::TestWithParam<BadSession> {};

TEST_P(ArchiveRefused, SaysWhyAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.sr");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("good");
    }
    QString why;
    EXPECT_TRUE(sigrok::archive(GetParam().make(), &why).isEmpty());
    EXPECT_TRUE(why.contains(GetParam().why)) << why.toStdString();
    EXPECT_FALSE(sigrok::writeFile(path, GetParam().make(), &why));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "good");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.sr"});
}

sigrok::Session oneChannel(QString name, size_t n, std::uint64_t rate = 1) {
    sigrok::Session s;
    s.samplerate = rate;
    s.channels.push_back({std::move(name), std::vector<float>(n, 1.0f)});
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ArchiveRefused,
    ::testing::Values(BadSession{"no_rate", [] { return oneChannel("A", 4, 0); }, "sample rate"},
                      BadSession{"no_channel",
                                 [] {
                                     return sigrok::Session{1, {}};
                                 },
                                 "no channel"},
                      BadSession{"no_samples", [] { return oneChannel("A", 0); }, "no samples"},
                      BadSession{"unequal",
                                 [] {
                                     auto s = oneChannel("A", 4);
                                     s.channels.push_back({"B", std::vector<float>(5)});
                                     return s;
                                 },
                                 "differ"},
                      BadSession{"line_break", [] { return oneChannel("A\nanalog2=B", 4); }, "name"},
                      BadSession{"backslash", [] { return oneChannel("A\\s", 4); }, "name"},
                      BadSession{"not_ascii", [] { return oneChannel(QString::fromUtf8("Ω"), 4); }, "name"},
                      BadSession{"too_long", [] { return oneChannel("A", sigrok::MaxSamples + 1); }, "more than"}),
    caseName<BadSession>);

TEST_F(SessionFiles, FailedWriteLeavesTheOldFile) {
    const QString path = dir.filePath("w.sr");
    const auto big = oneChannel("A", 100000);
    // Random-looking samples do not compress below the limit.
    auto noisy = big;
    for (size_t i = 0; i < noisy.channels[0].samples.size(); ++i)
        noisy.channels[0].samples[i] = static_cast<float>((i * 2654435761u) % 1000003) / 7.0f;
    ASSERT_TRUE(sigrok::writeFile(path, oneChannel("A", 10), nullptr));
    const test::SigrokRead before = test::readSigrok(path);
    ASSERT_TRUE(before.ok);
    {
        test::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        QString why;
        EXPECT_FALSE(sigrok::writeFile(path, noisy, &why));
        EXPECT_TRUE(why.contains("w.sr")) << why.toStdString();
    }
    const test::SigrokRead after = test::readSigrok(path);
    ASSERT_TRUE(after.ok) << after.error.toStdString();
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"w.sr"});
}

TEST_F(SessionFiles, ManyChannelsKeepTheirOrderAndNaN) {
    sigrok::Session s;
    s.samplerate = 1000000;
    for (int c = 0; c < 12; ++c) {
        sigrok::Channel ch{QStringLiteral("C%1").arg(c), {}};
        for (int i = 0; i < 3; ++i) sigrok::hold(ch, i == 1 ? std::nullopt : std::optional(c + i / 10.0), 1);
        s.channels.push_back(ch);
    }
    const test::SigrokRead r = roundTrip(s);
    ASSERT_EQ(r.channels.size(), 12);
    EXPECT_EQ(r.channels.front(), "C0");
    EXPECT_EQ(r.channels.back(), "C11");
    EXPECT_EQ(r.samplerate, 1000000u);
    ASSERT_EQ(r.rows.size(), 3u);
    for (int c = 0; c < 12; ++c) {
        expectSample(r.rows[0][c], c, "row 0");
        EXPECT_TRUE(std::isnan(r.rows[1][c]));
        expectSample(r.rows[2][c], c + 0.2, "row 2");
    }
}

// ---- the log grid

struct GridRow {
    const char* time;
    const char* reading;
};

struct LogCase {
    const char* name;
    std::vector<GridRow> rows;
    int secondsPerRecord;
    QStringList channels;
    // Per sample, per channel: the value, or nothing for NaN.
    std::vector<std::vector<std::optional<double>>> samples;
};

std::unique_ptr<Grid> gridOf(const std::vector<GridRow>& rows) {
    auto grid = std::make_unique<Grid>();
    Grid& g = *grid;
    g.setCols(4);
    g.setRows(static_cast<int>(rows.size()) + 3);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        g.setTextMatrix(r, 0, QStringLiteral("%1").arg(r, 5, 10, QLatin1Char('0')));
        g.setTextMatrix(r, 1, QString::fromUtf8(rows[i].time));
        g.setTextMatrix(r, 2, QString::fromUtf8(rows[i].reading));
    }
    return grid;
}

class LogSession : public SessionFiles, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogSession, SigrokCliReadsTheReadingsAtTheirTimes) {
    const auto& c = GetParam();
    QString why;
    const auto session = sigrok::logGridSession(*gridOf(c.rows), c.secondsPerRecord, &why);
    ASSERT_TRUE(session) << why.toStdString();
    const test::SigrokRead r = roundTrip(*session);
    EXPECT_EQ(r.channels, c.channels);
    EXPECT_EQ(r.samplerate, 1u);
    ASSERT_EQ(r.rows.size(), c.samples.size());
    for (size_t i = 0; i < r.rows.size(); ++i)
        for (size_t ch = 0; ch < c.samples[i].size(); ++ch)
            expectSample(r.rows[i][ch], c.samples[i][ch], "sample " + std::to_string(i));
}

const char* const Dcv = "\xe2\x80\xa2";  // the DCV unit byte 0x95 as the code page decodes it

std::string dcv(const char* number) { return std::string(number) + Dcv; }

// Kept alive for the cases' pointers.
const std::string V1 = dcv("  1.234"), V2 = dcv(" 123.4m"), V3 = dcv("  -2.50"), Vol = dcv("    OL ");

INSTANTIATE_TEST_SUITE_P(
    Grids, LogSession,
    ::testing::Values(
        LogCase{"every_second",
                {{"09:27:05", V1.c_str()}, {"09:27:06", V2.c_str()}, {"09:27:07", V3.c_str()}},
                1,
                {"Reading (V)"},
                {{1.234}, {0.1234}, {-2.5}}},
        // Times three seconds apart: each reading held until the next; the last is one sample.
        LogCase{"held",
                {{"09:27:05", V1.c_str()}, {"09:27:08", V2.c_str()}},
                1,
                {"Reading (V)"},
                {{1.234}, {1.234}, {1.234}, {0.1234}}},
        // Past midnight the clock starts again.
        LogCase{"midnight",
                {{"23:59:59", V1.c_str()}, {"00:00:01", V2.c_str()}},
                1,
                {"Reading (V)"},
                {{1.234}, {1.234}, {0.1234}}},
        // A row without a time: every record at the logger's sample time instead.
        LogCase{"no_time",
                {{"09:27:05", V1.c_str()}, {"", V2.c_str()}},
                2,
                {"Reading (V)"},
                {{1.234}, {1.234}, {0.1234}, {0.1234}}},
        // Two records in one second cannot both be placed by time.
        LogCase{"same_second",
                {{"09:27:05", V1.c_str()}, {"09:27:05", V2.c_str()}},
                1,
                {"Reading (V)"},
                {{1.234}, {0.1234}}},
        // Overload, empty and an unknown unit have no value; the sample stays, as NaN.
        LogCase{"no_values",
                {{"10:00:00", Vol.c_str()}, {"10:00:01", ""}, {"10:00:02", "  1.234Q"}, {"10:00:03", V1.c_str()}},
                1,
                {"Reading (V)"},
                {{std::nullopt}, {std::nullopt}, {std::nullopt}, {1.234}}},
        // A function change: one channel per unit, each NaN where the other holds the row.
        LogCase{"two_units",
                {{"10:00:00", V1.c_str()}, {"10:00:01", "  1.500kHz"}, {"10:00:02", "  200.0Hz"}},
                1,
                {"Reading (V)", "Reading (Hz)"},
                {{1.234, std::nullopt}, {std::nullopt, 1500}, {std::nullopt, 200}}},
        // The end-of-data row is no reading.
        LogCase{"end_row", {{"10:00:00", V1.c_str()}, {"--EOD---", V2.c_str()}}, 1, {"Reading (V)"}, {{1.234}}}),
    caseName<LogCase>);

struct RefusedLog {
    const char* name;
    std::vector<GridRow> rows;
    const char* why;
};

class LogRefused : public ::testing::TestWithParam<RefusedLog> {};

TEST_P(LogRefused, SaysWhy) {
    QString why;
    EXPECT_FALSE(sigrok::logGridSession(*gridOf(GetParam().rows), 1, &why));
    EXPECT_TRUE(why.contains(GetParam().why)) << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Grids, LogRefused,
    ::testing::Values(RefusedLog{"empty", {}, "no records"},
                      RefusedLog{"only_end", {{"--EOD---", "  1.234V"}}, "no records"},
                      RefusedLog{"no_value", {{"10:00:00", Vol.c_str()}, {"10:00:01", "abc"}}, "No reading"}),
    caseName<RefusedLog>);

TEST(LogSessionLength, TooLongIsRefused) {
    // No times: 3 records 8 000 000 s apart is past the limit.
    QString why;
    EXPECT_FALSE(
        sigrok::logGridSession(*gridOf({{"", "  1.234V"}, {"", "  1.234V"}, {"", "  1.234V"}}), 8000000, &why));
    EXPECT_TRUE(why.contains("more than")) << why.toStdString();
}

TEST(LoggerSampleTime, ReadsTheTextBox) {
    EXPECT_EQ(sigrok::loggerSecondsPerRecord("00005"), 5);
    EXPECT_EQ(sigrok::loggerSecondsPerRecord(" 12 "), 12);
    EXPECT_EQ(sigrok::loggerSecondsPerRecord("0"), 1);
    EXPECT_EQ(sigrok::loggerSecondsPerRecord("abc"), 1);
    EXPECT_EQ(sigrok::loggerSecondsPerRecord(""), 1);
}

// ---- the trend plot

struct TrendCase {
    const char* name;
    const char* offset;
    const char* perDiv;
    const char* span;
    std::uint64_t samplerate;
    int repeat;
    const char* channel;
    double unitsPerStep;  // value of one code step below the reference line
    double atReference;   // value of code 85
};

class TrendSession : public SessionFiles, public ::testing::WithParamInterface<TrendCase> {};

TEST_P(TrendSession, SigrokCliReadsThe120Points) {
    const auto& c = GetParam();
    const trendfile::Labels labels{c.offset, c.perDiv, c.span};
    trendfile::Entries entries;
    // Codes over the whole byte range; point 7 never arrived.
    for (int i = 0; i < 120; ++i)
        entries[static_cast<size_t>(i)] =
            i == 7 ? QString() : QStringLiteral("&H%1").arg(i * 2, 2, 16, QChar('0')).toUpper();
    QString why;
    const auto session = trendfile::session(labels, entries, &why);
    ASSERT_TRUE(session) << why.toStdString();
    const test::SigrokRead r = roundTrip(*session);
    EXPECT_EQ(r.channels, QStringList{c.channel});
    EXPECT_EQ(r.samplerate, c.samplerate);
    ASSERT_EQ(r.rows.size(), static_cast<size_t>(120 * c.repeat));
    for (size_t row = 0; row < r.rows.size(); row += static_cast<size_t>(c.repeat) / 7 + 1) {
        const int i = static_cast<int>(row) / c.repeat;
        expectSample(r.rows[row][0],
                     i == 7 ? std::nullopt : std::optional(c.atReference + (85 - i * 2) * c.unitsPerStep),
                     "point " + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Plots, TrendSession,
                         ::testing::Values(
                             // 20 s a division over 20 points: one point a second.
                             TrendCase{"volts", "+1.000V", "200mV", "20Sec", 1, 1, "Trend", 0.01, 1.0},
                             TrendCase{"minutes", "0", "1V", "1Min", 1, 3, "Trend", 0.05, 0},
                             // Ten hours a division: 30 minutes between points.
                             TrendCase{"hours", "0", "2A", "10Hour", 1, 1800, "Trend (A)", 0.1, 0},
                             TrendCase{"ohms", "1kOhm", "100Ohm", "40Sec", 1, 2, "Trend (ohm)", 5, 1000}),
                         caseName<TrendCase>);

struct RefusedTrend {
    const char* name;
    const char* offset;
    const char* perDiv;
    const char* span;
    const char* why;
    const char* entry = "&H41";  // point 0; the others never arrived
};

class TrendRefused : public ::testing::TestWithParam<RefusedTrend> {};

TEST_P(TrendRefused, SaysWhy) {
    trendfile::Entries entries;
    entries[0] = GetParam().entry;
    QString why;
    EXPECT_FALSE(trendfile::session({GetParam().offset, GetParam().perDiv, GetParam().span}, entries, &why));
    EXPECT_TRUE(why.contains(GetParam().why)) << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Plots, TrendRefused,
                         ::testing::Values(RefusedTrend{"empty_span", "0", "1V", "", "not a span"},
                                           RefusedTrend{"odd_span", "0", "1V", "3Days", "not a span"},
                                           RefusedTrend{"labels", "abc", "1V", "20Sec", "scale labels"},
                                           RefusedTrend{"two_units", "1V", "1A", "20Sec", "scale labels"},
                                           RefusedTrend{"no_point", "0", "1V", "20Sec", "No point", ""},
                                           RefusedTrend{"not_a_code", "0", "1V", "20Sec", "No point", "&HZZ"}),
                         caseName<RefusedTrend>);

TEST(TrendSpan, ReadsTheSpanTable) {
    const std::vector<std::pair<const char*, double>> spans = {
        {"20Sec", 20},   {"40Sec", 40},   {"1Min", 60},    {"2Min", 120},   {"5Min", 300},    {"10Min", 600},
        {"20Min", 1200}, {"50Min", 3000}, {"1Hour", 3600}, {"2Hour", 7200}, {"5Hour", 18000}, {"10Hour", 36000}};
    for (const auto& [label, seconds] : spans) {
        EXPECT_EQ(trendfile::spanSeconds(label), seconds) << label;
        // Every span of the table has a session rate.
        EXPECT_TRUE(sigrok::timingFor(seconds / 20)) << label;
    }
    EXPECT_FALSE(trendfile::spanSeconds("0Sec"));
    EXPECT_FALSE(trendfile::spanSeconds("Sec"));
}

}  // namespace
}  // namespace rovozo
