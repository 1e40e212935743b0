// One serial exchange: frame assembly, status answers, queue, time-out, errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/serial_link.h"
#include "support/fake_serial.h"

namespace rovozo::test {
namespace {

const QChar Etx(3);
QString tok(const char* s) { return QString(s) + Etx; }

class SerialExchange : public ::testing::Test {
protected:
    SerialExchange() {
        rig.captureTokens();
        rig.ctx.serial->com_open();
        // Linked-looking window, so the unlinked state can be seen being applied.
        auto& f = rig.ctx.form;
        f.cmdBttn[0].setBackColor(colors::LightGreen);
        f.cmdStart.setCaption("Stop");
        f.cmdStart.setBackColor(colors::LightGreen);
        f.tmrInt.setInterval(500);
        f.tmrInt.setEnabled(true);
        f.StatusBar1.setPanel(3, "Connected");
    }
    void exchange(const char* cmd) { rig.ctx.serial->trans_rs2(cmd); }
    ChannelState& ch() { return rig.ctx.ch; }
    MainForm& form() { return rig.ctx.form; }
    void expectTimeoutMessage(size_t count = 1) {
        ASSERT_EQ(rig.fs.dialogs.shown.size(), count);
        const auto& m = rig.fs.dialogs.shown.back();
        EXPECT_EQ(m.text, "Device Unavailable or Communication Error");
        EXPECT_EQ(m.title, "Communication Error");
        EXPECT_EQ(m.icon, MsgIcon::Critical);
        EXPECT_EQ(m.buttons, MsgButtons::Ok);
    }
    void expectUnlinked(bool portOpen = true) {
        auto& f = form();
        EXPECT_EQ(f.cmdBttn[0].backColor(), colors::ButtonFace);
        EXPECT_FALSE(f.SSTab1.enabled());
        EXPECT_FALSE(f.cmdClock.enabled());
        EXPECT_FALSE(f.picMscope.enabled());
        EXPECT_FALSE(f.panDlog.enabled());
        EXPECT_FALSE(f.panScon.enabled());
        EXPECT_EQ(f.cmdStart.caption(), "Start");
        EXPECT_EQ(f.cmdStart.backColor(), colors::ButtonFace);
        EXPECT_FALSE(f.tmrInt.enabled());
        EXPECT_EQ(f.StatusBar1.panel(3), "Disconnected");
        EXPECT_EQ(f.Txled[0].fillColor(), colors::White);
        EXPECT_EQ(f.Txled[1].fillColor(), colors::White);
        EXPECT_EQ(rig.port.isOpen(), portOpen);  // a time-out leaves the port open
    }

