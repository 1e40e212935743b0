// Opening ports, the port map, the time-out table and the port search.
#include <gtest/gtest.h>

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
    int port;            // 0: rejected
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
                                           OverrideCase{"1=a=b", 1, "a=b"},
                                           OverrideCase{"=/dev/ttyS0", 0, ""}, OverrideCase{"1=", 0, ""},
                                           OverrideCase{"x=/dev/ttyS0", 0, ""}, OverrideCase{"0=/dev/ttyS0", 0, ""},
                                           OverrideCase{"/dev/ttyS0", 0, ""}));

TEST(PortMapTest, DefaultRuleAndOverrides) {
    const std::map<int, QString> overrides{{2, "/dev/pts/9"}};
    EXPECT_EQ(PortMap::device(overrides, 1), "/dev/ttyS0");
    EXPECT_EQ(PortMap::device(overrides, 2), "/dev/pts/9");
    EXPECT_EQ(PortMap::device(overrides, 4), "/dev/ttyS3");
    EXPECT_EQ(PortMap::device(overrides, 0), "");
    EXPECT_EQ(PortMap::device(overrides, -1), "");
    EXPECT_EQ(PortMap::deviceFor(overrides, "2"), "/dev/pts/9");
    EXPECT_EQ(PortMap::deviceFor(overrides, "two"), "");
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

INSTANTIATE_TEST_SUITE_P(
    Settings, ComOpen,
    ::testing::Values(OpenCase{"FirstPort", "1", "9600", true, "/dev/ttyS0", false},
                      OpenCase{"FourthPort", "4", "1200", true, "/dev/ttyS3", false},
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
class PortSearch : public ::testing::Test {
protected:
    PortSearch() {
        rig.port.accept = [this](const QString& device, int) { return !missing.contains(device); };
        rig.port.onWrite = [this](const QByteArray& frame) {
            ++probes;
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
    rig.ctx.serial->findCom();
    const auto& ch = rig.ctx.ch;
    const auto& bar = rig.ctx.form.StatusBar1;
    EXPECT_EQ(probes, 7);
    EXPECT_EQ(rig.ctx.link.ComPort, "2");
    EXPECT_EQ(rig.ctx.link.BaudRate, "2400");
    EXPECT_EQ(rig.ctx.link.ModelId, "R7710 ");
    EXPECT_EQ(bar.panel(2), "COM2:2400");
    EXPECT_EQ(bar.panel(1), "");
    EXPECT_FALSE(ch.ComTimeout);
    EXPECT_FALSE(ch.PortSearch);
    EXPECT_EQ(rig.ctx.link.ComWait, SerialLink::SearchWait);
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());  // probe time-outs are no errors
    EXPECT_EQ(rig.wire.expiries, 6);
    EXPECT_EQ(rig.wire.now(), 6 * 500 + 30);   // each failed probe waits 500 ms
}

TEST_F(PortSearch, ProbesEveryPortAndRateInOrderAndFindsNothing) {
    bool panelShownWhileSearching = false;
    rig.port.onWrite = [&](const QByteArray&) {
        ++probes;
        panelShownWhileSearching = rig.ctx.form.StatusBar1.panel(1) == "Please wait for com port" &&
                                   rig.ctx.ch.PortSearch;
    };
    rig.ctx.serial->findCom();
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
    EXPECT_EQ(rig.ctx.link.ComPort, "4");
    EXPECT_EQ(rig.ctx.link.BaudRate, "1200");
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
    rig.ctx.serial->findCom();
    EXPECT_EQ(probes, 16);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), "COM1:9600");
    EXPECT_EQ(rig.ctx.link.ComPort, "4");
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
