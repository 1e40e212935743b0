// Whole runs of the companion against the virtual instrument, compared byte for byte
// with recorded runs: exit code, standard output, standard error (the --debug trace
// included) and every file written. Clock times are masked; everything else the
// instrument sends is fixed by its seed. The recordings were made with the companion
// as it drove the window's logic, so they pin down that the command line reads the
// same data from the answers.
//
// The in-process runs use the USB link to the virtual instrument; the serial runs start
// the program and the instrument (rovozo-sim) as processes over a real pseudo-terminal.
// Traces of serial runs depend on how the bytes fall into reads and are not recorded.
//
// ROVOZO_GOLDEN_WRITE=DIR writes the runs into DIR instead of comparing them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "cli/cli_app.h"
#include "cli/cli_in_process.h"
#include "cli/cli_process.h"
#include "support/sim_process.h"
#include "sim/sim_hid.h"

using namespace rovozo;
using test::readBack;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// PC clock times: meter timestamps and the trace's time column.
QByteArray masked(const QByteArray& text) {
    static const QRegularExpression iso(QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)?)"));
    static const QRegularExpression clock(QStringLiteral(R"((?m)^\d\d:\d\d:\d\d\.\d{3} )"));
    QString s = QString::fromLatin1(text);
    s.replace(iso, QStringLiteral("TIMESTAMP"));
    s.replace(clock, QStringLiteral("hh:mm:ss.zzz "));
    return s.toLatin1();
}

const QString kModel = QStringLiteral("R7710");

struct Session {
    const char* name;
    QStringList args;  // the command and its options, after "--simulate"
    QString model = kModel;
    int records = 100;
    // Called with the progress count; injects faults in the middle of the run.
    std::function<void(sim::SimHidBus&, int)> fault = {};
};

// The fault is played once, when the progress count first reaches `at`.
std::function<void(sim::SimHidBus&, int)> onceAt(int at, std::function<void(sim::SimHidBus&)> f) {
    auto fired = std::make_shared<bool>(false);
    return [at, fired, f = std::move(f)](sim::SimHidBus& bus, int n) {
        if (*fired || n < at) return;
        *fired = true;
        f(bus);
    };
}

auto inject(int at, sim::Fault kind, int count) {
    return onceAt(at, [=](sim::SimHidBus& b) { b.instrument().injectFault(kind, count); });
}

auto unplugAt(int at) {
    return onceAt(at, [](sim::SimHidBus& b) { b.unplug(); });
}

std::vector<Session> sessions() {
    using sim::Fault;
    return {
        {"identify", {"--debug", "identify"}},
        {"identify_r7830", {"identify", "--out", "id.txt"}, QStringLiteral("R7830")},
        {"meter", {"meter", "--count", "4"}},
        {"meter_r7610_file", {"--debug", "meter", "--count", "3", "--out", "m.csv"}, QStringLiteral("R7610")},
        {"meter_damaged_once", {"meter", "--count", "4"}, kModel, 100, inject(1, Fault::DropBytes, 1)},
        {"meter_damaged_twice", {"meter", "--count", "4"}, kModel, 100, inject(2, Fault::DropBytes, 2)},
        {"meter_silent", {"meter", "--count", "4"}, kModel, 100, inject(2, Fault::NoAnswer, 10)},
        {"meter_refused", {"meter", "--count", "4"}, kModel, 100, inject(1, Fault::Enq, 1)},
        {"meter_unplugged", {"meter", "--count", "4"}, kModel, 100, unplugAt(2)},
        {"waveform_csv", {"waveform", "--count", "3", "--out", "w.csv"}},
        {"waveform_wfm", {"waveform", "--count", "2", "--out", "w.wfm"}},
        {"waveform_stdout", {"waveform", "--out", "-", "--format", "wfm"}, QStringLiteral("R7610")},
        {"waveform_damaged",
         {"--debug", "waveform", "--count", "3", "--out", "w.csv"},
         kModel,
         100,
         inject(1, Fault::DropBytes, 2)},
        {"recall_txt", {"recall", "--out", "log.txt"}, kModel, 300},
        {"recall_csv", {"recall", "--out", "log.csv"}, kModel, 300},
        {"recall_xls", {"recall", "--out", "log.xls"}, kModel, 300},
        {"recall_xls_short", {"recall", "--out", "log.xls"}, kModel, 4},
        {"recall_xls_stdout", {"recall", "--out", "-", "--format", "xls"}, kModel, 30},
        {"recall_empty", {"recall", "--out", "log.txt"}, kModel, 0},
        {"recall_stdout_r7830", {"--debug", "recall", "--out", "-"}, QStringLiteral("R7830"), 12},
        {"recall_damaged", {"recall", "--out", "log.csv"}, kModel, 300, inject(24, Fault::DropBytes, 1)},
        {"recall_refused", {"recall", "--out", "log.txt"}, kModel, 300, inject(24, Fault::Enq, 1)},
        {"recall_unplugged", {"recall", "--out", "log.txt"}, kModel, 300, unplugAt(48)},
        {"trend_trd", {"trend", "--out", "t.trd"}},
        {"trend_csv", {"trend", "--out", "t.csv"}},
        {"trend_r7830", {"--debug", "trend", "--out", "-", "--format", "trd"}, QStringLiteral("R7830")},
        {"trend_silent", {"trend", "--out", "t.trd"}, kModel, 100, inject(10, Fault::NoAnswer, 10)},
        {"trend_damaged", {"trend", "--out", "t.csv"}, kModel, 100, inject(10, Fault::DropBytes, 3)},
    };
}

struct Recorded {
    QByteArray rc, out, err;
    std::map<QString, QByteArray> files;
};

