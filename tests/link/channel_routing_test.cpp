// Routing of complete answer frames, token splitting and the command queue.
#include <gtest/gtest.h>

#include <stdexcept>

#include "link/command_channel.h"
#include "link/frame_router.h"
#include "support/fake_serial.h"

namespace rovozo::test {
namespace {

const QChar Etx(3);

class ChannelTest : public ::testing::Test {
protected:
    ChannelTest() {
        auto& chan = *rig.ctx.router;
        chan.onWaveformFrame = [this] {
            routes.push_back("wave");
            rxUpdateSeen = rig.ctx.ch.RxUpdate;
        };
        chan.onLoggerFrame = [this] {
            routes.push_back("log");
            rxUpdateSeen = rig.ctx.ch.RxUpdate;
        };
        chan.onToken = [this](const QString& t) {
            tokens.push_back(t);
            rxUpdateSeen = rig.ctx.ch.RxUpdate;
        };
    }
    // Puts `frame` into RxBuf as a transport would have assembled it.
    void load(const QByteArray& frame) {
        auto& ch = rig.ctx.ch;
        ASSERT_LE(frame.size(), ChannelState::RxBufSize);
        for (qsizetype i = 0; i < frame.size(); ++i) ch.RxBuf[size_t(i)] = std::uint8_t(frame[i]);
        ch.RxCnt = int(frame.size());
    }

