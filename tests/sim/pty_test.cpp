#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>

#include <csignal>
#include <poll.h>

#include "sim/pty_server.h"
#include "sim_support.h"

using namespace rovozo::sim;
using rovozo::sim::test::content;
using rovozo::sim::test::PtyClient;

namespace {

InstrumentOptions quiet() {
    InstrumentOptions o = rovozo::sim::test::quiet();
    o.lateMs = 50;
    return o;
}

struct Served {
    explicit Served(PtyOptions po = {}, InstrumentOptions io = quiet()) : instrument(io), server(instrument, po) {
        QString error;
        opened = server.open(&error);
        EXPECT_TRUE(opened) << error.toStdString();
    }
    Instrument instrument;
    PtyServer server;
    bool opened = false;
};

TEST(PtyServer, RoundTripAtTheInstrumentsSpeed) {
    Served s;
    ASSERT_TRUE(s.opened);
    PtyClient client(s.server.slavePath());
    ASSERT_TRUE(client.ok());
    EXPECT_EQ(s.server.lineBaud(), 9600) << "the master reads the line speed the program set";
    Instrument twin(quiet());
    for (const char* cmd : {"SID??;SIM??", "DRS??", "VDAup;VDA??", "DPC03"}) {
        ASSERT_TRUE(client.send(cmd));
        EXPECT_EQ(client.readFrame(), twin.answer(cmd)) << cmd;
    }
    EXPECT_EQ(s.server.commandsAnswered(), 4);
}

TEST(PtyServer, CommandsInOneWriteAreAnsweredInOrder) {
    Served s;
    ASSERT_TRUE(s.opened);
    PtyClient client(s.server.slavePath());
    const QByteArray both("noise\x02SIM??\x03\x02VDAup;VDA??\x03", 25);
    ASSERT_EQ(::write(client.fd(), both.constData(), static_cast<size_t>(both.size())), both.size());
    QByteArray got;
    for (int i = 0; i < 4 && got.count('\x03') < 2; ++i) got += client.readFrame();
    EXPECT_EQ(got, QByteArray("\x02sim:R7710 \x03\x02vda:46\x03"));
}

struct SpeedCase {
    int instrumentBaud;
    speed_t wrong, right;
    int rightBaud;
};

class PtySpeeds : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(PtySpeeds, AnotherLineSpeedGetsNoAnswer) {
    PtyOptions po;
    po.baud = GetParam().instrumentBaud;
    Served s(po);
    ASSERT_TRUE(s.opened);
    PtyClient client(s.server.slavePath(), GetParam().wrong);
    QSignalSpy received(&s.server, &PtyServer::commandReceived);
    ASSERT_TRUE(client.send("SID??"));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_FALSE(received.takeFirst().at(1).toBool());
    EXPECT_EQ(s.server.commandsIgnored(), 1);
    // At the right speed the next command is answered, and its answer is the first
    // thing on the line: the refused one left nothing behind.
    client.setSpeed(GetParam().right);
    EXPECT_EQ(s.server.lineBaud(), GetParam().rightBaud);
    ASSERT_TRUE(client.send("SIM??"));
    EXPECT_EQ(client.readFrame(), QByteArray("\x02sim:R7710 \x03"));
}

INSTANTIATE_TEST_SUITE_P(Rates, PtySpeeds,
                         ::testing::Values(SpeedCase{9600, B4800, B9600, 9600}, SpeedCase{2400, B9600, B2400, 2400},
                                           SpeedCase{1200, B2400, B1200, 1200}));

TEST(PtyServer, PacedAnswersAreTheSameBytes) {
    PtyOptions po;
    po.pace = true;
    Served s(po);
    ASSERT_TRUE(s.opened);
    PtyClient client(s.server.slavePath());
    Instrument twin(quiet());
    ASSERT_TRUE(client.send("DRS??"));
    EXPECT_EQ(client.readFrame(), twin.answer("DRS??"));
}

// Samples over the whole range on the line: no record carries a frame byte, so the
// one STX and the one ETX are the frame's own, and every other value gets through.
QSet<int> sampleValuesOfTwoRecords(PtyClient& client) {
    QSet<int> seen;
    for (int r = 0; r < 2; ++r) {
        client.send("DRS??");
        const QByteArray f = client.readFrame();
        EXPECT_EQ(f.size(), 290);
        EXPECT_EQ(f.count('\x02'), 1);
        EXPECT_EQ(f.count('\x03'), 1);
        for (int k = 29; k < 279 && k < f.size(); ++k) seen.insert(static_cast<unsigned char>(f[k]));
    }
    return seen;
}

QSet<int> everyValueBut(std::initializer_list<int> excluded) {
    QSet<int> s;
    for (int v = 0; v < 256; ++v) s.insert(v);
    for (int v : excluded) s.remove(v);
    return s;
}

TEST(PtyServer, FullRangeSamplesNeverCarryAFrameByte) {
    InstrumentOptions io = quiet();
    io.samples = Samples::FullRange;  // made for USB; the server narrows it to the line's values
    Served s({}, io);
    ASSERT_TRUE(s.opened);
    PtyClient client(s.server.slavePath());
    EXPECT_EQ(sampleValuesOfTwoRecords(client), everyValueBut({0x02, 0x03}));
}

TEST(PtyServer, ByteLevelFaultsReachTheLine) {
    Served s;
    ASSERT_TRUE(s.opened);
    PtyClient client(s.server.slavePath());
    Instrument twin(quiet());
    const QByteArray clean = twin.answer("SIM??");

    s.instrument.injectFault(Fault::GarbageBeforeStx);
    client.send("SIM??");
    EXPECT_EQ(client.readFrame(), kGarbage + clean);

    s.instrument.injectFault(Fault::Late);
    client.send("SIM??");
    EXPECT_EQ(client.readFrame(), clean);

    s.instrument.injectFault(Fault::Overlong);
    client.send("SIM??");
    EXPECT_EQ(client.readFrame().size(), 700);
}

TEST(PtyServer, UnplugStopsHalfWayUntilPlugged) {
    Served s;
    ASSERT_TRUE(s.opened);
    PtyClient client(s.server.slavePath());
    QSignalSpy received(&s.server, &PtyServer::commandReceived);
    s.instrument.injectFault(Fault::Unplug);
    client.send("DRS??");
    ASSERT_TRUE(received.wait(5000));
    EXPECT_FALSE(s.server.plugged());
    client.send("SIM??");
    ASSERT_TRUE(received.wait(5000));
    EXPECT_FALSE(received.last().at(1).toBool());
    s.server.plug();
    client.send("SIM??");
    const QByteArray got = client.readFrame();
    // Half a waveform frame, then the answer to the command after the plug.
    EXPECT_EQ(got.size(), 145 + 12);
    EXPECT_TRUE(got.endsWith(QByteArray("\x02sim:R7710 \x03")));
}

TEST(PtyServer, HangupDropsTheLineAndServesAFreshPty) {
    Served s;
    ASSERT_TRUE(s.opened);
    auto client = std::make_unique<PtyClient>(s.server.slavePath());
    ASSERT_TRUE(s.server.hangup());
    pollfd p{client->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR)) << p.revents;
    client = std::make_unique<PtyClient>(s.server.slavePath());
    ASSERT_TRUE(client->ok());
    client->send("SIM??");
    EXPECT_EQ(client->readFrame(), QByteArray("\x02sim:R7710 \x03"));
}

