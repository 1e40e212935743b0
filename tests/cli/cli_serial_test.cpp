// rovozo-cli on a serial link: the program itself against the virtual instrument
// (rovozo-sim) over a real pseudo-terminal. Every command against an instrument that
// never answers and against a wrong baud rate, and every running command against an
// instrument that stops answering or a line that drops in the middle of the run:
// each ends by itself with its exit code. The rows of a recall killed half way stay.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include "cli/cli_process.h"
#include "support/sim_process.h"

using namespace rovozo;
using rovozo::test::CliProcess;
using rovozo::test::privateName;
using rovozo::test::SimProcess;

namespace {

bool available() { return !CliProcess::binary().isEmpty() && !qEnvironmentVariable("ROVOZO_SIM_BIN").isEmpty(); }

struct Command {
    const char* name;
    QStringList args;         // after --serial DEVICE
    const char* runningMark;  // output that shows the run is under way
};

// Each command as a script would run it; the marks are the first data of a run.
const Command kCommands[] = {
    {"identify", {"identify"}, nullptr},
    {"meter", {"meter", "--continuous", "--interval", "0.05", "--out", "-"}, "VDC,"},
    {"waveform", {"waveform", "--count", "1000", "--out", "-"}, "\n1,0,"},
    {"recall", {"recall", "--out", "-"}, "\n00001,"},
    {"trend", {"--debug", "trend", "--interval", "0", "--out", "-"}, "TX [02]DRM??;STS??[03]"},
};

struct SimRun {
    std::string name;
    SimProcess sim;
    CliProcess cli;
    int expected;
    const char* says;
};

using Runs = std::vector<std::unique_ptr<SimRun>>;

// A virtual instrument started for one run of the table; nothing when it did not start.
SimRun* addRun(Runs& runs, const std::string& name, const QStringList& simArgs, int expected, const char* says) {
    auto r = std::make_unique<SimRun>();
    r->name = name;
    r->expected = expected;
    r->says = says;
    if (!r->sim.start(simArgs)) return nullptr;
    runs.push_back(std::move(r));
    return runs.back().get();
}

void expectAll(Runs& runs) {
    std::vector<CliProcess*> clis;
    for (auto& r : runs) clis.push_back(&r->cli);
    CliProcess::waitAll(clis);
    for (auto& r : runs) {
        EXPECT_TRUE(r->cli.ended) << r->name << " did not end by itself\n" << r->cli.err.toStdString();
        EXPECT_EQ(r->cli.rc, r->expected) << r->name << "\n" << r->cli.err.toStdString();
        EXPECT_TRUE(r->cli.err.contains(r->says)) << r->name << " says: " << r->cli.err.toStdString();
    }
}

}  // namespace

TEST(CliSerial, NoAnswerAtAllEndsEveryCommandWithNotFound) {
    if (!available()) GTEST_SKIP() << "ROVOZO_CLI_BIN/ROVOZO_SIM_BIN not set (run through ctest)";
    struct Fault {
        const char* name;
        QStringList sim;
        const char* baud;
    };
    // A silent instrument, and one at 2400 baud asked at 9600 (it hears only its own rate).
    const Fault faults[] = {{"silent", {"--fault", "noanswer:1000"}, "9600"},
                            {"wrong baud", {"--baud", "2400"}, "9600"},
                            {"wrong baud, slow side", {"--baud", "9600"}, "1200"}};
    Runs runs;
    for (const Fault& f : faults) {
        for (const Command& c : kCommands) {
            SimRun* r = addRun(runs, std::string(f.name) + " / " + c.name, f.sim, 3, "no instrument answered");
            ASSERT_TRUE(r) << f.name << " / " << c.name;
            r->cli.start(QStringList{"--serial", privateName(r->sim.path()), "--baud", QString::fromLatin1(f.baud)} +
                             c.args,
                         QDir::tempPath());
        }
    }
    expectAll(runs);
}

