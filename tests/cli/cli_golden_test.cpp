// Whole runs of the companion against the virtual instrument, compared byte for byte
// with recorded runs: exit code, standard output, standard error (the --debug trace
// included) and every file written. Clock times are masked; everything else the
// instrument sends is fixed by its seed. The recordings were made with the companion
// as it drove the window's logic, so they pin down that the command line reads the
// same data from the answers.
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
#include "sim/sim_hid.h"

using namespace rovozo;

namespace {

QByteArray readBack(std::FILE* f) {
    std::rewind(f);
    QByteArray text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, static_cast<qsizetype>(n));
    std::fclose(f);
    return text;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// PC clock times: meter timestamps and the trace's time column.
QByteArray masked(QByteArray text) {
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
    std::function<void(sim::SimHidBus&, int)> fault;
};

// The fault is played once, when the progress count first reaches `at`.
std::function<void(sim::SimHidBus&, int)> onceAt(int at, std::function<void(sim::SimHidBus&)> f) {
    auto fired = std::make_shared<bool>(false);
    return [=](sim::SimHidBus& bus, int n) {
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

class CliGolden : public ::testing::TestWithParam<Session> {};

TEST_P(CliGolden, RunGivesTheRecordedOutputByteForByte) {
    const Session& s = GetParam();
    const Recorded r = play(s);
    const QString write = qEnvironmentVariable("ROVOZO_GOLDEN_WRITE");
    if (!write.isEmpty()) {
        const QString d = write + '/' + QLatin1String(s.name);
        QDir().mkpath(d + "/files");
        ASSERT_TRUE(writeOut(d + "/rc", r.rc) && writeOut(d + "/stdout", r.out) && writeOut(d + "/stderr", r.err));
        for (const auto& [name, bytes] : r.files) ASSERT_TRUE(writeOut(d + "/files/" + name, bytes));
        return;
    }
    const QString d = qEnvironmentVariable("ROVOZO_FIXTURES") + "/cli_golden/" + QLatin1String(s.name);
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

INSTANTIATE_TEST_SUITE_P(Recorded, CliGolden, ::testing::ValuesIn(sessions()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