// ---------------------------------------------------------------- the rovozo-sim program

QString simBinary() { return qEnvironmentVariable("ROVOZO_SIM_BIN"); }

class SimProcess {
public:
    explicit SimProcess(const QStringList& args) {
        process.setProgram(simBinary());
        process.setArguments(args);
        process.start();
        if (process.waitForStarted(10000) && process.waitForReadyRead(10000)) path = readLine();
    }
    ~SimProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    QString readLine() {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000)) return {};
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    QString control(const QString& line) {
        process.write((line + QLatin1Char('\n')).toLocal8Bit());
        return readLine();
    }
    QProcess process;
    QString path;
};

#define REQUIRE_SIM_BINARY()                                                                                           \
    if (simBinary().isEmpty()) GTEST_SKIP() << "ROVOZO_SIM_BIN is not set (run through ctest)"

TEST(SimProgram, PrintsThePtyFirstAndAnswersWithItsOptions) {
    REQUIRE_SIM_BINARY();
    SimProcess sim({"--model", "R7830", "--records", "30", "--baud", "4800"});
    ASSERT_TRUE(sim.path.startsWith("/dev/")) << sim.path.toStdString();
    PtyClient client(sim.path, B4800);
    ASSERT_TRUE(client.ok());
    client.send("SIM??");
    EXPECT_EQ(client.readFrame(), QByteArray("\x02sim:R7830 \x03"));
    client.send("DPC02");
    EXPECT_EQ(client.readFrame(), QByteArray("\x02\x06\x03", 3));
    client.send("DPC03");
    EXPECT_EQ(content(client.readFrame()).size(), 4 + 24 * 24);
    client.send("DPC03");
    const QByteArray last = content(client.readFrame());
    EXPECT_EQ(last.size(), 4 + 7 * 24);  // 6 records and the end record
    EXPECT_EQ(last.mid(4 + 6 * 24 + 6, 8), "--EOD---");
}

