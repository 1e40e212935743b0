// The command-line companion end to end against the virtual instrument: parsing and
// exit codes, CSV contents, and a pulled cable mid-run keeping every line written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

#include "cli/cli_app.h"
#include "sim/sim_hid.h"

using namespace rovozo;

namespace {

QStringList lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList l = QString::fromUtf8(f.readAll()).split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

struct CliRun {
    int rc;
    QString err;
};

// Runs the companion in process with its messages captured.
CliRun runCli(const cli::Options& o) {
    std::FILE* err = std::tmpfile();
    std::FILE* out = std::tmpfile();
    const int rc = cli::run(o, out, err);
    std::rewind(err);
    QByteArray text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, err)) > 0) text.append(buf, static_cast<qsizetype>(n));
    std::fclose(err);
    std::fclose(out);
    return {rc, QString::fromUtf8(text)};
}

cli::Options simulated(const QString& command, const QString& out) {
    cli::Options o;
    o.link = cli::Options::Link::Simulate;
    o.command = command;
    o.out = out;
    o.interval = 0;
    return o;
}

}  // namespace

struct ParseCase {
    QStringList args;
    bool run;
    int exitCode;
};

class CliParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CliParse, AcceptsTheSynopsisAndRejectsTheRest) {
    const auto& c = GetParam();
    std::FILE* sink = std::tmpfile();
    auto p = cli::parseArguments(QStringList{"rovozo-cli"} + c.args, sink, sink);
    std::fclose(sink);
    EXPECT_EQ(p.run, c.run) << c.args.join(' ').toStdString();
    EXPECT_EQ(p.exitCode, c.exitCode) << c.args.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliParse,
    ::testing::Values(
        ParseCase{{"--simulate", "identify"}, true, 0},
        ParseCase{{"--usb", "meter", "--count", "3", "--interval", "0.1", "--out", "m.csv"}, true, 0},
        ParseCase{{"--serial", "/dev/ttyUSB0", "--baud", "2400", "waveform", "--out", "w.wfm"}, true, 0},
        ParseCase{{"--simulate", "recall", "--out", "log.xls"}, true, 0},
        ParseCase{{"--simulate", "trend", "--out", "t.trd"}, true, 0},
        ParseCase{{"--help"}, false, 0},
        ParseCase{{"meter", "--help"}, false, 0},
        ParseCase{{"--version"}, false, 0},
        ParseCase{{}, false, 2},
        ParseCase{{"--simulate", "dance"}, false, 2},
        ParseCase{{"--simulate", "--usb", "identify"}, false, 2},
        ParseCase{{"--serial"}, false, 2},
        ParseCase{{"--serial", "/dev/x", "--baud", "300", "identify"}, false, 2},
        ParseCase{{"--simulate", "meter", "--count", "0"}, false, 2},
        ParseCase{{"--simulate", "meter", "--count", "2", "--duration", "1"}, false, 2},
        ParseCase{{"--simulate", "identify", "--count", "2"}, false, 2},
        ParseCase{{"--simulate", "waveform", "--out", "w.txt"}, false, 2},
        ParseCase{{"--simulate", "recall"}, false, 2},
        ParseCase{{"--simulate", "meter", "--interval", "nan"}, false, 2}));

TEST(Cli, MeterWritesOneTimestampedLinePerReading) {
    QTemporaryDir dir;
    const QString path = dir.filePath("m.csv");
    auto o = simulated("meter", path);
    o.count = 5;
    ASSERT_EQ(runCli(o).rc, cli::Ok);
    const QStringList l = lines(path);
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[0], "timestamp,reading,range");
    const QRegularExpression row(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d),-?[0-9.]+,\S+$)");
    for (int i = 1; i < l.size(); ++i) EXPECT_TRUE(row.match(l[i]).hasMatch()) << l[i].toStdString();
}

TEST(Cli, PulledCableMidRunKeepsEveryLineWrittenSoFar) {
    QTemporaryDir dir;
    const QString path = dir.filePath("m.csv");
    sim::SimHidBus bus;
    auto o = simulated("meter", path);
    o.count = 100;
    o.simulator = &bus;
    o.progress = [&](int n) {
        if (n == 3) bus.unplug();
    };
    const CliRun r = runCli(o);
    EXPECT_EQ(r.rc, cli::LinkLost);
    EXPECT_TRUE(r.err.contains("link lost after 3 readings")) << r.err.toStdString();
    EXPECT_EQ(lines(path).size(), 4);  // heading and the three readings taken before
}