TEST(CliSerial, AnInstrumentThatStopsOrALineThatDropsEndsTheRunWithItsCode) {
    if (!available()) GTEST_SKIP() << "ROVOZO_CLI_BIN/ROVOZO_SIM_BIN not set (run through ctest)";
    struct Fault {
        const char* name;
        const char* control;
        int expected;
        const char* says;
    };
    const Fault faults[] = {{"stops answering", "fault noanswer 100000", 1, "stopped answering"},
                            {"line drops", "hangup", 4, "link lost"}};
    Runs runs;
    for (const Fault& f : faults) {
        for (const Command& c : kCommands) {
            if (!c.runningMark) continue;
            // Paced at the line rate, so that no run is over before the fault comes.
            SimRun* r = addRun(runs, std::string(f.name) + " / " + c.name,
                               {"--pace", "--fast-logging", "--records", "17000"}, f.expected, f.says);
            ASSERT_TRUE(r) << f.name << " / " << c.name;
            r->cli.when(c.runningMark, [r, control = QString::fromLatin1(f.control)] {
                EXPECT_TRUE(r->sim.control(control).startsWith("ok")) << r->name;
            });
            r->cli.start(QStringList{"--serial", privateName(r->sim.path())} + c.args, QDir::tempPath());
        }
    }
    expectAll(runs);
}

// Answers that lose bytes on the line, once or twice in a row in the middle of a run:
// once is made good by asking again, twice skips that item; either way the run goes
// on to the end with 0, and standard error counts what was skipped.
TEST(CliSerial, AnswersThatLoseBytesAreAskedForAgainThenSkipped) {
    if (!available()) GTEST_SKIP() << "ROVOZO_CLI_BIN/ROVOZO_SIM_BIN not set (run through ctest)";
    struct Case {
        const char* name;
        QStringList args;
        const char* runningMark;
        int drops;
        QRegularExpression item;  // one reading, record or logger row in the output
        int items;
        const char* says;  // "" for no summary
    };
    const Case cases[] = {
        {"meter, once",
         {"meter", "--count", "12", "--interval", "0.05"},
         "VDC,",
         1,
         QRegularExpression("^\\d{4}-"),
         12,
         ""},
        {"meter, twice",
         {"meter", "--count", "12", "--interval", "0.05"},
         "VDC,",
         2,
         QRegularExpression("^\\d{4}-"),
         11,
         "1 of 12 readings skipped"},
        {"waveform, once",
         {"waveform", "--count", "4", "--format", "csv"},
         "\n1,0,",
         1,
         QRegularExpression("^\\d+,0,"),
         4,
         ""},
        {"waveform, twice",
         {"waveform", "--count", "4", "--format", "csv"},
         "\n1,0,",
         2,
         QRegularExpression("^\\d+,0,"),
         3,
         "1 of 4 records skipped"},
        // The next "DPC03" brings the next block: a damaged one is skipped at once.
        {"recall, once",
         {"recall", "--format", "csv"},
         "\n00001,",
         1,
         QRegularExpression("^\\d{5},\\d\\d:"),
         200 - 24,
         "1 damaged logger blocks skipped; 24 records missing"},
    };
    Runs runs;
    for (const Case& c : cases) {
        SimRun* r = addRun(runs, c.name, {"--pace", "--records", "200"}, 0, c.says);
        ASSERT_TRUE(r) << c.name;
        r->cli.when(c.runningMark, [r, drops = c.drops] {
            EXPECT_TRUE(r->sim.control(QStringLiteral("fault drop %1").arg(drops)).startsWith("ok")) << r->name;
        });
        r->cli.start(QStringList{"--serial", privateName(r->sim.path())} + c.args + QStringList{"--out", "-"},
                     QDir::tempPath());
    }
    expectAll(runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        const CliProcess& cli = runs[i]->cli;
        const QStringList lines = cli.out.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.filter(c.item).size(), c.items) << c.name << "\n" << cli.err.toStdString();
        if (!*c.says) {
            EXPECT_FALSE(cli.err.contains("skipped")) << c.name << "\n" << cli.err.toStdString();
        }
    }
}

