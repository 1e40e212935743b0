// The command-line companion in process against the virtual instrument: parsing,
// exit codes, the CSV columns with SI values, "--out -", the rule for damaged
// answers, interruptions and pulled cables keeping every row written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include "cli/cli_app.h"
#include "cli/cli_in_process.h"
#include "sim/sim_hid.h"

using namespace rovozo;
using test::CliRun;
using test::readBack;
using test::readFile;
using test::runCli;

namespace {

QStringList linesOf(const QByteArray& data) {
    QStringList l = QString::fromUtf8(data).split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

QStringList lines(const QString& path) { return linesOf(readFile(path)); }

cli::Options simulated(const QString& command, const QString& out = QString()) {
    cli::Options o;
    o.link = cli::Options::Link::Simulate;
    o.command = command;
    o.out = out;
    o.interval = 0;
    return o;
}

sim::InstrumentOptions memoryOf(int records) {
    sim::InstrumentOptions io;
    io.loggerRecords = records;
    return io;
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
    ::testing::Values(ParseCase{{"--simulate", "identify"}, true, 0},
                      ParseCase{{"--usb", "meter", "--count", "3", "--interval", "0.1", "--out", "m.csv"}, true, 0},
                      ParseCase{{"--serial", "/dev/ttyUSB0", "--baud", "2400", "waveform", "--out", "w.wfm"}, true, 0},
                      ParseCase{{"--simulate", "recall", "--out", "log.xls"}, true, 0},
                      ParseCase{{"--simulate", "trend", "--out", "t.trd"}, true, 0}, ParseCase{{"--help"}, false, 0},
                      ParseCase{{"-h"}, false, 0}, ParseCase{{"meter", "--help"}, false, 0},
                      ParseCase{{"--version"}, false, 0}, ParseCase{{"-V"}, false, 0}, ParseCase{{}, false, 2},
                      ParseCase{{"--simulate", "dance"}, false, 2},
                      ParseCase{{"--simulate", "--usb", "identify"}, false, 2}, ParseCase{{"--serial"}, false, 2},
                      ParseCase{{"--serial", "/dev/x", "--baud", "300", "identify"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--count", "0"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--count", "2", "--duration", "1"}, false, 2},
                      ParseCase{{"--simulate", "identify", "--count", "2"}, false, 2},
                      ParseCase{{"--simulate", "waveform", "--out", "w.txt"}, false, 2},
                      ParseCase{{"--simulate", "recall"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--interval", "nan"}, false, 2},
                      // --option=value, and the value of every option that takes one
                      ParseCase{{"--serial=/dev/ttyUSB0", "--baud=4800", "meter", "--count=2", "--out=m.csv"}, true, 0},
                      ParseCase{{"--simulate", "meter", "--continuous=yes"}, false, 2},
                      ParseCase{{"--simulate", "identify", "-o", "-"}, true, 0},
                      // Standard output, and --format where the name cannot tell
                      ParseCase{{"--simulate", "waveform", "--out", "-"}, true, 0},
                      ParseCase{{"--simulate", "waveform", "--out", "-", "--format", "wfm"}, true, 0},
                      ParseCase{{"--simulate", "recall", "--out", "-", "--format", "xls"}, true, 0},
                      ParseCase{{"--simulate", "recall", "--out", "log", "--format", "TXT"}, true, 0},
                      ParseCase{{"--simulate", "recall", "--out", "log"}, false, 2},
                      ParseCase{{"--simulate", "trend", "--out", "-", "--format", "wfm"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--format", "pdf"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--out", "readings.log"}, true, 0},
                      ParseCase{{"--simulate", "meter", "--out", "readings.log", "--format", "txt"}, false, 2},
                      ParseCase{{"--simulate", "identify", "--format", "csv"}, false, 2},
                      // --continuous beside --count and --duration; --duration 0 is no run at all
                      ParseCase{{"--simulate", "meter", "--continuous"}, true, 0},
                      ParseCase{{"--simulate", "meter", "--continuous", "--count", "3"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--continuous", "--duration", "3"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--duration", "0"}, false, 2},
                      ParseCase{{"--simulate", "meter", "--duration", "0.5"}, true, 0},
                      // --debug and -l N
                      ParseCase{{"--simulate", "--debug", "identify"}, true, 0},
                      ParseCase{{"--simulate", "-l", "4", "identify"}, true, 0},
                      ParseCase{{"--simulate", "--loglevel=2", "identify"}, true, 0},
                      ParseCase{{"--simulate", "-l", "9", "identify"}, false, 2},
                      // scan
                      ParseCase{{"scan"}, true, 0},
                      ParseCase{{"--port", "1=/dev/ttyUSB0", "--port=3=/dev/pts/4", "scan", "--out", "-"}, true, 0},
                      ParseCase{{"--port", "5=/dev/ttyUSB0", "scan"}, false, 2},
                      ParseCase{{"--serial", "/dev/ttyUSB0", "scan"}, false, 2},
                      ParseCase{{"scan", "--count", "2"}, false, 2}));

TEST(CliOptions, DebugAndLogLevelAgree) {
    struct Case {
        QStringList args;
        bool debug;
    };
    const Case cases[] = {{{"--debug", "identify"}, true},
                          {{"-l", "4", "identify"}, true},
                          {{"-l", "5", "identify"}, true},
                          {{"-l", "3", "identify"}, false},
                          {{"identify"}, false}};
    for (const Case& c : cases) {
        std::FILE* sink = std::tmpfile();
        const auto p = cli::parseArguments(QStringList{"rovozo-cli"} + c.args, sink, sink);
        std::fclose(sink);
        EXPECT_EQ(p.options.debug, c.debug) << c.args.join(' ').toStdString();
    }
}

// Every meter function through the whole path: the reading's text as the instrument
// wrote it, and beside it the number in SI units and the unit.
TEST(Cli, MeterCsvGivesEachFunctionInSiUnits) {
    struct Case {
        const char* function;  // DFN argument: meter view, data logger, function digit
        double value;          // the virtual instrument's nominal value, SI
        const char* unit;
    };
    const Case cases[] = {{"10", 1.234, "V"}, {"11", 2.3, "V"},    {"12", 1e4, "Ω"},  {"13", 12.34, "Ω"},
                          {"14", 1234, "Hz"}, {"15", 3000, "rpm"}, {"16", 1e-3, "s"}, {"17", 50, "%"}};
    const QRegularExpression row(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d),[^,]+,[^,]+,[^,]+,[^,]+$)");
    for (const Case& c : cases) {
        sim::SimHidBus bus;
        bus.instrument().answer(QByteArray("DFN") + c.function);
        auto o = simulated("meter", "-");
        o.simulator = &bus;
        o.count = 3;
        const CliRun r = runCli(o);
        ASSERT_EQ(r.rc, cli::Ok) << c.function << r.err.toStdString();
        const QStringList l = linesOf(r.out);
        ASSERT_EQ(l.size(), 4) << c.function;
        EXPECT_EQ(l[0], "timestamp,reading,range,value,unit");
        for (int i = 1; i < l.size(); ++i) {
            EXPECT_TRUE(row.match(l[i]).hasMatch()) << l[i].toStdString();
            const QStringList f = l[i].split(',');
            EXPECT_NEAR(f.value(3).toDouble(), c.value, c.value * 0.01) << l[i].toStdString();
            EXPECT_EQ(f.value(4), QString::fromUtf8(c.unit)) << l[i].toStdString();
        }
    }
}

TEST(Cli, AnOverloadedMeterLeavesTheNumberEmpty) {
    sim::SimHidBus bus;
    bus.instrument().answer("DFN12");  // ohms; the 10 kOhm reading overloads the lowest range
    bus.instrument().answer("DRGdn");  // manual, lowest range
    auto o = simulated("meter", "-");
    o.simulator = &bus;
    const CliRun r = runCli(o);
    ASSERT_EQ(r.rc, cli::Ok) << r.err.toStdString();
    const QStringList f = linesOf(r.out).value(1).split(',');
    ASSERT_EQ(f.size(), 5) << r.out.toStdString();
    EXPECT_EQ(f[1], "OL");
    EXPECT_EQ(f[3], "");
    EXPECT_EQ(f[4], QString::fromUtf8("Ω"));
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

// On USB too the run ends with 4 only when the device is gone: one whose answer did
// not come is opened again and asked once more; a second silence is exit 1.
TEST(Cli, AUsbInstrumentThatFallsSilentIsToldFromAPulledCable) {
    struct Case {
        const char* name;
        std::function<void(sim::SimHidBus&)> fault;  // after the second reading
        int rc;
        int readings;
        const char* says;
    };
    const Case cases[] = {
        {"one answer lost", [](sim::SimHidBus& b) { b.instrument().injectFault(sim::Fault::NoAnswer); }, cli::Ok, 5,
         ""},
        {"silent", [](sim::SimHidBus& b) { b.instrument().injectFault(sim::Fault::NoAnswer, 1000); }, cli::Failed, 2,
         "stopped answering after 2 readings: no answer to DRM?? within 6000 ms, asked twice"},
        {"pulled cable", [](sim::SimHidBus& b) { b.unplug(); }, cli::LinkLost, 2, "link lost after 2 readings"},
    };
    for (const Case& c : cases) {
        sim::SimHidBus bus;
        auto o = simulated("meter", "-");
        o.simulator = &bus;
        o.count = 5;
        o.progress = [&](int n) {
            if (n == 2) c.fault(bus);
        };
        const CliRun r = runCli(o);
        EXPECT_EQ(r.rc, c.rc) << c.name << r.err.toStdString();
        EXPECT_EQ(linesOf(r.out).size(), 1 + c.readings) << c.name;
        if (*c.says) {
            EXPECT_TRUE(r.err.contains(c.says)) << c.name << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.isEmpty()) << c.name << r.err.toStdString();
        }
    }
}

TEST(Cli, WaveformCsvCarriesVoltsAndSecondsFromTheRecordScales) {
    QTemporaryDir dir;
    const QString path = dir.filePath("w.csv");
    sim::SimHidBus bus;
    bus.instrument().scope().ch[0].sensitivity = 4;  // 1 V/div
    bus.instrument().scope().ch[0].position = 61;
    bus.instrument().scope().timebase = 9;  // 1 ms/div: 40 us per point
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
    sim::SimHidBus bus(memoryOf(100));
    auto o = simulated("recall", dir.filePath("log.csv"));
    o.simulator = &bus;
    ASSERT_EQ(runCli(o).rc, cli::Ok);
    const QStringList l = lines(dir.filePath("log.csv"));
    ASSERT_EQ(l.size(), 1 + 100 + 1);  // heading, records, end-of-data record
    EXPECT_EQ(l[0], "record,time,reading,remark,value,unit");
    const QStringList first = l[1].split(',');
    ASSERT_EQ(first.size(), 6) << l[1].toStdString();
    EXPECT_EQ(first[0], "00001");
    EXPECT_EQ(first[3], "DCV");
    EXPECT_NEAR(first[4].toDouble(), 1.234, 0.01);
    EXPECT_EQ(first[5], "V");
    EXPECT_EQ(l.last().split(',').value(1), "--EOD---");

    o.out = dir.filePath("log.xls");
    EXPECT_EQ(runCli(o).rc, cli::Ok);
    const qint64 commands = bus.stats().commandCount;
    const QByteArray workbook = readFile(o.out);
    const CliRun again = runCli(o);
    EXPECT_EQ(again.rc, cli::FileError);
    EXPECT_TRUE(again.err.contains("never overwritten")) << again.err.toStdString();
    EXPECT_EQ(bus.stats().commandCount, commands);  // refused before asking the instrument anything
    EXPECT_EQ(readFile(o.out), workbook);
}

// What arrived stays: after a pulled cable, an interruption (SIGINT or SIGTERM) or a
// refusal, every format holds the rows received, whole, and the run says how many.
TEST(Cli, ARecallCutShortKeepsTheRowsReceived) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(sim::SimHidBus&)> cut;  // after the first block
        int rc;
        const char* says;
    };
    const Case cases[] = {
        {"cable, txt", "log.txt", [](sim::SimHidBus& b) { b.unplug(); }, cli::LinkLost, "recall cut short: 24 records"},
        {"cable, csv", "log.csv", [](sim::SimHidBus& b) { b.unplug(); }, cli::LinkLost, "recall cut short: 24 records"},
        {"SIGINT, txt", "log.txt", [](sim::SimHidBus&) { cli::interrupt(SIGINT); }, 128 + SIGINT,
         "recall interrupted: 24 records"},
        {"SIGTERM, csv", "log.csv", [](sim::SimHidBus&) { cli::interrupt(SIGTERM); }, 128 + SIGTERM,
         "recall interrupted: 24 records"},
        {"refused, txt", "log.txt", [](sim::SimHidBus& b) { b.instrument().injectFault(sim::Fault::Enq); }, cli::Failed,
         "refused DPC03"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        sim::SimHidBus bus(memoryOf(200));
        auto o = simulated("recall", dir.filePath(c.file));
        o.simulator = &bus;
        o.progress = [&](int records) {
            if (records == 24) c.cut(bus);
        };
        const CliRun r = runCli(o);
        EXPECT_EQ(r.rc, c.rc) << c.name << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.name << r.err.toStdString();
        const QStringList l = lines(dir.filePath(c.file));
        ASSERT_EQ(l.size(), 1 + 24) << c.name;
        EXPECT_TRUE(l.last().startsWith("00024")) << c.name << l.last().toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QString(c.file) + ".part"))) << c.name;
    }
}