    SerialRig rig;
    std::vector<QString> routes;
    std::vector<QString> tokens;
    bool rxUpdateSeen = false;
};

struct RouteCase {
    const char* name;
    QByteArray frame;
    const char* route;  // "wave", "log", "tokens", "afn" or "" (status: no handler)
    bool ack, enq;
};

class ProcRxdRoutes : public ChannelTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ProcRxdRoutes, SendsEachKindToItsHandler) {
    const auto& c = GetParam();
    load(c.frame);
    rig.ctx.router->procRxd();
    const auto& ch = rig.ctx.ch;
    EXPECT_EQ(ch.AckRcv, c.ack);
    EXPECT_EQ(ch.AckSeen, c.ack);
    EXPECT_EQ(ch.EnqRcv, c.enq);
    EXPECT_FALSE(ch.RxUpdate);
    const QString route = c.route;
    if (route == "tokens") {
        EXPECT_TRUE(routes.empty());
        EXPECT_FALSE(tokens.empty());
    } else if (route.isEmpty() || route == "afn") {
        EXPECT_TRUE(routes.empty());
        EXPECT_TRUE(tokens.empty());
    } else {
        ASSERT_EQ(routes.size(), 1u);
        EXPECT_EQ(routes[0], route);
        EXPECT_TRUE(tokens.empty());
    }
    if (!route.isEmpty() && route != "afn") {
        EXPECT_TRUE(rxUpdateSeen);  // handlers see RxUpdate set
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ProcRxdRoutes,
    ::testing::Values(RouteCase{"Ack", framed("\x06"), "", true, false},
                      RouteCase{"Enq", framed("\x05"), "", false, true},
                      // Only byte 1 decides a status answer, whatever follows it.
                      RouteCase{"AckWithTail",
                                framed("\x06"
                                       "drs"),
                                "", true, false},
                      RouteCase{"Waveform", framed("drs" + QByteArray(286, 'A')), "wave", false, false},
                      RouteCase{"MemoryWaveform", framed("mem" + QByteArray(286, 'A')), "wave", false, false},
                      RouteCase{"LoggerBlock", framed("lgd:0001"), "log", false, false},
                      RouteCase{"FunctionName", framed("afn:DC VOLTS       "), "afn", false, false},
                      RouteCase{"Tokens", framed("vda:05,vdb:07"), "tokens", false, false},
                      RouteCase{"KeyCaseMatters", framed("DRS:0"), "tokens", false, false},
                      // "dr" + ETX: the third key byte is the ETX, so this is no waveform.
                      RouteCase{"TooShortForAKey", framed("dr"), "tokens", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, KeyBytesLeftByAnOlderFrameDoNotMakeAShortFrameAWaveform) {
    load(framed("drs" + QByteArray(20, 'A')));
    load(framed("d"));  // RxBuf[2..3] still hold "rs"
    rig.ctx.router->procRxd();
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(tokens, std::vector<QString>{QString("d") + Etx});
}

TEST_F(ChannelTest, EmptyBufferRoutesNothing) {
    rig.ctx.ch.RxCnt = 0;
    rig.ctx.router->procRxd();
    EXPECT_TRUE(routes.empty());
    EXPECT_TRUE(tokens.empty());
    EXPECT_FALSE(rig.ctx.ch.AckRcv);
}

struct Thrower {
    const char* name;
    QByteArray frame;
};

class FailingHandler : public ChannelTest, public ::testing::WithParamInterface<Thrower> {};

TEST_P(FailingHandler, IsContainedAndRxUpdateStillCleared) {
    auto& chan = *rig.ctx.router;
    chan.onWaveformFrame = [] { throw std::runtime_error("bad record"); };
    chan.onLoggerFrame = [] { throw ControlError("grid cell out of range"); };
    chan.onToken = [](const QString&) { throw 42; };
    load(GetParam().frame);
    EXPECT_NO_THROW(chan.procRxd());
    EXPECT_FALSE(rig.ctx.ch.RxUpdate);
}

INSTANTIATE_TEST_SUITE_P(Handlers, FailingHandler,
                         ::testing::Values(Thrower{"Waveform", framed("drs" + QByteArray(10, 'A'))},
                                           Thrower{"Logger", framed("lgd:xx")},
                                           Thrower{"Interpreter", framed("vda:05,vdb:06")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, AFailingTokenDoesNotStopTheTokensAfterIt) {
    rig.ctx.router->onToken = [this](const QString& t) {
        tokens.push_back(t);
        if (t.startsWith("bad")) throw std::runtime_error("bad token");
    };
    load(framed("vda:05,bad:zz,hdv:03"));
    rig.ctx.router->procRxd();
    EXPECT_EQ(tokens, (std::vector<QString>{"vda:05", "bad:zz", QString("hdv:03") + Etx}));
}

struct SplitCase {
    const char* name;
    QByteArray content;
    std::vector<QString> tokens;
};

class DspRxdSplits : public ChannelTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(DspRxdSplits, PassesTokensExactlyAsReceived) {
    load(framed(GetParam().content));
    rig.ctx.router->dspRxd();
    EXPECT_EQ(tokens, GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, DspRxdSplits,
    ::testing::Values(SplitCase{"NoComma", "vda:05", {QString("vda:05") + Etx}},
                      SplitCase{"TwoTokens", "vda:05,vdb:07", {"vda:05", QString("vdb:07") + Etx}},
                      SplitCase{"CommaBeforeEtx", "vda:05,", {"vda:05", QString(Etx)}},
                      SplitCase{"BlanksKept", " sid: Name ,x", {" sid: Name ", QString("x") + Etx}},
                      SplitCase{"EmptyContent", "", {QString(Etx)}},
                      SplitCase{"EmptyMiddle", "a,,b", {"a", "", QString("b") + Etx}},
                      // Unit symbols are code-page bytes: 0xB5 is the micro sign, 0x80 the euro sign.
                      SplitCase{"CodePageBytes",
                                "drm:1.0\xB5V,\x80",
                                {QString("drm:1.0") + QChar(0xB5) + "V", QString(QChar(0x20AC)) + Etx}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AfnCase {
    const char* name;
    QByteArray frame;
    QString caption;
};

class AfnCaption : public ChannelTest, public ::testing::WithParamInterface<AfnCase> {};

TEST_P(AfnCaption, ShowsTheNameWithoutBlanks) {
    // An older, longer frame leaves bytes behind the new ETX; they are no part of it.
    load(framed("xxx:" + QByteArray(40, 'Z')));
    load(GetParam().frame);
    rig.ctx.form.panAfn.setCaption("old");
    rig.ctx.router->procRxd();
    EXPECT_EQ(rig.ctx.form.panAfn.caption(), GetParam().caption);
    EXPECT_FALSE(rig.ctx.ch.RxUpdate);
}

INSTANTIATE_TEST_SUITE_P(Frames, AfnCaption,
                         ::testing::Values(AfnCase{"Padded", framed("afn:  DC VOLTS     "), "DC VOLTS"},
                                           AfnCase{"FullWidth", framed("afn:FREQUENCY(Hz)"), "FREQUENCY(Hz)"},
                                           AfnCase{"InnerBlanksKept", framed("afn:A  B           "), "A  B"},
                                           // Longer than 15 characters: only positions 5..19 count.
                                           AfnCase{"Longer", framed("afn:123456789012345XYZ"), "123456789012345"},
                                           // Shorter: only the characters before the ETX.
                                           AfnCase{"Short", framed("afn:AC V"), "AC V"},
                                           AfnCase{"NoName", framed("afn:"), ""},
                                           AfnCase{"NoSeparator", framed("afn"), ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, TransKcmdBeepsAndSendsWhenIdle) {
    rig.ctx.serial->com_open();
    rig.replies["VDAup;VDA??"] = {framed("vda:05")};
    rig.ctx.channel->transKcmd("VDAup;VDA??");
    EXPECT_EQ(rig.fs.beeper.count, 1);
    ASSERT_EQ(rig.port.writes.size(), 1u);
    EXPECT_EQ(rig.port.writes[0], framed("VDAup;VDA??"));
    EXPECT_EQ(tokens, std::vector<QString>{QString("vda:05") + Etx});
    EXPECT_FALSE(rig.ctx.ch.TxBusy);
}

TEST_F(ChannelTest, TransKcmdWhileBusyQueuesOnlyTheLatest) {
    rig.ctx.serial->com_open();
    rig.ctx.ch.TxBusy = true;
    rig.ctx.channel->transKcmd("VDAup;VDA??");
    rig.ctx.channel->transKcmd("VDBdn;VDB??");
    EXPECT_EQ(rig.fs.beeper.count, 2);
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_TRUE(rig.ctx.ch.CmdQueued);
    EXPECT_EQ(rig.ctx.ch.QueuedCmd, "VDBdn;VDB??");
}

TEST_F(ChannelTest, SendCmdDoesNotBeepOrQueue) {
    rig.ctx.serial->com_open();
    rig.replies["DFN??"] = {framed("dfn:00")};
    rig.ctx.channel->sendCmd("DFN??");
    EXPECT_EQ(rig.fs.beeper.count, 0);
    EXPECT_EQ(rig.port.commands(), std::vector<QByteArray>{"DFN??"});
    EXPECT_FALSE(rig.ctx.ch.CmdQueued);
}

TEST_F(ChannelTest, ComPortZeroSelectsUsbAndLeavesTheSerialPortAlone) {
    rig.ctx.serial->com_open();
    rig.ctx.link.ComPort = "0";
    rig.ctx.channel->sendCmd("DFN??");  // no USB device present
    EXPECT_TRUE(rig.port.writes.empty());
    ASSERT_FALSE(rig.fs.dialogs.shown.empty());
    EXPECT_EQ(rig.fs.dialogs.shown.back().title, "Connection Error");
}

}  // namespace
}  // namespace rovozo::test
