// rovozo-cli against a stand-in instrument on a real pseudo-terminal, for what the
// virtual instrument cannot play: noise instead of an answer, an answer cut off half
// way, an answer that comes after the time-out, a reading that is no number. And the
// two reasons a serial device does not open, each with its own message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "cli/cli_process.h"
#include "cli/pty_stand_in.h"

using namespace rovozo;
using rovozo::test::CliProcess;
using rovozo::test::privateName;
using rovozo::test::PtyStandIn;
using Reply = PtyStandIn::Reply;

namespace {

// 64 bytes of line noise: anything but the frame bytes, so that no frame forms.
QByteArray noise() {
    QRandomGenerator rng(7);
    QByteArray b;
    while (b.size() < 64) {
        const char c = static_cast<char>(rng.bounded(256));
        if (c != '\x02' && c != '\x03') b += c;
    }
    return b;
}

// The n-th reading's answer with a fault on the ones `spoiled` says.
std::function<Reply(const QByteArray&, int)> readings(std::function<std::optional<Reply>(int n)> spoiled) {
    return [spoiled](const QByteArray& command, int n) {
        if (command == "DRM??") {
            if (auto r = spoiled(n)) return *r;
            return Reply{PtyStandIn::reading(QByteArray::number(1.0 + n / 1000.0, 'f', 3))};
        }
        if (command == "SID??;SIM??") return Reply{PtyStandIn::identification()};
        return Reply{};
    };
}

QByteArray cutHalfWay(const QByteArray& frame) { return frame.left(frame.size() / 2); }

// Whether a user who is neither owner nor group member may run the program at `path`.
bool reachableByOthers(const QString& path) {
    for (QFileInfo at(QFileInfo(path).absoluteFilePath()); !at.isRoot(); at = QFileInfo(at.absolutePath())) {
        struct stat st {};
        if (::stat(QFile::encodeName(at.filePath()).constData(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    }
    return true;
}

}  // namespace

TEST(CliStandIn, FaultsOfTheLineEndAsTheRuleSays) {
    if (CliProcess::binary().isEmpty()) GTEST_SKIP() << "ROVOZO_CLI_BIN is not set (run through ctest)";
    struct Case {
        const char* name;
        std::function<std::optional<Reply>(int n)> spoiled;
        int rc;
        QStringList values;  // the readings written
        const char* says;    // on standard error; "" for nothing
    };
    const QByteArray good = PtyStandIn::reading("1.111");
    const Case cases[] = {
        {"noise once",
         [](int n) { return n == 1 ? std::optional(Reply{noise()}) : std::nullopt; },
         0,
         {"1.002", "1.003", "1.004"},
         ""},
        {"noise always",
         [](int) { return std::optional(Reply{noise()}); },
         1,
         {},
         "stopped answering after 0 readings"},
        {"noise before the answer",
         [good](int) { return std::optional(Reply{noise() + good}); },
         0,
         {"1.111", "1.111", "1.111"},
         ""},
        {"cut once",
         [good](int n) { return n == 2 ? std::optional(Reply{cutHalfWay(good)}) : std::nullopt; },
         0,
         {"1.001", "1.003", "1.004"},
         ""},
        {"cut always",
         [good](int) { return std::optional(Reply{cutHalfWay(good)}); },
         1,
         {},
         "no answer to DRM?? within 800 ms, asked twice"},
        // The late answer arrives before the answer to the second asking would: it is
        // let pass while the line settles and never written as a reading.
        {"late once",
         [](int n) {
             if (n == 1) return std::optional(Reply{PtyStandIn::reading("9.999"), 1200});
             if (n == 2) return std::optional(Reply{PtyStandIn::reading("1.002"), 600});
             return std::optional<Reply>();
         },
         0,
         {"1.002", "1.003", "1.004"},
         ""},
        {"no number",
         [](int) { return std::optional(Reply{PtyStandIn::reading("DC ")}); },
         0,
         {},
         "3 of 3 readings skipped"},
        {"silent", [](int) { return std::optional(Reply{}); }, 1, {}, "stopped answering"},
    };
    std::vector<std::unique_ptr<PtyStandIn>> standIns;
    std::vector<std::unique_ptr<CliProcess>> runs;
    for (const Case& c : cases) {
        standIns.push_back(std::make_unique<PtyStandIn>());
        ASSERT_TRUE(standIns.back()->ok()) << c.name;
        standIns.back()->reply = readings(c.spoiled);
        runs.push_back(std::make_unique<CliProcess>());
        runs.back()->start({"--serial", privateName(standIns.back()->path()), "meter", "--count", "3", "--interval",
                            "0", "--out", "-"},
                           QDir::tempPath());
    }
    std::vector<CliProcess*> all;
    for (auto& r : runs) all.push_back(r.get());
    CliProcess::waitAll(all);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        const CliProcess& r = *runs[i];
        EXPECT_TRUE(r.ended) << c.name;
        EXPECT_EQ(r.rc, c.rc) << c.name << "\n" << r.err.toStdString();
        QStringList l = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(l.isEmpty()) << c.name;
        EXPECT_EQ(l.takeFirst(), "timestamp,reading,range,value,unit") << c.name;
        QStringList values;
        for (const QString& line : l) values << line.split(',').value(1);
        EXPECT_EQ(values.join(" ").toStdString(), c.values.join(" ").toStdString()) << c.name;
        if (*c.says) {
            EXPECT_TRUE(r.err.contains(c.says)) << c.name << ": " << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.isEmpty()) << c.name << ": " << r.err.toStdString();
        }
    }
}

TEST(CliStandIn, ARunThatBringsNothingLeavesTheFileAsItWas) {
    if (CliProcess::binary().isEmpty()) GTEST_SKIP() << "ROVOZO_CLI_BIN is not set (run through ctest)";
    QTemporaryDir dir;
    const QString path = dir.filePath("readings.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yesterday's readings\n");
    }
    PtyStandIn standIn;
    ASSERT_TRUE(standIn.ok());
    standIn.reply = readings([](int) { return std::optional(Reply{}); });  // identifies, then silent
    CliProcess cli;
    cli.start({"--serial", privateName(standIn.path()), "meter", "--count", "2", "--out", path}, dir.path());
    cli.wait();
    EXPECT_EQ(cli.rc, 1) << cli.err.toStdString();
    EXPECT_TRUE(cli.err.contains("no readings arrived; " + path + " was not written")) << cli.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "yesterday's readings\n");
}