TEST(Cli, OutDashWritesEveryFormatToStandardOutput) {
    struct Case {
        const char* command;
        const char* format;
        QByteArray starts;  // what standard output begins with
    };
    const Case cases[] = {
        {"identify", "", "name=Rovozo Virtual Instrument\nmodel=R7710\nlink=USB(HID)\n"},
        {"meter", "", "timestamp,reading,range,value,unit\n"},
        {"waveform", "", "record,point,time_s,"},
        {"waveform", "wfm", " 2 \r\n"},
        {"recall", "", "record,time,reading,remark,value,unit\n00001,"},
        {"recall", "txt", "  R/No\tTime\tReading\t    Remarks\r\n00001\t"},
        {"recall", "xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"},
        {"trend", "", "point,code,value,unit\n0,"},
        {"trend", "trd", "0V\r\n1V\r\n20Sec\r\n&H"},
        {"scan", "", "usb\t"},
    };
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (const Case& c : cases) {
        sim::InstrumentOptions io = memoryOf(30);
        io.readingEveryStatus = true;  // a trend fills at once
        sim::SimHidBus bus(io);
        auto o = simulated(c.command, "-");
        o.simulator = &bus;
        o.format = c.format;
        // The scan's serial ports lead nowhere here.
        for (int port = 1; port <= 4; ++port) o.portDevices[port] = dir.filePath("no-such-tty");
        const CliRun r = runCli(o);
        const std::string name = std::string(c.command) + " " + c.format;
        EXPECT_EQ(r.rc, cli::Ok) << name << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.starts)) << name << ": " << r.out.left(80).toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("-")));
    EXPECT_FALSE(QFile::exists(dir.filePath("rovozo.ini")));
    QDir::setCurrent(before);
}