TEST(Cli, WaveformCsvCarriesVoltsAndSecondsFromTheRecordScales) {
    QTemporaryDir dir;
    const QString path = dir.filePath("w.csv");
    sim::SimHidBus bus;
    bus.instrument().scope().ch[0].sensitivity = 4;  // 1 V/div
    bus.instrument().scope().ch[0].position = 61;
    bus.instrument().scope().timebase = 9;           // 1 ms/div: 40 us per point
    auto o = simulated("waveform", path);
    o.simulator = &bus;
    o.count = 2;
    ASSERT_EQ(runCli(o).rc, cli::Ok);
    const QStringList l = lines(path);
    ASSERT_EQ(l.size(), 1 + 2 * 125);
    const QStringList f = l[11].split(',');  // record 1, point 10
    ASSERT_EQ(f.size(), 9);
    EXPECT_EQ(f[0], "1");
    EXPECT_EQ(f[1], "10");
    EXPECT_NEAR(f[2].toDouble(), 10 * 40e-6, 1e-9);
    EXPECT_NEAR(f[4].toDouble(), (61 - 13.0 / 3.0 - f[3].toInt()) / 20.0, 1e-4);
    EXPECT_EQ(f[5], "V");
    EXPECT_EQ(l.last().split(',').first(), "2");
}

TEST(Cli, WaveformFilesAreNumberedWhenSeveral) {
    QTemporaryDir dir;
    auto o = simulated("waveform", dir.filePath("w.wfm"));
    o.count = 3;
    ASSERT_EQ(runCli(o).rc, cli::Ok);
    for (const char* n : {"w_001.wfm", "w_002.wfm", "w_003.wfm"}) EXPECT_EQ(lines(dir.filePath(n)).size(), 289) << n;
}

TEST(Cli, RecallWritesTheWholeMemoryAndRefusesToOverwriteAWorkbook) {
    QTemporaryDir dir;
    sim::InstrumentOptions io;
    io.loggerRecords = 100;
    sim::SimHidBus bus(io);
    auto o = simulated("recall", dir.filePath("log.csv"));
    o.simulator = &bus;
    ASSERT_EQ(runCli(o).rc, cli::Ok);
    const QStringList l = lines(dir.filePath("log.csv"));
    ASSERT_EQ(l.size(), 1 + 100 + 1);  // heading, records, end-of-data record
    EXPECT_EQ(l[0], "record,time,reading,remark");
    EXPECT_TRUE(l[1].startsWith("00001,")) << l[1].toStdString();
    EXPECT_EQ(l.last().split(',').value(1), "--EOD---");

    o.out = dir.filePath("log.xls");
    EXPECT_EQ(runCli(o).rc, cli::Ok);
    const CliRun again = runCli(o);
    EXPECT_EQ(again.rc, cli::FileError);
    EXPECT_TRUE(again.err.contains("is Exist.")) << again.err.toStdString();
}

TEST(Cli, RecallCutShortWritesTheRowsReceived) {
    QTemporaryDir dir;
    sim::InstrumentOptions io;
    io.loggerRecords = 200;
    sim::SimHidBus bus(io);
    auto o = simulated("recall", dir.filePath("log.txt"));
    o.simulator = &bus;
    int received = 0;
    o.progress = [&](int records) {
        received = records;
        if (records == 30) bus.unplug();  // in the second block
    };
    const CliRun r = runCli(o);
    EXPECT_EQ(r.rc, cli::LinkLost);
    EXPECT_EQ(received, 48);  // the second block was already in and is kept whole
    EXPECT_EQ(lines(dir.filePath("log.txt")).size(), 1 + 48);
}

TEST(Cli, ProgramAnswersHelpVersionAndBadArgumentsWithTheirExitCodes) {
    const QString bin = qEnvironmentVariable("ROVOZO_CLI_BIN");
    if (bin.isEmpty()) GTEST_SKIP() << "ROVOZO_CLI_BIN is not set (run through ctest)";
    struct Case { QStringList args; int rc; const char* contains; };
    const Case cases[] = {
        {{"--version"}, 0, "rovozo-cli 0.1.0"},
        {{"--help"}, 0, "Exit codes"},
        {{"recall", "--help"}, 0, "FILE.txt|FILE.xls|FILE.csv"},
        {{"--simulate", "identify"}, 0, "model=R7710"},
        {{"--frobnicate"}, 2, "unknown option"},
        {{"--serial", "/nonexistent/tty", "identify"}, 3, "cannot open"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.setWorkingDirectory(QDir::tempPath());
        p.start(bin, c.args);
        ASSERT_TRUE(p.waitForFinished(30000)) << c.args.join(' ').toStdString();
        const QString all = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.rc) << c.args.join(' ').toStdString() << ": " << all.toStdString();
        EXPECT_TRUE(all.contains(c.contains)) << c.args.join(' ').toStdString() << ": " << all.toStdString();
    }
}
