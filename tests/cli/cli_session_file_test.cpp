// rovozo-cli writes sigrok session files (.sr): read back by sigrok-cli, a waveform keeps
// the virtual instrument's volts and seconds, a recall gives the readings of the same
// memory's CSV at their times, a trend its points at the span's spacing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/cli_app.h"
#include "cli/cli_in_process.h"
#include "sim/sim_hid.h"
#include "sim/signals.h"
#include "support/sigrok_reader.h"

using namespace rovozo;
using test::CliRun;
using test::readBack;
using test::readFile;
using test::runCli;

namespace {

cli::Options simulated(const QString& command, const QString& out, sim::SimHidBus* bus) {
    cli::Options o;
    o.link = cli::Options::Link::Simulate;
    o.command = command;
    o.out = out;
    o.interval = 0;
    o.simulator = bus;
    return o;
}

class CliSessionFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    test::SigrokRead read(const QString& name) {
        test::SigrokRead r = test::readSigrok(dir.filePath(name));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r;
    }
    QTemporaryDir dir;
};

TEST_F(CliSessionFile, WaveformKeepsTheSignalsVoltsAndSeconds) {
    sim::InstrumentOptions io;
    io.waveNoise = 0;
    sim::SimHidBus bus(io);
    bus.instrument().scope().ch[0].sensitivity = 4;  // 1 V/div
    bus.instrument().scope().ch[0].position = 61;
    bus.instrument().scope().ch[1].on = false;
    bus.instrument().scope().timebase = 9;  // 1 ms/div
    const CliRun run = runCli(simulated("waveform", dir.filePath("w.sr"), &bus));
    ASSERT_EQ(run.rc, cli::Ok) << run.err.toStdString();
    const test::SigrokRead r = read("w.sr");
    EXPECT_EQ(r.channels, QStringList{"CHA"});  // B is off
    EXPECT_EQ(r.samplerate, 25000u);            // 25 points a division
    ASSERT_EQ(r.rows.size(), 125u);
    double lo = 1e9, hi = -1e9;
    std::vector<double> rising;
    for (const auto& row : r.rows) {
        lo = std::min(lo, row[0]);
        hi = std::max(hi, row[0]);
    }
    for (size_t i = 1; i < r.rows.size(); ++i)
        if (r.rows[i - 1][0] < (lo + hi) / 2 && r.rows[i][0] >= (lo + hi) / 2) rising.push_back(i / 25000.0);
    EXPECT_NEAR(lo, sim::kSineDc - sim::kSineAmplitude, 0.1);
    EXPECT_NEAR(hi, sim::kSineDc + sim::kSineAmplitude, 0.1);
    ASSERT_GE(rising.size(), 2u);
    EXPECT_NEAR((rising.back() - rising.front()) / static_cast<double>(rising.size() - 1), 1 / sim::kSineHz, 3e-5);
}