TEST(Cli, MeterContinuousRunsUntilInterruptedAndEndsWell) {
    sim::SimHidBus bus;
    auto o = simulated("meter", "-");
    o.simulator = &bus;
    o.continuous = true;
    o.progress = [](int n) {
        if (n == 7) cli::interrupt(SIGINT);
    };
    const CliRun r = runCli(o);
    EXPECT_EQ(r.rc, cli::Ok) << r.err.toStdString();
    EXPECT_EQ(linesOf(r.out).size(), 1 + 7);
}

// One rule for damaged answers: asked for again once, then skipped and counted; the
// run goes on and ends with 0, and no damaged text is ever written as a reading.
TEST(Cli, ADamagedAnswerIsAskedForAgainThenSkipped) {
    struct Case {
        const char* name;
        const char* command;
        sim::Fault fault;
        int times;         // damaged answers in a row, from the second item on
        int items;         // readings or records written
        const char* says;  // the summary; "" for none
    };
    const Case cases[] = {
        {"meter, once", "meter", sim::Fault::DropBytes, 1, 5, ""},
        {"meter, twice", "meter", sim::Fault::DropBytes, 2, 4, "1 of 5 readings skipped"},
        {"meter, noise first", "meter", sim::Fault::GarbageBeforeStx, 2, 5, ""},
        {"meter, two frames", "meter", sim::Fault::Twice, 2, 5, ""},
        {"waveform, once", "waveform", sim::Fault::DropBytes, 1, 5, ""},
        {"waveform, twice", "waveform", sim::Fault::DropBytes, 2, 4, "1 of 5 records skipped"},
        // A logger block cannot be asked for again: the next "DPC03" brings the next one.
        {"recall, once", "recall", sim::Fault::DropBytes, 1, 100 + 1 - 24, "24 records missing"},
    };
    for (const Case& c : cases) {
        sim::SimHidBus bus(memoryOf(100));
        auto o = simulated(c.command, "-");
        o.simulator = &bus;
        o.count = QByteArray(c.command) == "recall" ? -1 : 5;
        bool injected = false;
        o.progress = [&](int) {
            if (injected) return;
            injected = true;
            bus.instrument().injectFault(c.fault, c.times);
        };
        const CliRun r = runCli(o);
        EXPECT_EQ(r.rc, cli::Ok) << c.name << r.err.toStdString();
        QStringList l = linesOf(r.out);
        l.removeFirst();
        if (QByteArray(c.command) == "waveform") {
            EXPECT_EQ(l.size(), c.items * 125) << c.name;
        } else {
            EXPECT_EQ(l.size(), c.items) << c.name;
        }
        if (QByteArray(c.command) == "meter") {
            for (const QString& line : l)
                EXPECT_FALSE(line.split(',').value(3).isEmpty()) << c.name << line.toStdString();
        }
        if (*c.says) {
            EXPECT_TRUE(r.err.contains(c.says)) << c.name << r.err.toStdString();
        } else {
            EXPECT_FALSE(r.err.contains("skipped")) << c.name << r.err.toStdString();
        }
    }
}