TEST(CliStandIn, ASerialDeviceThatDoesNotOpenSaysWhy) {
    if (CliProcess::binary().isEmpty()) GTEST_SKIP() << "ROVOZO_CLI_BIN is not set (run through ctest)";
    PtyStandIn standIn;
    ASSERT_TRUE(standIn.ok());
    // The device exists, but the user may not open it: as root the run drops to an
    // ordinary user, else the device loses its permissions.
    QStringList through;
    if (::geteuid() == 0) {
        if (!QFile::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
        if (!reachableByOthers(CliProcess::binary()))
            GTEST_SKIP() << "the program is not reachable for an ordinary user here";
        through = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(::chmod(QFile::encodeName(standIn.path()).constData(), 0600), 0);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(standIn.path()).constData(), 0), 0);
    }
    // By its own name: an ordinary user may not enter the folder of the test's links.
    CliProcess denied;
    denied.start({"--serial", standIn.path(), "identify"}, QDir::tempPath(), through);
    CliProcess missing;
    missing.start({"--serial", "/dev/no-such-adapter", "identify"}, QDir::tempPath());
    CliProcess::waitAll({&denied, &missing});

    EXPECT_EQ(denied.rc, 3) << denied.err.toStdString();
    EXPECT_TRUE(denied.err.contains("permission denied")) << denied.err.toStdString();
    EXPECT_TRUE(denied.err.contains("sudo adduser $USER")) << denied.err.toStdString();
    EXPECT_FALSE(denied.err.contains("no such device")) << denied.err.toStdString();
    EXPECT_EQ(missing.rc, 3) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("/dev/no-such-adapter: no such device")) << missing.err.toStdString();
    EXPECT_FALSE(missing.err.contains("permission")) << missing.err.toStdString();
}