    SerialRig rig;
};

TEST_F(SerialExchange, WritesOneFrameAndRoutesTheAnswer) {
    rig.replies["VDA??"] = {framed("vda:05")};
    exchange("VDA??");
    EXPECT_EQ(rig.port.writes, std::vector<QByteArray>{framed("VDA??")});
    EXPECT_EQ(rig.tokens, std::vector<QString>{tok("vda:05")});
    EXPECT_TRUE(ch().AckRcv);
    EXPECT_FALSE(ch().ComTimeout);
    EXPECT_FALSE(ch().TxBusy);
    EXPECT_FALSE(form().tmrCom.enabled());
    EXPECT_EQ(rig.wire.expiries, 0);
    EXPECT_EQ(form().Txled[0].fillColor(), colors::White);
    EXPECT_EQ(form().Txled[1].fillColor(), colors::White);
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
}

TEST_F(SerialExchange, TimerAndLampsFollowThePhases) {
    rig.replies["VDA??"] = {stx() + "vd", QByteArray("a:05") + etx()};
    std::vector<std::pair<Color, Color>> lamps;
    bool timerRanWhileWaiting = false;
    rig.wire.actAfter(1, [&] {
        lamps.emplace_back(form().Txled[0].fillColor(), form().Txled[1].fillColor());
        timerRanWhileWaiting = form().tmrCom.enabled() && form().tmrCom.interval() == 800 && ch().TxBusy;
    });
    rig.wire.actAfter(7, [&] { lamps.emplace_back(form().Txled[0].fillColor(), form().Txled[1].fillColor()); });
    exchange("VDA??");
    EXPECT_TRUE(timerRanWhileWaiting);
    ASSERT_EQ(lamps.size(), 2u);
    EXPECT_EQ(lamps[0], std::make_pair(colors::Red, colors::White));    // sending
    EXPECT_EQ(lamps[1], std::make_pair(colors::White, colors::Green));  // receiving
}

// Every way of cutting one answer into two reads gives the same single routing.
class SplitAnswer : public SerialExchange, public ::testing::WithParamInterface<int> {};

TEST_P(SplitAnswer, IsCompletedAcrossEventsAndRoutedOnce) {
    const QByteArray answer = framed("vda:05,hdv:0c");
    const int cut = GetParam();
    int routedEarly = 0;
    rig.replies["VDA??;HDV??"] = {answer.left(cut), answer.mid(cut)};
    rig.wire.actAfter(6, [&] { routedEarly = int(rig.tokens.size()); });  // between the reads
    exchange("VDA??;HDV??");
    EXPECT_EQ(routedEarly, 0);
    EXPECT_EQ(rig.tokens, (std::vector<QString>{"vda:05", tok("hdv:0c")}));
    EXPECT_TRUE(ch().AckRcv);
}

INSTANTIATE_TEST_SUITE_P(EveryCut, SplitAnswer, ::testing::Range(1, 15));

TEST_F(SerialExchange, SecondFrameInTheSameReadIsDropped) {
    rig.replies["VDA??"] = {framed("vda:05") + framed("vdb:07")};
    exchange("VDA??");
    EXPECT_EQ(rig.tokens, std::vector<QString>{tok("vda:05")});
    EXPECT_EQ(ch().RxCnt, 8);
}

TEST_F(SerialExchange, BytesBeforeTheStxAreIgnored) {
    // A stray ETX among them must not complete (and re-route) the previous frame.
    rig.replies["HDV??"] = {framed("hdv:05")};
    exchange("HDV??");
    rig.tokens.clear();
    rig.replies["VDB??"] = {QByteArray("\x7fgarbage\x03zz"), framed("vdb:07")};
    exchange("VDB??");
    EXPECT_EQ(rig.tokens, std::vector<QString>{tok("vdb:07")});
    EXPECT_EQ(ch().RxCnt, 8);
    EXPECT_EQ(ch().RxBuf[1], 'v');
    EXPECT_EQ(ch().RxBuf[3], 'b');
}

struct StatusCase {
    const char* name;
    char byte;
    bool ack, enq, timeout;
};

class StatusAnswer : public SerialExchange, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusAnswer, RaisesItsFlagAndCallsNoHandler) {
    const auto& c = GetParam();
    rig.replies["GTL"] = {framed(QByteArray(1, c.byte))};
    exchange("GTL");
    EXPECT_EQ(ch().AckRcv, c.ack);
    EXPECT_EQ(ch().EnqRcv, c.enq);
    EXPECT_EQ(ch().ComTimeout, c.timeout);
    EXPECT_FALSE(ch().AckSeen);  // status answers do not pass through procRxd
    EXPECT_TRUE(rig.tokens.empty());
    EXPECT_EQ(rig.wire.expiries, c.timeout ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Bytes, StatusAnswer,
                         ::testing::Values(StatusCase{"Ack", '\x06', true, false, false},
                                           StatusCase{"Enq", '\x05', false, true, false},
                                           StatusCase{"Other", 'x', false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialExchange, OnlyTheLaterOfTwoQueuedCommandsFollowsTheExchange) {
    rig.replies["DRS??"] = {framed("vda:05")};
    rig.replies["VDBdn;VDB??"] = {framed("vdb:06")};
    rig.wire.actAfter(1, [&] { rig.ctx.channel->transKcmd("VDAup;VDA??"); });
    rig.wire.actAfter(2, [&] { rig.ctx.channel->transKcmd("VDBdn;VDB??"); });
    exchange("DRS??");
    EXPECT_EQ(rig.port.commands(), (std::vector<QByteArray>{"DRS??", "VDBdn;VDB??"}));
    EXPECT_EQ(rig.tokens, (std::vector<QString>{tok("vda:05"), tok("vdb:06")}));
    EXPECT_FALSE(ch().CmdQueued);
    EXPECT_FALSE(ch().TxBusy);
}

TEST_F(SerialExchange, TimeoutShowsTheMessageUnlinksAndKeepsTheQueuedCommand) {
    rig.wire.actAfter(1, [&] { rig.ctx.channel->transKcmd("VDAup;VDA??"); });
    exchange("DRS??");
    EXPECT_TRUE(ch().ComTimeout);
    EXPECT_FALSE(ch().AckRcv);
    EXPECT_EQ(rig.wire.now(), 800);
    expectTimeoutMessage();
    expectUnlinked();
    EXPECT_TRUE(ch().CmdQueued);
    EXPECT_EQ(ch().QueuedCmd, "VDAup;VDA??");
    EXPECT_EQ(rig.port.commands(), std::vector<QByteArray>{"DRS??"});

    // The next successful exchange sends it.
    rig.replies["DFN??"] = {framed("dfn:00")};
    rig.replies["VDAup;VDA??"] = {framed("vda:04")};
    exchange("DFN??");
    EXPECT_EQ(rig.port.commands(), (std::vector<QByteArray>{"DRS??", "DFN??", "VDAup;VDA??"}));
    EXPECT_FALSE(ch().CmdQueued);
    EXPECT_FALSE(ch().ComTimeout);
    expectTimeoutMessage(1);
}

TEST_F(SerialExchange, LateAnswerIsRoutedAndItsFlagClearedByTheNextExchange) {
    rig.replyDelayMs = 1500;  // arrives long after the 800 ms time-out
    rig.replies["VDA??"] = {framed("vda:05")};
    exchange("VDA??");
    ASSERT_TRUE(ch().ComTimeout);
    EXPECT_TRUE(rig.tokens.empty());
    rig.wire.drain();
    EXPECT_EQ(rig.tokens, std::vector<QString>{tok("vda:05")});
    EXPECT_TRUE(ch().AckRcv);

    exchange("HDV??");  // unanswered
    EXPECT_FALSE(ch().AckRcv);
    EXPECT_TRUE(ch().ComTimeout);
}

TEST_F(SerialExchange, BytesLeftWaitingByATimedOutExchangeAreNotTheNextAnswer) {
    // A late answer that came in unannounced (Qt raises no readyRead while one runs)
    // waits in the port when the next exchange starts.
    exchange("VDA??");
    ASSERT_TRUE(ch().ComTimeout);
    rig.port.arriveUnannounced(framed("vda:05"));

    rig.replies["DFN??"] = {framed("dfn:03")};
    exchange("DFN??");
    EXPECT_FALSE(ch().ComTimeout);
    EXPECT_TRUE(ch().AckRcv);
    // The stale answer is routed as the late answer it is, before the real one.
    EXPECT_EQ(rig.tokens, (std::vector<QString>{tok("vda:05"), tok("dfn:03")}));
    EXPECT_EQ(ch().RxBuf[1], 'd');
}

struct LengthCase {
    const char* name;
    int contentBytes;  // between STX and ETX
    bool routed;
};

class AnswerLength : public SerialExchange, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(AnswerLength, FillsRxBufAtMostAndDiscardsLongerFrames) {
    const auto& c = GetParam();
    const QByteArray answer = framed("zzz:" + QByteArray(c.contentBytes - 4, 'a'));
    std::vector<QByteArray> chunks;
    for (qsizetype i = 0; i < answer.size(); i += 64) chunks.push_back(answer.mid(i, 64));
    rig.replies["DRS??"] = chunks;
    exchange("DRS??");
    EXPECT_LE(ch().RxCnt, ChannelState::RxBufSize);
    if (c.routed) {
        EXPECT_EQ(ch().RxCnt, c.contentBytes + 2);
        EXPECT_EQ(rig.tokens.size(), 1u);
        EXPECT_FALSE(ch().RxOverflow);
        EXPECT_FALSE(ch().ComTimeout);
    } else {
        EXPECT_TRUE(rig.tokens.empty());
        EXPECT_TRUE(ch().RxOverflow);
        // Failed at once, without waiting for the timer.
        EXPECT_TRUE(ch().ComTimeout);
        EXPECT_EQ(rig.wire.expiries, 0);
        expectTimeoutMessage();
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, AnswerLength,
                         ::testing::Values(LengthCase{"Fits", 599, true},  // 601 bytes with STX, ETX
                                           LengthCase{"OneTooMany", 600, false}, LengthCase{"FarTooLong", 5000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialExchange, OverlongFrameIsDiscardedUntilTheNextStx) {
    rig.replies["DRS??"] = {framed("zzz:" + QByteArray(700, 'a'))};
    exchange("DRS??");
    ASSERT_TRUE(ch().RxOverflow);
    rig.replies["VDA??"] = {QByteArray(50, 'b') + etx(), framed("vda:05")};
    exchange("VDA??");
    EXPECT_FALSE(ch().RxOverflow);
    EXPECT_EQ(rig.tokens, std::vector<QString>{tok("vda:05")});
}

TEST_F(SerialExchange, PortErrorEndsTheExchangeLikeATimeout) {
    rig.wire.actAfter(3, [&] { rig.port.hangUp(); });
    exchange("DRS??");
    EXPECT_TRUE(ch().ComTimeout);
    EXPECT_EQ(rig.wire.expiries, 0);
    EXPECT_FALSE(ch().TxBusy);
    EXPECT_FALSE(form().tmrCom.enabled());
    expectTimeoutMessage();

    // The closed port refuses the next command: a silent failure, TX left red.
    exchange("DRS??");
    EXPECT_TRUE(ch().ComTimeout);
    EXPECT_FALSE(ch().TxBusy);
    EXPECT_EQ(form().Txled[0].fillColor(), colors::Red);
    expectTimeoutMessage(1);

    // After reopening, exchanges work again.
    rig.ctx.serial->com_open();
    rig.replies["VDA??"] = {framed("vda:05")};
    exchange("VDA??");
    EXPECT_FALSE(ch().ComTimeout);
    EXPECT_EQ(rig.tokens, std::vector<QString>{tok("vda:05")});
}

TEST_F(SerialExchange, PortLostWhileIdleIsReportedByTheNextExchange) {
    rig.port.hangUp();
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
    rig.ctx.channel->sendCmd("DRS??");
    EXPECT_TRUE(ch().ComTimeout);
    expectTimeoutMessage();
    expectUnlinked(false);
    rig.ctx.channel->sendCmd("DRS??");
    expectTimeoutMessage(1);  // reported once

    rig.ctx.serial->com_open();
    rig.replies["DFN??"] = {framed("dfn:00")};
    rig.ctx.channel->sendCmd("DFN??");
    EXPECT_FALSE(ch().ComTimeout);
}

TEST_F(SerialExchange, RefusedWriteFailsAtOnceWithoutMessage) {
    rig.port.refuseWrites = true;
    rig.ctx.channel->transKcmd("VDAup;VDA??");
    EXPECT_TRUE(ch().ComTimeout);
    EXPECT_FALSE(ch().TxBusy);
    EXPECT_FALSE(form().tmrCom.enabled());
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
    EXPECT_EQ(form().Txled[0].fillColor(), colors::Red);
}

TEST_F(SerialExchange, LongAnswerAtSlowRateIsNotCutOffWhileItArrives) {
    rig.ctx.link.ComWait = SerialLink::comWaitFor("1200");
    // A 24-record logger block: ~580 bytes, about 4.8 s on the wire at 1200 baud.
    const QByteArray block = framed("lgd:" + QByteArray(576, '1'));
    rig.port.onWrite = [&](const QByteArray&) { rig.wire.sendPaced(block, 1200, 8, 20); };
    int logFrames = 0;
    rig.ctx.router->onLoggerFrame = [&] { ++logFrames; };
    exchange("DPC03");
    EXPECT_GT(rig.wire.now(), 3200);
    EXPECT_EQ(logFrames, 1);
    EXPECT_FALSE(ch().ComTimeout);
    EXPECT_EQ(rig.wire.expiries, 0);
}

// The port may gather bytes between reads; the link tells it when the rest of a frame
// of known length is due (a byte early: the time is counted from the read, which may
// come late) and that nothing more is awaited once the frame is complete.
struct HoldCase {
    const char* name;
    QByteArray answer;
    std::vector<int> limits;  // expected restDueIn calls, 8-byte reads at 9600 baud
};
class ReadHold : public SerialExchange, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ReadHold, EndsWithTheFrame) {
    const auto& c = GetParam();
    rig.port.onWrite = [&](const QByteArray&) { rig.wire.sendPaced(c.answer, 9600, 8, 2); };
    exchange("DRS??");
    EXPECT_FALSE(ch().ComTimeout);
    EXPECT_EQ(rig.port.restDue, c.limits);
}

std::vector<int> waveformLimits() {
    // After each 8-byte read of a 290-byte frame, (left - 1) byte times of 10000/9600 ms.
    std::vector<int> limits;
    for (int read = 8; read < 290; read += 8) limits.push_back((290 - read - 1) * 10000 / 9600);
    limits.push_back(0);
    return limits;
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadHold,
                         ::testing::Values(HoldCase{"Waveform", framed("drs" + QByteArray(285, 'A')), waveformLimits()},
                                           HoldCase{"Memory", framed("mem" + QByteArray(285, 'A')), waveformLimits()},
                                           // No length known: the port keeps its own hold until the ETX.
                                           HoldCase{"LoggerBlock", framed("lgd:" + QByteArray(100, '1')), {0}},
                                           HoldCase{"Short", framed("vda:05"), {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialExchange, ReadHoldEndsBeforeTheAnswerTimerCould) {
    // The timer measures the silence since the last read: a hold as long as the rest
    // of the frame would outlast it.
    rig.ctx.link.ComWait = 200;
    rig.port.onWrite = [&](const QByteArray&) { rig.wire.sendPaced(framed("drs" + QByteArray(285, 'A')), 9600, 8, 2); };
    exchange("DRS??");
    EXPECT_FALSE(ch().ComTimeout);
    ASSERT_FALSE(rig.port.restDue.empty());
    EXPECT_EQ(*std::max_element(rig.port.restDue.begin(), rig.port.restDue.end()), 100);
}

TEST_F(SerialExchange, AnswerThatStopsHalfWayTimesOutAfterTheSilence) {
    rig.ctx.link.ComWait = 3200;
    rig.port.onWrite = [&](const QByteArray&) {
        rig.wire.sendPaced(stx() + "lgd:" + QByteArray(200, '1'), 1200, 8, 20);  // no ETX
    };
    exchange("DPC03");
    EXPECT_TRUE(ch().ComTimeout);
    const long long lastByte = 20 + static_cast<long long>(205 * 10000.0 / 1200);
    EXPECT_EQ(rig.wire.now(), lastByte + 3200);
}

TEST_F(SerialExchange, EndlessFrameStartsStillTimeOut) {
    rig.port.onWrite = [&](const QByteArray&) {
        for (int i = 0; i < 40; ++i) rig.wire.sendAfter(100 * (i + 1), stx() + QByteArray(100, 'j'));
    };
    exchange("DRS??");
    EXPECT_TRUE(ch().ComTimeout);
    EXPECT_EQ(rig.wire.expiries, 1);
    EXPECT_LT(rig.wire.now(), 4000);
}

TEST_F(SerialExchange, ExchangeStartedFromInsideRoutingHearsItsAnswer) {
    // A handler that sends while the receive handler still runs (as the poll timer
    // can, while a late answer is routed). The port raises no nested readyRead.
    rig.replies["STS??"] = {framed("sts:00")};
    bool nested = false;
    rig.ctx.router->onToken = [&](const QString& t) {
        rig.tokens.push_back(t);
        if (!nested) {
            nested = true;
            rig.ctx.serial->trans_rs2("STS??");
        }
    };
    rig.replies["DRM??"] = {framed("drm:1.234 V   ")};
    exchange("DRM??");
    EXPECT_EQ(rig.tokens, (std::vector<QString>{tok("drm:1.234 V   "), tok("sts:00")}));
    EXPECT_FALSE(ch().ComTimeout);
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
}

TEST_F(SerialExchange, TimerTickEndsTheWait) {
    form().tmrCom.setInterval(800);
    form().tmrCom.setEnabled(true);
    rig.ctx.serial->tmrCom_Timer();
    EXPECT_TRUE(ch().ComTimeout);
    EXPECT_FALSE(form().tmrCom.enabled());
}

}  // namespace
}  // namespace rovozo::test

namespace rovozo::test {
namespace {

// Front-panel clicks while a serial exchange waits for its answer: each command is
// parked in the one slot (a later click replaces it) and follows the exchange; the
// time base's auto box sends at once, in an exchange of its own.
struct PanelClick {
    long long atMs;
    std::function<void(MainForm&)> click;
};

struct PanelCase {
    const char* name;
    std::vector<PanelClick> clicks;
    std::vector<std::pair<long long, QByteArray>> written;  // when, what
    int beeps;
};

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class FrontPanelDuringExchange : public ::testing::TestWithParam<PanelCase> {};

TEST_P(FrontPanelDuringExchange, ClicksAreParkedAndTheLastOneFollows) {
    const PanelCase& c = GetParam();
    SerialRig rig;
    rig.ctx.serial->com_open();
    std::vector<std::pair<long long, QByteArray>> written;
    rig.port.onWrite = [&, answer = rig.port.onWrite](const QByteArray& frame) {
        written.emplace_back(rig.wire.now(), commandOf(frame));
        answer(frame);
    };
    for (const char* cmd : {"VDAup;VDA??", "VDBdn;VDB??", "HDVup;HDV??", "HDVat;HDV??"})
        rig.replies[cmd] = {framed("\x06")};
    rig.replies["DRS??"] = {framed("\x06")};
    rig.replyDelayMs = 20;
    for (const PanelClick& k : c.clicks) rig.wire.actAfter(k.atMs, [&rig, &k] { k.click(rig.ctx.form); });

    rig.ctx.serial->trans_rs2("DRS??");
    rig.wire.drain();

    EXPECT_EQ(written, c.written);
    EXPECT_EQ(rig.fs.beeper.count, c.beeps) << "a parked click still beeps at once";
    EXPECT_FALSE(rig.ctx.ch.CmdQueued);
    EXPECT_FALSE(rig.ctx.ch.TxBusy);
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
}

const auto VoltsUpA = [](MainForm& f) { f.cmdVu[0].userClick(); };
const auto VoltsDownB = [](MainForm& f) { f.cmdVd[1].userClick(); };
const auto TimeUp = [](MainForm& f) { f.cmdTud[0].userClick(); };
const auto TimeAuto = [](MainForm& f) { f.chkHat.userClick(); };

INSTANTIATE_TEST_SUITE_P(
    Clicks, FrontPanelDuringExchange,
    ::testing::Values(PanelCase{"OneClickFollowsTheAnswer", {{5, VoltsUpA}}, {{0, "DRS??"}, {20, "VDAup;VDA??"}}, 1},
                      PanelCase{"TheLastOfThreeClicksWins",
                                {{2, VoltsUpA}, {4, VoltsDownB}, {6, TimeUp}},
                                {{0, "DRS??"}, {20, "HDVup;HDV??"}},
                                3},
                      PanelCase{"TimeBaseAutoGoesOutAtOnce", {{5, TimeAuto}}, {{0, "DRS??"}, {5, "HDVat;HDV??"}}, 0},
                      PanelCase{"TimeBaseAutoDoesNotWaitForAParkedClick",
                                {{2, VoltsUpA}, {5, TimeAuto}},
                                {{0, "DRS??"}, {5, "HDVat;HDV??"}, {20, "VDAup;VDA??"}},
                                1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::test