TEST(Cli, DebugShowsEveryFrameWithItsTimeAndTheUnitBytesInHex) {
    sim::SimHidBus bus(memoryOf(2));
    auto o = simulated("recall", "-");
    o.simulator = &bus;
    o.debug = true;
    const CliRun r = runCli(o);
    ASSERT_EQ(r.rc, cli::Ok) << r.err.toStdString();
    const QStringList l = r.err.split('\n', Qt::SkipEmptyParts);
    const QRegularExpression frame(R"(^\d\d:\d\d:\d\d\.\d{3} (TX|RX) \S)");
    int tx = 0, rx = 0;
    for (const QString& line : l) {
        if (!frame.match(line).hasMatch()) continue;
        (line.contains(" TX ") ? tx : rx)++;
    }
    EXPECT_GE(tx, 6) << r.err.toStdString();  // SID??;SIM??, DFN??, DFN.., DPS??, DPC02, DPC02;STS??, DPC03
    EXPECT_EQ(tx, rx) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("TX [02]SID??;SIM??[03]")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression(R"(RX \[02\]lgd:00001 \d\d:\d\d:\d\d +1\.\d\d\d \[95\] )")))
        << r.err.toStdString();
}

TEST(Cli, ScanListsTheUsbInstrumentAndWritesNoIniFile) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    sim::SimHidBus bus;
    bus.addOtherDevice(0x10C4, 0xE002);  // not an instrument: it never answers
    auto o = simulated("scan", "-");
    o.simulator = &bus;
    for (int port = 1; port <= 4; ++port) o.portDevices[port] = dir.filePath("no-such-tty");
    const CliRun r = runCli(o);
    QDir::setCurrent(before);
    EXPECT_EQ(r.rc, cli::Ok) << r.err.toStdString();
    EXPECT_EQ(linesOf(r.out), QStringList{"usb\t" + bus.devicePath() + "\t-\tR7710\tRovozo Virtual Instrument"});
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Cli, ProgramAnswersHelpVersionAndBadArgumentsWithTheirExitCodes) {
    const QString bin = qEnvironmentVariable("ROVOZO_CLI_BIN");
    if (bin.isEmpty()) GTEST_SKIP() << "ROVOZO_CLI_BIN is not set (run through ctest)";
    struct Case {
        QStringList args;
        int rc;
        const char* contains;
    };
    const Case cases[] = {
        {{"--version"}, 0, "rovozo-cli 0.1.0"},
        {{"-V"}, 0, "rovozo-cli 0.1.0"},
        {{"--help"}, 0, "Exit codes"},
        {{"-h"}, 0, "--format FORMAT"},
        {{"recall", "--help"}, 0, "FILE.txt|FILE.xls|FILE.csv|FILE.sr|-"},
        {{"scan", "--help"}, 0, "Writes no INI file"},
        {{"--simulate", "identify"}, 0, "model=R7710"},
        {{"--simulate", "identify", "--out=-"}, 0, "model=R7710"},
        {{"--frobnicate"}, 2, "unknown option"},
        {{"--simulate", "meter", "--duration", "0"}, 2, "above 0"},
        {{"--serial", "/nonexistent/tty", "identify"}, 3, "cannot open /nonexistent/tty: no such device"},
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
