// The shared CSV writers: waveform records, the log grid and the trend buffer.
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "form/main_form.h"
#include "form/window_state.h"
#include "exports/record_builder.h"
#include "formats/log_csv.h"
#include "logger/trend_csv.h"
#include "platform/codepage.h"
#include "formats/waveform_csv.h"

namespace rovozo {
namespace {

QStringList linesOf(const QByteArray& csv) {
    QStringList lines = QString::fromUtf8(csv).split('\n');
    EXPECT_TRUE(csv.endsWith('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
}

struct WaveCase {
    const char* name;
    test::RecordCodes codes;
    int aSample, bSample;
    int point;
    QString expected;  // the line of `point`
};

class WaveformCsv : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveformCsv, PointLineCarriesTimeSamplesAndValues) {
    const auto& c = GetParam();
    const auto rec = test::makeRecord(
        c.codes, [&](int) { return c.aSample; }, [&](int) { return c.bSample; });
    const QStringList lines = linesOf(wfmcsv::document(rec.data()));
    ASSERT_EQ(lines.size(), 1 + measure::Points);
    EXPECT_EQ(lines[0], "record,point,time_s,a_sample,a_value,a_unit,b_sample,b_value,b_unit");
    EXPECT_EQ(lines[1 + c.point], c.expected);
}

// Zero of position 61 is sample 56.6667; 1 V/div is 0.05 V per sample unit.
INSTANTIATE_TEST_SUITE_P(
    Records, WaveformCsv,
    ::testing::Values(
        // A: (56.6667 - 40) * 0.05 = 0.833333 V; B at 2 V/div, zero 76.6667: (76.6667 - 100) * 0.1 = -2.33333 V.
        WaveCase{"volts", {}, 40, 100, 0, "1,0,0,40,0.833333,V,100,-2.33333,V"},
        // 1 ms/div over 25 points: point 5 is at 200 us.
        WaveCase{"time", {}, 40, 100, 5, "1,5,0.0002,40,0.833333,V,100,-2.33333,V"},
        // Sample 240 on A is a gap: no value, unit kept.
        WaveCase{"gap", {}, 240, 100, 3, "1,3,0.00012,240,,V,100,-2.33333,V"},
        // Resistance mode: A in ohms (2 kohm/div at code 0), B has no scale.
        WaveCase{"ohms", {"02", 0, 5, 9, 61, 81}, 40, 100, 0, QString::fromUtf8("1,0,0,40,1666.67,Ω,100,,")},
        // Codes outside the tables leave values, units and time empty.
        WaveCase{"bad codes", {"00", 15, 14, 31, 61, 81}, 40, 100, 1, "1,1,,40,,,100,,"}),
    caseName<WaveCase>);

TEST(WaveformCsvLines, NumberTheRecord) {
    const auto rec = test::makeRecord(
        {}, [](int) { return 50; }, [](int) { return 50; });
    const QStringList lines = wfmcsv::pointLines(rec.data(), 7);
    ASSERT_EQ(lines.size(), measure::Points);
    for (const QString& l : lines) EXPECT_TRUE(l.startsWith("7,")) << l.toStdString();
    EXPECT_TRUE(lines.back().startsWith("7,124,"));
}

struct GridCase {
    const char* name;
    int rows, cols;
    std::vector<std::vector<QString>> cells;  // from row 1
    QStringList expected;                     // lines after the heading
};

class LogGridCsv : public ::testing::TestWithParam<GridCase> {};

TEST_P(LogGridCsv, WritesRecordsUpToTheFirstEmptyRow) {
    const auto& c = GetParam();
    Grid g;
    g.setRows(c.rows);
    g.setCols(c.cols);
    if (c.cols > 0) g.setTextMatrix(0, 0, "No.");  // the heading row is never written
    for (size_t r = 0; r < c.cells.size(); ++r)
        for (size_t k = 0; k < c.cells[r].size(); ++k)
            g.setTextMatrix(static_cast<int>(r + 1), static_cast<int>(k), c.cells[r][k]);
    QString expected = "record,time,reading,remark,value,unit\n";
    for (const QString& l : c.expected) expected += l + '\n';
    EXPECT_EQ(QString::fromUtf8(logGridCsv(g)), expected);
    EXPECT_EQ(logGridEnd(g), 1 + c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Grids, LogGridCsv,
    ::testing::Values(
        GridCase{"plain",
                 5,
                 4,
                 {{"1", "09:27:05", "1.234V", ""}, {"2", "09:27:06", "1.235V", "ok"}},
                 {"1,09:27:05,1.234V,,1.234,V", "2,09:27:06,1.235V,ok,1.235,V"}},
        GridCase{"trimmed and quoted",
                 4,
                 4,
                 {{" 1 ", " 09:27:05 ", "1,5V", "say \"hi\""}, {"2", "", "", "a\nb"}},
                 {"1,09:27:05,\"1,5V\",\"say \"\"hi\"\"\",,V", "2,,,\"a\nb\",,"}},
        // Rows after the first empty record cell are not data, even when filled.
        GridCase{"stops at a gap", 6, 4, {{"1", "t", "r", ""}, {"", "", "", ""}, {"3", "t", "r", ""}}, {"1,t,r,,,"}},
        GridCase{"no records", 3, 4, {}, {}},
        // A narrower grid still gives every field of a line.
        GridCase{"two columns", 3, 2, {{"1", "t"}}, {"1,t,,,,"}}, GridCase{"no columns", 3, 0, {}, {}},
        // Readings with the instrument's unit bytes (decoded from its code page): the value
        // in SI units beside the text; an overload and the end record give no number.
        GridCase{"unit bytes",
                 6,
                 4,
                 {{"00001", "09:27:05", codepage::decode(QByteArray(" 123.4m\x95")), "DCV"},
                  {"00002", "09:27:06", codepage::decode(QByteArray(" 10.00k\x8C")), "OHM or BZ"},
                  {"00003", "09:27:07", codepage::decode(QByteArray("    OL \x96")), "ACV"},
                  {"00004", "--EOD---", "        ", ""}},
                 {QString::fromUtf8("00001,09:27:05,123.4m\u2022,DCV,0.1234,V"),
                  QString::fromUtf8("00002,09:27:06,10.00k\u0152,OHM or BZ,10000,\u03a9"),
                  QString::fromUtf8("00003,09:27:07,OL \u2013,ACV,,V"), "00004,--EOD---,,,,"}}),
    caseName<GridCase>);

TEST(TrendCsv, ValuesFromOffsetAndScale) {
    MainForm f;
    LoggerState log;
    f.vdtrd[7].setCaption("+1.000V");  // offset at the reference line (code 85)
    f.vdtrd[1].setCaption("200mV");    // per division of 20 codes
    log.TrendBuf[0] = "&H55";          // 85: the offset itself
    log.TrendBuf[1] = "&H41";          // 65: one division above -> 1.2 V
    log.TrendBuf[2] = "&H69";          // 105: one division below -> 0.8 V
    log.TrendBuf[3] = "junk";          // not a code: empty cells
    const QStringList lines = linesOf(trendCsv(f, log));
    ASSERT_EQ(lines.size(), 121);
    EXPECT_EQ(lines[0], "point,code,value,unit");
    EXPECT_EQ(lines[1], "0,85,1,V");
    EXPECT_EQ(lines[2], "1,65,1.2,V");
    EXPECT_EQ(lines[3], "2,105,0.8,V");
    EXPECT_EQ(lines[4], "3,,,");
    EXPECT_EQ(lines[120], "119,0,1.85,V");  // an empty entry is code 0
}

TEST(TrendCsv, UnreadableScaleLeavesValuesEmpty) {
    MainForm f;
    LoggerState log;
    f.vdtrd[7].setCaption("---");
    f.vdtrd[1].setCaption("200mV");
    log.TrendBuf[0] = "&H55";
    const QStringList lines = linesOf(trendCsv(f, log));
    ASSERT_EQ(lines.size(), 121);
    EXPECT_EQ(lines[1], "0,85,,");
}

struct ScaleCase {
    const char* name;
    const char* offset;
    const char* perDiv;
    const char* line;  // point 1, code 65: one division above the offset
};

class TrendCsvScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(TrendCsvScales, GiveSiValuesOfOneUnit) {
    const auto& c = GetParam();
    MainForm f;
    LoggerState log;
    f.vdtrd[7].setCaption(c.offset);
    f.vdtrd[1].setCaption(c.perDiv);
    log.TrendBuf[1] = "&H41";
    EXPECT_EQ(linesOf(trendCsv(f, log)).value(2), QString::fromUtf8(c.line));
}

INSTANTIATE_TEST_SUITE_P(Labels, TrendCsvScales,
                         ::testing::Values(ScaleCase{"bare offset", "0", "100mV", "1,65,0.1,V"},
                                           ScaleCase{"kilohms", "10kOhm", "1kOhm", "1,65,11000,\u03a9"},
                                           ScaleCase{"milliseconds", "1mS", "0.1mS", "1,65,0.0011,s"},
                                           ScaleCase{"units differ", "1V", "1Hz", "1,65,,"},
                                           ScaleCase{"unknown unit", "1V", "1dB", "1,65,,"}),
                         caseName<ScaleCase>);

}  // namespace
}  // namespace rovozo
