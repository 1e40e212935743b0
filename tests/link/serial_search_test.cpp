// Opening ports, the port map, the time-out table and the port search.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/startup.h"
#include "link/ini.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "support/fake_serial.h"

namespace rovozo::test {
namespace {

struct WaitCase {
    const char* baud;
    int ms;
};

class ComWaitTable : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ComWaitTable, GivesAFiniteTimeoutForEveryRate) {
    EXPECT_EQ(SerialLink::comWaitFor(GetParam().baud), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(Rates, ComWaitTable,
                         ::testing::Values(WaitCase{"1200", 3200}, WaitCase{"2400", 2400}, WaitCase{"4800", 1600},
                                           WaitCase{"9600", 800}, WaitCase{"19200", 3200}, WaitCase{"300", 3200},
                                           WaitCase{"", 3200}, WaitCase{"fast", 3200}));

struct OverrideCase {
    const char* text;
    int port;  // 0: rejected
    const char* device;
};

class PortOverrideParse : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(PortOverrideParse, AcceptsOnlyNumberEqualsDevice) {
    const auto& c = GetParam();
    const auto parsed = PortMap::parseOverride(c.text);
    if (c.port == 0) {
        EXPECT_FALSE(parsed.has_value());
    } else {
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->first, c.port);
        EXPECT_EQ(parsed->second, c.device);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PortOverrideParse,
                         ::testing::Values(OverrideCase{"1=/dev/ttyUSB0", 1, "/dev/ttyUSB0"},
                                           OverrideCase{"4=/dev/pts/3", 4, "/dev/pts/3"},
                                           OverrideCase{" 2 = /dev/ttyACM1 ", 2, "/dev/ttyACM1"},
                                           OverrideCase{"1=a=b", 1, "a=b"}, OverrideCase{"=/dev/ttyS0", 0, ""},
                                           OverrideCase{"1=", 0, ""}, OverrideCase{"x=/dev/ttyS0", 0, ""},
                                           OverrideCase{"0=/dev/ttyS0", 0, ""}, OverrideCase{"/dev/ttyS0", 0, ""}));

// Ports take the machine's devices in order, after the overrides and the device the
// instrument was last found on.
struct AssignCase {
    const char* name;
    std::map<int, QString> overrides;
    int rememberedPort;
    QString remembered;
    std::vector<QString> devices;
    std::map<int, QString> expected;
};

class PortAssignment : public ::testing::TestWithParam<AssignCase> {};

TEST_P(PortAssignment, OverridesThenTheRememberedDeviceThenTheMachinesInOrder) {
    const AssignCase& c = GetParam();
    EXPECT_EQ(PortMap::assign(c.overrides, c.rememberedPort, c.remembered, c.devices), c.expected);
}

const QString A = "/dev/serial/by-id/usb-A", B = "/dev/serial/by-id/usb-B", S0 = "/dev/ttyS0";

INSTANTIATE_TEST_SUITE_P(
    Cases, PortAssignment,
    ::testing::Values(
        AssignCase{"InOrder", {}, 0, {}, {A, B, S0}, {{1, A}, {2, B}, {3, S0}}},
        AssignCase{"NoDevices", {}, 0, {}, {}, {}},
        AssignCase{"OnlyFourPorts",
                   {},
                   0,
                   {},
                   {A, B, S0, "/dev/ttyS1", "/dev/ttyS2"},
                   {{1, A}, {2, B}, {3, S0}, {4, "/dev/ttyS1"}}},
        AssignCase{"RememberedKeepsItsPort", {}, 2, A, {B, S0}, {{1, B}, {2, A}, {3, S0}}},
        AssignCase{"OverrideWins", {{1, "/dev/pts/9"}}, 0, {}, {A, B}, {{1, "/dev/pts/9"}, {2, A}, {3, B}}},
        AssignCase{"OverrideOfTheRememberedPortPutsItFirst",
                   {{2, "/dev/pts/9"}},
                   2,
                   A,
                   {B},
                   {{1, A}, {2, "/dev/pts/9"}, {3, B}}},
        AssignCase{
            "OverridesAndRemembered", {{4, "/dev/pts/1"}}, 1, B, {A, S0}, {{1, B}, {2, A}, {3, S0}, {4, "/dev/pts/1"}}},
        AssignCase{"RememberedOnAPortOutsideOneToFourIsIgnored", {}, 0, A, {B}, {{1, B}}},
        AssignCase{"OverridesOutsideOneToFourAreIgnored", {{0, "/dev/x"}, {5, "/dev/y"}}, 0, {}, {A}, {{1, A}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortMapTest, PortNumbers) {
    const std::vector<std::pair<QString, std::optional<int>>> cases{{"1", 1},
                                                                    {"4", 4},
                                                                    {"0", std::nullopt},
                                                                    {"5", std::nullopt},
                                                                    {"01", std::nullopt},
                                                                    {" 2", std::nullopt},
                                                                    {"two", std::nullopt},
                                                                    {"", std::nullopt}};
    for (const auto& [text, n] : cases) EXPECT_EQ(PortMap::portNumber(text), n) << text.toStdString();
}

// The remembered device keeps its port only while it is there, and is not listed a
// second time under another name.
struct RememberCase {
    const char* name;
    const char* remembered;         // "present", "gone" or "second-name-of-b"
    std::vector<QString> expected;  // ports 1.. in order; "R" for the remembered device
};

class RememberedDevice : public ::testing::TestWithParam<RememberCase> {};

TEST_P(RememberedDevice, KeepsItsPortWhileItIsThere) {
    const RememberCase& c = GetParam();
    QTemporaryDir dir;
    const QString a = dir.path() + "/a", b = dir.path() + "/b", present = dir.path() + "/present";
    for (const QString& f : {a, b, present}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(b, dir.path() + "/second-name-of-b"));
    SerialRig rig("2", "9600");
    rig.fs.serialDevices.devices = {a, b};
    rig.ctx.link.ComDevice = dir.path() + "/" + c.remembered;
    std::map<int, QString> expected;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const QString& e = c.expected[i];
        expected[static_cast<int>(i) + 1] = e == "R" ? rig.ctx.link.ComDevice : dir.path() + "/" + e;
    }
    EXPECT_EQ(rig.ctx.serial->portDevices(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RememberedDevice,
                         ::testing::Values(RememberCase{"Present", "present", {"a", "R", "b"}},
                                           RememberCase{"Gone", "gone", {"a", "b"}},
                                           RememberCase{"AnotherNameOfAListedDevice", "second-name-of-b", {"a", "R"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A port whose device the machine lists: the device the last open opened is known,
// and the status panel names it.
TEST(ComOpenTest, TheOpenedDeviceIsKnownAndShownWithThePort) {
    SerialRig rig("2", "4800");
    rig.fs.serialDevices.devices = {A, B};
    rig.ctx.serial->com_open();
    EXPECT_EQ(rig.port.device(), B);
    EXPECT_EQ(rig.ctx.serial->openDevice(), B);
    rig.ctx.startup->showPort();
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), "COM2:4800");
    EXPECT_EQ(rig.ctx.form.StatusBar1.panelToolTip(2), B);
    rig.ctx.link.ComPort = "3";
    rig.ctx.startup->showPort();
    EXPECT_EQ(rig.ctx.form.StatusBar1.panelToolTip(2), "No serial device for port 3");
    rig.port.close();
    EXPECT_EQ(rig.ctx.serial->openDevice(), "");
}

TEST(ComOpenTest, EveryPortNamedOnTheCommandLineLeavesTheMachinesDevicesAlone) {
    SerialRig rig;
    for (int p = 1; p <= 4; ++p) rig.ctx.link.PortDevices[p] = QString("/dev/pts/%1").arg(p);
    rig.ctx.serial->com_open();
    rig.ctx.startup->showPort();
    EXPECT_EQ(rig.fs.serialDevices.scans, 0);
    EXPECT_EQ(rig.port.device(), "/dev/pts/1");
}

struct OpenCase {
    const char* name;
    const char* comPort;
    const char* baud;
    bool portExists;
    const char* device;  // expected open; "" = no open attempted
    bool timeout;
};

class ComOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ComOpen, OpensTheMappedDeviceOrFailsSilently) {
    const auto& c = GetParam();
    SerialRig rig(c.comPort, c.baud);
    rig.ctx.link.PortDevices[3] = "/dev/pts/5";
    rig.port.accept = [&](const QString&, int) { return c.portExists; };
    rig.ctx.serial->com_open();
    EXPECT_EQ(rig.ctx.ch.ComTimeout, c.timeout);
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
    if (QString(c.device).isEmpty()) {
        EXPECT_TRUE(rig.port.opens.empty());
    } else {
        ASSERT_EQ(rig.port.opens.size(), 1u);
        EXPECT_EQ(rig.port.opens[0].device, c.device);
        EXPECT_EQ(rig.port.opens[0].baud, QString(c.baud).toInt());
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ComOpen,
                         ::testing::Values(OpenCase{"FirstPort", "1", "9600", true, "/dev/ttyS0", false},
                                           // The override of port 3 hides no device: port 4 takes the third.
                                           OpenCase{"FourthPort", "4", "1200", true, "/dev/ttyS2", false},
                                           OpenCase{"Override", "3", "2400", true, "/dev/pts/5", false},
                                           OpenCase{"Missing", "2", "4800", false, "/dev/ttyS1", true},
                                           OpenCase{"NotANumber", "COM1", "9600", true, "", true},
                                           OpenCase{"BadRate", "1", "fast", true, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComOpenTest, ReopenClosesFirst) {
    SerialRig rig;
    rig.ctx.serial->com_open();
    rig.ctx.link.BaudRate = "2400";
    rig.ctx.serial->com_open();
    EXPECT_EQ(rig.port.closes, 1);
    EXPECT_TRUE(rig.port.isOpen());
    EXPECT_EQ(rig.port.baud(), 2400);
}

// Ports 1..4 as /dev/ttyS0..3; the instrument, if any, answers on one port at one rate.
// The link settings are the user's, COM1 at 9600 baud: no probe may change them.
class PortSearch : public ::testing::Test {
protected:
    PortSearch() {
        rig.port.accept = [this](const QString& device, int) { return !missing.contains(device); };
        rig.port.onWrite = [this](const QByteArray& frame) {
            ++probes;
            const LinkSettings& l = rig.ctx.link;
            if (l.ComPort != "1" || l.BaudRate != "9600" || l.ComWait != 800 || !l.ComDevice.isEmpty())
                ADD_FAILURE() << "probe " << probes << " changed the link settings";
            if (commandOf(frame) == "SIM??" && rig.port.device() == instrumentDevice &&
                rig.port.baud() == instrumentBaud)
                rig.wire.sendAfter(30, framed("sim:" + model));
        };
        rig.ctx.form.StatusBar1.setPanel(2, "COM1:9600");
    }
    SerialRig rig{"1", "9600"};
    QString instrumentDevice;
    int instrumentBaud = 0;
    QByteArray model = "R7710 ";
    QStringList missing;
    int probes = 0;
};

TEST_F(PortSearch, FindsSecondPortAt2400OnTheSeventhProbe) {
    instrumentDevice = "/dev/ttyS1";
    instrumentBaud = 2400;
    EXPECT_TRUE(rig.ctx.serial->findCom());
    const auto& ch = rig.ctx.ch;
    const auto& bar = rig.ctx.form.StatusBar1;
    EXPECT_EQ(probes, 7);
    EXPECT_EQ(rig.ctx.link.ComPort, "2");
    EXPECT_EQ(rig.ctx.link.BaudRate, "2400");
    EXPECT_EQ(rig.ctx.link.ComDevice, "/dev/ttyS1");
    EXPECT_EQ(rig.ctx.link.ModelId, "R7710 ");
    EXPECT_EQ(bar.panel(2), "COM2:2400");
    EXPECT_EQ(bar.panelToolTip(2), "/dev/ttyS1");
    EXPECT_EQ(bar.panel(1), "");
    EXPECT_FALSE(ch.ComTimeout);
    EXPECT_FALSE(ch.PortSearch);
    EXPECT_EQ(rig.ctx.link.ComWait, 2400) << "the time-out of the rate found";
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());  // probe time-outs are no errors
    EXPECT_EQ(rig.wire.expiries, 6);
    EXPECT_EQ(rig.wire.now(), 6 * 500 + 30);  // each failed probe waits 500 ms
}

TEST_F(PortSearch, ProbesEveryPortAndRateInOrderAndFindsNothing) {
    bool panelShownWhileSearching = false;
    rig.port.onWrite = [&](const QByteArray&) {
        ++probes;
        panelShownWhileSearching =
            rig.ctx.form.StatusBar1.panel(1) == "Please wait for com port" && rig.ctx.ch.PortSearch;
    };
    rig.ctx.link.ModelId = "R7610 ";
    EXPECT_FALSE(rig.ctx.serial->findCom());
    EXPECT_EQ(probes, 16);
    EXPECT_TRUE(panelShownWhileSearching);
    ASSERT_EQ(rig.port.opens.size(), 16u);
    const int rates[] = {9600, 4800, 2400, 1200};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rig.port.opens[size_t(i)].device, QString("/dev/ttyS%1").arg(i / 4));
        EXPECT_EQ(rig.port.opens[size_t(i)].baud, rates[i % 4]);
    }
    const auto& bar = rig.ctx.form.StatusBar1;
    EXPECT_EQ(bar.panel(1), "");
    EXPECT_EQ(bar.panel(2), "COM1:9600");
    // Nothing answered: the settings are the user's, the model the one from before,
    // and no port stays open on the last probe's device.
    EXPECT_EQ(rig.ctx.link.ComPort, "1");
    EXPECT_EQ(rig.ctx.link.BaudRate, "9600");
    EXPECT_EQ(rig.ctx.link.ComWait, 800);
    EXPECT_EQ(rig.ctx.link.ModelId, "R7610 ");
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_TRUE(rig.ctx.ch.ComTimeout);
    EXPECT_FALSE(rig.ctx.ch.PortSearch);
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
}

TEST_F(PortSearch, SkipsPortsThatDoNotOpen) {
    missing = {"/dev/ttyS0", "/dev/ttyS2"};
    instrumentDevice = "/dev/ttyS3";
    instrumentBaud = 1200;
    rig.ctx.serial->findCom();
    EXPECT_EQ(probes, 8);  // ports 2 and 4 only
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), "COM4:1200");
    EXPECT_FALSE(rig.ctx.ch.ComTimeout);
}

TEST_F(PortSearch, AnotherModelIsNotTheInstrument) {
    instrumentDevice = "/dev/ttyS0";
    instrumentBaud = 9600;
    model = "X7710 ";
    EXPECT_FALSE(rig.ctx.serial->findCom());
    EXPECT_EQ(probes, 16);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), "COM1:9600");
    EXPECT_EQ(rig.ctx.link.ComPort, "1");
    EXPECT_TRUE(rig.ctx.ch.ComTimeout) << "a search that found nothing says so";
}

// An Exit while a probe waits: the question is asked, and Yes keeps the user's port,
// never the port under probe.
TEST_F(PortSearch, ExitDuringTheSearchSavesTheUsersPort) {
    QTemporaryDir dir;
    rig.ctx.link.IniPath = dir.path() + "/rovozo.ini";
    instrumentDevice = "/dev/ttyS2";
    instrumentBaud = 4800;
    rig.fs.dialogs.answers = {MsgResult::Yes};
    rig.wire.actAfter(6 * 500 + 100, [&] { rig.ctx.form.cmdBttn[1].click(); });  // during port 2's 2400 probe
    rig.ctx.serial->findCom();
    ASSERT_EQ(rig.fs.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.fs.dialogs.shown[0].text, "     Save as Default ?");
    EXPECT_TRUE(rig.fs.terminator.ended);
    EXPECT_EQ(ini::GetIni("ComPort", "ComPort", rig.ctx.link.IniPath), "1");
    EXPECT_EQ(ini::GetIni("BaudRate", "BaudRate", rig.ctx.link.IniPath), "9600");
}

TEST_F(PortSearch, UserCommandDuringTheSearchWaitsForItsEnd) {
    instrumentDevice = "/dev/ttyS1";
    instrumentBaud = 9600;
    rig.wire.actAfter(100, [&] { rig.ctx.channel->transKcmd("VDAup;VDA??"); });
    rig.ctx.serial->findCom();
    EXPECT_EQ(probes, 5);
    for (const auto& c : rig.port.commands()) EXPECT_EQ(c, "SIM??");
    EXPECT_FALSE(rig.ctx.ch.ComTimeout);
    EXPECT_TRUE(rig.ctx.ch.CmdQueued);
    EXPECT_EQ(rig.ctx.ch.QueuedCmd, "VDAup;VDA??");
}

}  // namespace
}  // namespace rovozo::test