TEST_F(CliSessionFile, SeveralRecordsGetNumberedFilesAndOneGoesToStandardOutput) {
    sim::SimHidBus bus;
    auto o = simulated("waveform", dir.filePath("w.sr"), &bus);
    o.count = 3;
    ASSERT_EQ(runCli(o).rc, cli::Ok);
    for (const char* n : {"w_001.sr", "w_002.sr", "w_003.sr"}) {
        const test::SigrokRead r = read(n);
        EXPECT_EQ(r.channels, (QStringList{"CHA", "CHB"})) << n;
        EXPECT_EQ(r.rows.size(), 125u) << n;
    }

    o = simulated("waveform", "-", &bus);
    o.format = "sr";
    const CliRun one = runCli(o);
    ASSERT_EQ(one.rc, cli::Ok) << one.err.toStdString();
    QFile f(dir.filePath("stdout.sr"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(one.out);
    f.close();
    EXPECT_EQ(read("stdout.sr").rows.size(), 125u);
}

TEST_F(CliSessionFile, ARecordWithBothChannelsOffIsToldAndNotWritten) {
    sim::SimHidBus bus;
    bus.instrument().scope().ch[0].on = false;
    bus.instrument().scope().ch[1].on = false;
    const CliRun run = runCli(simulated("waveform", dir.filePath("off.sr"), &bus));
    EXPECT_EQ(run.rc, cli::FileError);
    EXPECT_TRUE(run.err.contains("record 1: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not written")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("off.sr")));
}

TEST_F(CliSessionFile, RecallGivesTheCsvReadingsAtTheirTimes) {
    sim::InstrumentOptions io;
    io.loggerRecords = 100;
    sim::SimHidBus bus(io);
    ASSERT_EQ(runCli(simulated("recall", dir.filePath("log.csv"), &bus)).rc, cli::Ok);
    const CliRun run = runCli(simulated("recall", dir.filePath("log.sr"), &bus));
    ASSERT_EQ(run.rc, cli::Ok) << run.err.toStdString();

    // record,time,reading,remark,value,unit; the end-of-data row is no reading.
    QFile csv(dir.filePath("log.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    lines.removeFirst();
    lines.removeLast();
    ASSERT_EQ(lines.size(), 100);
    QStringList units;
    for (const QByteArray& l : lines) {
        const QString unit = QString::fromUtf8(l.split(',').value(5));
        if (!l.split(',').value(4).isEmpty() && !units.contains(unit)) units << unit;
    }
    QStringList names;
    for (QString u : units)
        names << (u.isEmpty() ? QStringLiteral("Reading") : "Reading (" + u.replace("Ω", "ohm") + ")");

    const test::SigrokRead r = read("log.sr");
    EXPECT_EQ(r.channels, names);
    EXPECT_EQ(r.samplerate, 1u);
    const QTime first = QTime::fromString(QString::fromUtf8(lines[0].split(',')[1]), "hh:mm:ss");
    for (const QByteArray& l : lines) {
        const QList<QByteArray> f = l.split(',');
        const int at = first.secsTo(QTime::fromString(QString::fromUtf8(f[1]), "hh:mm:ss"));
        ASSERT_GE(at, 0);
        ASSERT_LT(static_cast<size_t>(at), r.rows.size());
        const int col = static_cast<int>(units.indexOf(QString::fromUtf8(f[5])));
        for (int c = 0; c < units.size(); ++c) {
            const double got = r.rows[static_cast<size_t>(at)][static_cast<size_t>(c)];
            if (c == col && !f[4].isEmpty())
                EXPECT_NEAR(got, f[4].toDouble(), 1e-5 * std::fabs(f[4].toDouble())) << l.toStdString();
            else
                EXPECT_TRUE(std::isnan(got)) << l.toStdString() << " channel " << c;
        }
    }
}

TEST_F(CliSessionFile, RecallOfAnEmptyMemoryWritesNoFile) {
    sim::InstrumentOptions io;
    io.loggerRecords = 0;
    sim::SimHidBus bus(io);
    const CliRun run = runCli(simulated("recall", dir.filePath("none.sr"), &bus));
    EXPECT_EQ(run.rc, cli::Ok);
    EXPECT_TRUE(run.err.contains("was not written")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("none.sr")));
}

TEST_F(CliSessionFile, TrendHasItsPointsAtTheSpansSpacing) {
    sim::InstrumentOptions io;
    io.readingEveryStatus = true;  // a trend fills at once
    sim::SimHidBus bus(io);
    const CliRun run = runCli(simulated("trend", dir.filePath("t.sr"), &bus));
    ASSERT_EQ(run.rc, cli::Ok) << run.err.toStdString();
    const test::SigrokRead r = read("t.sr");
    EXPECT_EQ(r.channels, QStringList{"Trend"});
    EXPECT_EQ(r.samplerate, 1u);  // "20Sec" a division over 20 points
    ASSERT_EQ(r.rows.size(), 120u);
    // The virtual instrument's meter reads about 1.234 V.
    for (const auto& row : r.rows) EXPECT_NEAR(row[0], 1.234, 0.1);
}

TEST(CliSessionArgs, OneSessionAtATimeOnStandardOutput) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const cli::ParseOutcome p = cli::parseArguments(
        {"rovozo-cli", "--simulate", "waveform", "--count", "2", "--out", "-", "--format", "sr"}, out, err);
    EXPECT_FALSE(p.run);
    EXPECT_EQ(p.exitCode, cli::Usage);
    EXPECT_TRUE(QString::fromUtf8(readBack(err)).contains("one record"));
    std::fclose(out);
    for (const char* file : {"w.sr", "log.sr", "t.sr"}) {
        std::FILE* o2 = std::tmpfile();
        std::FILE* e2 = std::tmpfile();
        const char* command = file[0] == 'w' ? "waveform" : file[0] == 'l' ? "recall" : "trend";
        EXPECT_TRUE(cli::parseArguments({"rovozo-cli", "--simulate", command, "--out", file}, o2, e2).run) << file;
        std::fclose(o2);
        std::fclose(e2);
    }
}

}  // namespace