TEST(CliSerial, AKilledRecallKeepsTheRowsThatArrived) {
    if (!available()) GTEST_SKIP() << "ROVOZO_CLI_BIN/ROVOZO_SIM_BIN not set (run through ctest)";
    struct Case {
        const char* name;
        const char* file;
        bool terminate;    // SIGTERM, which the program handles, or SIGKILL, which it cannot
        const char* kept;  // the file that holds the rows afterwards
        const char* gone;  // a file that must not be there
    };
    const Case cases[] = {
        {"csv, SIGTERM", "log.csv", true, "log.csv", "log.csv.part"},
        {"txt, SIGTERM", "log.txt", true, "log.txt", "log.txt.part"},
        {"xls, SIGTERM", "log.xls", true, "log.xls", "log.xls.part"},
        {"csv, SIGKILL", "log.csv", false, "log.csv", "log.csv.part"},
        {"txt, SIGKILL", "log.txt", false, "log.txt.part", "log.txt"},
    };
    const QRegularExpression row(QStringLiteral("^\\d{5}[,\\t]"), QRegularExpression::MultilineOption);
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    Runs runs;
    for (const Case& c : cases) {
        SimRun* raw = addRun(runs, c.name, {"--pace", "--records", "17000"}, 0, "");
        ASSERT_TRUE(raw) << c.name;
        dirs.push_back(std::make_unique<QTemporaryDir>());
        // With three blocks received the first two are written: the run is ended then.
        raw->cli.onOutput = [raw, terminate = c.terminate, stopped = false]() mutable {
            if (stopped || raw->cli.err.count(QStringLiteral("RX [02]lgd")) < 3) return;
            stopped = true;
            terminate ? raw->cli.terminate() : raw->cli.kill();
        };
        // A killed run leaves its port's lock behind: under the pty's own name the next
        // process given that number clears it.
        const QString device = c.terminate ? privateName(raw->sim.path()) : raw->sim.path();
        raw->cli.start({"--serial", device, "--debug", "recall", "--out", c.file}, dirs.back()->path());
    }
    std::vector<CliProcess*> clis;
    for (auto& r : runs) clis.push_back(&r->cli);
    CliProcess::waitAll(clis);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        const CliProcess& cli = runs[i]->cli;
        const QDir dir(dirs[i]->path());
        if (c.terminate) {
            EXPECT_TRUE(cli.ended) << c.name;
            EXPECT_EQ(cli.rc, 128 + 15) << c.name << cli.err.toStdString();
            EXPECT_TRUE(cli.err.contains(QRegularExpression("recall interrupted: \\d+ records written")))
                << c.name << cli.err.toStdString();
        } else {
            EXPECT_FALSE(cli.ended) << c.name;
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(c.gone))) << c.name;
        QFile kept(dir.filePath(c.kept));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray data = kept.readAll();
        if (QString(c.file).endsWith(".xls")) {
            EXPECT_TRUE(data.startsWith("\xD0\xCF\x11\xE0")) << c.name;  // a compound file
        } else {
            EXPECT_GE(QString::fromLatin1(data).count(row), 48) << c.name;
            EXPECT_TRUE(data.endsWith('\n')) << c.name;  // whole lines only
        }
    }
}

TEST(CliSerial, ScanFindsEachInstrumentAtItsRateInPortOrderAndWritesNoIniFile) {
    if (!available()) GTEST_SKIP() << "ROVOZO_CLI_BIN/ROVOZO_SIM_BIN not set (run through ctest)";
    SimProcess fast, slow, silent;
    ASSERT_TRUE(fast.start({"--baud", "9600"}));
    ASSERT_TRUE(slow.start({"--baud", "2400", "--model", "R7830"}));
    ASSERT_TRUE(silent.start({"--fault", "noanswer:1000"}));
    QTemporaryDir dir;
    const QString none = dir.filePath("no-such-tty");
    const QString fastName = privateName(fast.path()), slowName = privateName(slow.path());
    CliProcess found, nothing;
    // Port 3 before port 1 on the command line: the list follows the port numbers. The
    // silent instrument on port 2 is passed over at every rate.
    found.start({"--port", "3=" + fastName, "--port", "1=" + slowName, "--port", "2=" + privateName(silent.path()),
                 "--port", "4=" + none, "scan"},
                dir.path());
    nothing.start({"--port=1=" + none, "--port=2=" + none, "--port=3=" + none, "--port=4=" + none, "scan"}, dir.path());
    CliProcess::waitAll({&found, &nothing});

    EXPECT_EQ(found.rc, 0) << found.err.toStdString();
    EXPECT_EQ(found.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{"serial\t" + slowName + "\t2400\tR7830\tRovozo Virtual Instrument",
                           "serial\t" + fastName + "\t9600\tR7710\tRovozo Virtual Instrument"}))
        << found.out.toStdString();
    EXPECT_EQ(nothing.rc, 3) << nothing.err.toStdString();
    EXPECT_TRUE(nothing.out.isEmpty());
    EXPECT_TRUE(nothing.err.contains("no instrument found")) << nothing.err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty())
        << QDir(dir.path()).entryList().join(' ').toStdString();
}