TEST(SimProgram, FullRangeSamplesOnTheLine) {
    REQUIRE_SIM_BINARY();
    SimProcess sim({"--samples", "full"});
    ASSERT_FALSE(sim.path.isEmpty());
    PtyClient client(sim.path);
    EXPECT_EQ(sampleValuesOfTwoRecords(client), everyValueBut({0x02, 0x03}));
}

TEST(SimProgram, ControlLinesInjectFaultsAndQuitEndsCleanly) {
    REQUIRE_SIM_BINARY();
    SimProcess sim({"--fault", "enq:1"});
    ASSERT_FALSE(sim.path.isEmpty());
    PtyClient client(sim.path);
    client.send("SIM??");
    EXPECT_EQ(client.readFrame(), QByteArray("\x02\x05\x03", 3));
    EXPECT_EQ(sim.control("fault noanswer 1"), "ok fault noanswer 1");
    client.send("SID??");  // lost
    client.send("SIM??");
    EXPECT_EQ(client.readFrame(), QByteArray("\x02sim:R7710 \x03")) << "the lost command left nothing on the line";
    EXPECT_EQ(sim.control("model R7610"), "ok model R7610");
    client.send("SIM??");
    EXPECT_EQ(client.readFrame(), QByteArray("\x02sim:R7610 \x03"));
    EXPECT_TRUE(sim.control("frobnicate").startsWith("error "));
    // A hang-up drops this line and names the fresh one.
    const QString hung = sim.control("hangup");
    ASSERT_TRUE(hung.startsWith("ok hangup /dev/")) << hung.toStdString();
    PtyClient fresh(hung.section(' ', 2));
    ASSERT_TRUE(fresh.ok());
    fresh.send("SIM??");
    EXPECT_EQ(fresh.readFrame(), QByteArray("\x02sim:R7610 \x03"));
    EXPECT_EQ(sim.control("quit"), "ok quit");
    ASSERT_TRUE(sim.process.waitForFinished(10000));
    EXPECT_EQ(sim.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process.exitCode(), 0);
}

TEST(SimProgram, KeepsServingWhenStdinClosesAndEndsOnSigterm) {
    REQUIRE_SIM_BINARY();
    SimProcess sim({});
    ASSERT_FALSE(sim.path.isEmpty());
    sim.process.closeWriteChannel();
    PtyClient client(sim.path);
    client.send("SIM??");
    EXPECT_EQ(client.readFrame(), QByteArray("\x02sim:R7710 \x03"));
    ::kill(static_cast<pid_t>(sim.process.processId()), SIGTERM);
    ASSERT_TRUE(sim.process.waitForFinished(10000));
    EXPECT_EQ(sim.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process.exitCode(), 0);
}

struct CliCase {
    QStringList args;
    int exitCode;
    const char* output;  // expected in stdout or stderr
};

class SimCli : public ::testing::TestWithParam<CliCase> {};

TEST_P(SimCli, OptionsAndRefusals) {
    REQUIRE_SIM_BINARY();
    QProcess p;
    p.start(simBinary(), GetParam().args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), GetParam().exitCode);
    const QString all = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_TRUE(all.contains(QLatin1String(GetParam().output))) << all.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Options, SimCli,
                         ::testing::Values(CliCase{{"--help"}, 0, "--baud"}, CliCase{{"--version"}, 0, ROVOZO_VERSION},
                                           CliCase{{"--baud", "1234"}, 2, "--baud must be"},
                                           CliCase{{"--records", "17001"}, 2, "--records must be"},
                                           CliCase{{"--fault", "sometimes"}, 2, "unknown fault"},
                                           CliCase{{"--model", "TOOLONG7"}, 2, "--model"},
                                           CliCase{{"--samples", "ramp"}, 2, "--samples must be"},
                                           CliCase{{"--uhid", "--product-id", "E005"}, 2, "--product-id must be"},
                                           CliCase{{"--uhid", "--product-id", "E01"}, 2, "--product-id must be"},
                                           CliCase{{"--product-id", "E002"}, 2, "--product-id goes with --uhid"},
                                           CliCase{{"--uhid", "--baud", "2400"}, 2, "--baud and --pace are for"}));

// Without /dev/uhid (build machines have none) the HID device cannot be made: the
// program says why and ends.
TEST(SimUhid, WithoutTheKernelsDeviceSaysWhy) {
    REQUIRE_SIM_BINARY();
    if (QFile::exists(QStringLiteral("/dev/uhid"))) GTEST_SKIP() << "/dev/uhid is here (the VM test covers it)";
    QProcess p;
    p.start(simBinary(), {QStringLiteral("--uhid")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QLatin1String("cannot open /dev/uhid"))) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}

}  // namespace