Recorded play(const Session& s) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    sim::InstrumentOptions io;
    io.model = s.model;
    io.loggerRecords = s.records;
    io.readingEveryStatus = true;
    sim::SimHidBus bus(io);

    std::FILE* nul = std::tmpfile();
    auto parsed = cli::parseArguments(QStringList{"rovozo-cli", "--simulate"} + s.args, nul, nul);
    std::fclose(nul);
    EXPECT_TRUE(parsed.run) << s.name;
    cli::Options o = parsed.options;
    o.simulator = &bus;
    o.interval = 0;
    if (s.fault) o.progress = [&](int n) { s.fault(bus, n); };

    std::FILE* err = std::tmpfile();
    std::FILE* out = std::tmpfile();
    const int rc = cli::run(o, out, err);
    Recorded r;
    r.rc = QByteArray::number(rc) + '\n';
    r.out = masked(readBack(out));
    r.err = masked(readBack(err));
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
        r.files[name] = masked(readFile(dir.filePath(name)));
    QDir::setCurrent(before);
    return r;
}

bool writeOut(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

// Compares a run with its recording, or records it (ROVOZO_GOLDEN_WRITE).
void compareOrWrite(const char* sessionName, const Recorded& r) {
    const QString write = qEnvironmentVariable("ROVOZO_GOLDEN_WRITE");
    if (!write.isEmpty()) {
        const QString d = write + '/' + QLatin1String(sessionName);
        QDir().mkpath(d + "/files");
        ASSERT_TRUE(writeOut(d + "/rc", r.rc) && writeOut(d + "/stdout", r.out) && writeOut(d + "/stderr", r.err));
        for (const auto& [name, bytes] : r.files) ASSERT_TRUE(writeOut(d + "/files/" + name, bytes));
        return;
    }
    const QString d = qEnvironmentVariable("ROVOZO_FIXTURES") + "/cli_golden/" + QLatin1String(sessionName);
    ASSERT_TRUE(QDir(d).exists()) << d.toStdString();
    EXPECT_EQ(r.rc, readFile(d + "/rc"));
    EXPECT_EQ(r.out, readFile(d + "/stdout"));
    EXPECT_EQ(r.err.toStdString(), readFile(d + "/stderr").toStdString());
    std::map<QString, QByteArray> expected;
    for (const QString& name : QDir(d + "/files").entryList(QDir::Files, QDir::Name))
        expected[name] = readFile(d + "/files/" + name);
    ASSERT_EQ(r.files.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(r.files.count(name)) << name.toStdString();
        EXPECT_TRUE(r.files.at(name) == bytes) << name.toStdString() << " differs";
    }
}

class CliGolden : public ::testing::TestWithParam<Session> {};

TEST_P(CliGolden, RunGivesTheRecordedOutputByteForByte) { compareOrWrite(GetParam().name, play(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Recorded, CliGolden, ::testing::ValuesIn(sessions()),
                         [](const auto& info) { return std::string(info.param.name); });

struct SerialSession {
    const char* name;
    QStringList sim;   // rovozo-sim's options
    QStringList args;  // the command and its options, after "--serial DEVICE"
};

void PrintTo(const SerialSession& s, std::ostream* os) { *os << s.name; }

const SerialSession kSerialSessions[] = {
    {"serial_identify", {}, {"identify"}},
    {"serial_identify_damaged", {"--fault", "drop:1"}, {"identify"}},
    {"serial_identify_refused", {"--fault", "enq:2"}, {"identify"}},
    {"serial_meter", {"--baud", "4800"}, {"--baud", "4800", "meter", "--count", "3", "--interval", "0"}},
    {"serial_waveform_csv", {}, {"waveform", "--count", "2", "--out", "w.csv"}},
    {"serial_waveform_wfm", {"--model", "R7610"}, {"waveform", "--out", "w.wfm"}},
    {"serial_recall_txt", {"--records", "300"}, {"recall", "--out", "log.txt"}},
    {"serial_recall_xls", {"--records", "300"}, {"recall", "--out", "log.xls"}},
    {"serial_recall_stdout", {"--records", "40", "--model", "R7830"}, {"recall", "--out", "-"}},
    {"serial_trend_trd", {"--fast-logging"}, {"trend", "--interval", "0", "--out", "t.trd"}},
    {"serial_trend_r7830", {"--fast-logging", "--model", "R7830"}, {"trend", "--interval", "0", "--out", "t.csv"}},
};

class CliGoldenSerial : public ::testing::TestWithParam<SerialSession> {};

TEST_P(CliGoldenSerial, RunGivesTheRecordedOutputByteForByte) {
    const SerialSession& s = GetParam();
    if (test::CliProcess::binary().isEmpty()) GTEST_SKIP() << "ROVOZO_CLI_BIN not set (run through ctest)";
    test::SimProcess sim;
    ASSERT_TRUE(sim.start(s.sim)) << "rovozo-sim did not start";
    QTemporaryDir dir;
    test::CliProcess cli;
    const QString device = test::privateName(sim.path());
    cli.start(QStringList{"--serial", device} + s.args, dir.path());
    cli.wait();
    ASSERT_TRUE(cli.ended) << s.name << " did not end by itself";
    Recorded r;
    r.rc = QByteArray::number(cli.rc) + '\n';
    r.out = masked(cli.out.toUtf8()).replace(device.toUtf8(), "DEVICE");
    // The device's name is the test's own.
    r.err = masked(cli.err.toUtf8()).replace(device.toUtf8(), "DEVICE");
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
        r.files[name] = masked(readFile(dir.filePath(name)));
    compareOrWrite(s.name, r);
}

INSTANTIATE_TEST_SUITE_P(Recorded, CliGoldenSerial, ::testing::ValuesIn(kSerialSessions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
