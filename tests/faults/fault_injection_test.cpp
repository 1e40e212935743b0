// Every kind of exchange against the virtual instrument, over a real pty and over
// the in-process HID device, with every fault the instrument can play. One driver
// runs each (transport x exchange x fault) case: it brings the program to the
// exchange, spoils the answer the exchange depends on, checks what the user sees and
// that nothing already received is lost, recovers as the user would (cable back in,
// "L I N K"), and checks that the next exchange of the same kind works again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtTest/QTest>

#include <optional>
#include <tuple>
#include <ostream>
#include <sstream>
#include <vector>

#include "fault_rig.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "logger/logger_control.h"
#include "logger/sampling.h"

namespace rovozo::test {
namespace {

using sim::Fault;

enum class Exchange { Query, Setting, Waveform, Recall, Trend };

const char* exchangeName(Exchange e) {
    switch (e) {
    case Exchange::Query: return "Query";
    case Exchange::Setting: return "Setting";
    case Exchange::Waveform: return "Waveform";
    case Exchange::Recall: return "Recall";
    case Exchange::Trend: return "Trend";
    }
    return "?";
}

// What the user is told.
enum class Told {
    Nothing,    // no message, the window stays linked
    Serial,     // "Device Unavailable or Communication Error", window unlinked
    Usb,        // "Device not detected...", panel 3 "Disconnected"
    UsbOnNext,  // the answer fitted one report before the device went: the exchange
                // works and the next one reports the lost device
};

// What becomes of the exchange's own effect.
enum class Effect {
    Shown,     // the answer is applied exactly once
    NotShown,  // nothing of the answer is applied
    Any,       // a spoiled answer may be partly applied; only safety is checked
};

struct Case {
    Transport transport;
    Exchange exchange;
    Fault fault;
    Told told;
    Effect effect;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << transportName(c.transport) << '_' << exchangeName(c.exchange) << '_'
              << sim::faultName(c.fault).toStdString();
}

const QString SerialText = "Device Unavailable or Communication Error";
const QString UsbText = "Device not detected...Please check USB cable & connector.";

// Drives one exchange kind on a rig: prepare() brings the window to it, act() runs
// it with `fault` spoiling the answer it depends on (none: a clean run), and
// expectShown()/expectAbsent()/expectKept() read its effect from the window.
class ExchangeDriver {
public:
    ExchangeDriver(FaultRig& rig, Exchange kind) : rig_(rig), f_(rig.ctx->form), kind_(kind) {
        // Count what the channel routes, and spoil the answer of the right command of
        // a multi-exchange action: the second recall block, the trend point request.
        FrameRouter& channel = *rig_.ctx->router;
        auto token = channel.onToken;
        channel.onToken = [this, token](const QString& t) {
            ++routed;
            token(t);
            if (armed_ && kind_ == Exchange::Trend && rig_.ctx->log.DrtReady) fire();
        };
        auto logger = channel.onLoggerFrame;
        channel.onLoggerFrame = [this, logger] {
            ++routed;
            logger();
            if (armed_ && kind_ == Exchange::Recall && rig_.ctx->log.LogRow > FirstBlockRows) fire();
        };
        auto waveform = channel.onWaveformFrame;
        channel.onWaveformFrame = [this, waveform] {
            ++routed;
            waveform();
        };
    }

    static constexpr int FirstBlockRows = 24;

    void prepare() {
        WindowProgram& ctx = *rig_.ctx;
        switch (kind_) {
        case Exchange::Query:
            // Meter tab first; the query is the switch back to the scope tab, after
            // the channel A scale changed on the instrument behind the window's back.
            ctx.channel->sendCmd("DFN10;DFN??");
            rig_.instrument->scope().ch[0].sensitivity = (rig_.instrument->scope().ch[0].sensitivity + 3) % 13;
            break;
        case Exchange::Setting:
            ctx.channel->sendCmd("DFN00;DFN??");
            rig_.instrument->scope().ch[0].sensitivity = 4;
            ctx.channel->sendCmd("VDA??");
            break;
        case Exchange::Waveform:
            ctx.channel->sendCmd("DFN00;DFN??");
            if (f_.cmdStart.caption() == "Start") ctx.sampling->startSampling();
            break;
        case Exchange::Recall: ctx.channel->sendCmd("DFN10;DFN??"); break;
        case Exchange::Trend:
            if (!trendRunning_) {
                ctx.channel->sendCmd("DFN50;DFN??");
                f_.chkLog1.userClick();  // logging on, sampling on
                trendRunning_ = true;
            }
            // Also after a re-link the window knows that the instrument still logs.
            ASSERT_EQ(f_.chkLog1.caption(), "Stop");
            if (f_.cmdStart.caption() == "Start") ctx.sampling->startSampling();
            break;
        }
        before_ = snapshot();
    }

    void act(std::optional<Fault> fault) {
        fault_ = fault;
        armed_ = fault.has_value();
        if (armed_ && kind_ != Exchange::Recall && kind_ != Exchange::Trend) fire();
        switch (kind_) {
        case Exchange::Query: f_.SSTab1.userSelect(0); break;
        case Exchange::Setting: f_.cmdVu[0].userClick(); break;
        case Exchange::Waveform: f_.tmrInt.tick(); break;
        case Exchange::Recall: f_.chkLog0.userClick(); break;
        case Exchange::Trend: f_.tmrInt.tick(); break;
        }
        spoiled = !armed_ && fault.has_value();
        armed_ = false;
    }

    // The exchange's answer has been applied, once. A trend point lost to a fault
    // leaves a gap: the instrument has moved on, so after a recovery the next point
    // may carry a later index.
    void expectShown(bool exactlyNext = true) const {
        const WindowProgram& ctx = *rig_.ctx;
        switch (kind_) {
        case Exchange::Query:
        case Exchange::Setting:
            EXPECT_EQ(f_.lblVd[0].caption(), ctx.rep.VdivText.at(rig_.instrument->scope().ch[0].sensitivity));
            EXPECT_NE(f_.lblVd[0].caption(), before_.scale);
            break;
        case Exchange::Waveform:
            EXPECT_NE(f_.picScope.revision(), before_.drawn);
            EXPECT_FALSE(f_.picScope.lines().empty());
            break;
        case Exchange::Recall:
            EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), LoggerControl::RecallEnd::EndOfData);
            EXPECT_TRUE(ctx.log.LogEnd);
            EXPECT_EQ(ctx.log.LogRow, 102);  // 100 readings and the end row, none twice
            EXPECT_EQ(f_.grdLog.textMatrix(100, 0), "00100");
            EXPECT_EQ(f_.grdLog.textMatrix(101, 1), "--EOD---");
            break;
        case Exchange::Trend:
            if (exactlyNext)
                EXPECT_EQ(ctx.rep.TrendIdx, before_.trendIdx + 1);
            else
                EXPECT_GT(ctx.rep.TrendIdx, before_.trendIdx);
            ASSERT_GE(ctx.rep.TrendIdx, 0);
            EXPECT_FALSE(ctx.log.TrendBuf.at(static_cast<size_t>(ctx.rep.TrendIdx)).isEmpty());
            break;
        }
    }

    // Nothing of the answer has been applied.
    void expectAbsent() const {
        const WindowProgram& ctx = *rig_.ctx;
        switch (kind_) {
        case Exchange::Query:
        case Exchange::Setting: EXPECT_EQ(f_.lblVd[0].caption(), before_.scale); break;
        case Exchange::Waveform: EXPECT_EQ(f_.picScope.revision(), before_.drawn); break;
        case Exchange::Recall:
            EXPECT_FALSE(ctx.log.LogEnd);
            EXPECT_EQ(ctx.log.LogRow, FirstBlockRows + 1);
            break;
        case Exchange::Trend: EXPECT_EQ(ctx.rep.TrendIdx, before_.trendIdx); break;
        }
    }

    // What had been received before the fault is still there.
    void expectKept() const {
        if (kind_ == Exchange::Recall && spoiled) {
            for (int row = 1; row <= FirstBlockRows; ++row)
                EXPECT_EQ(f_.grdLog.textMatrix(row, 0), QString("%1").arg(row, 5, 10, QChar('0'))) << "row " << row;
        }
        if (kind_ == Exchange::Trend) {
            for (size_t i = 0; i < before_.points.size(); ++i)
                EXPECT_EQ(rig_.ctx->log.TrendBuf.at(i), before_.points[i]) << "point " << i;
        }
    }

    // Points received before the faulted one (the trend case starts with some).
    void collectTrendPoints(int n) {
        for (int i = 0; i < n; ++i) f_.tmrInt.tick();
        ASSERT_EQ(rig_.ctx->rep.TrendIdx, n - 1);
    }

    int routed = 0;
    bool spoiled = false;  // the fault was actually injected

private:
    struct Snapshot {
        QString scale;
        std::uint64_t drawn = 0;
        int trendIdx = -1;
        std::vector<QString> points;
    };
    Snapshot snapshot() const {
        const WindowProgram& ctx = *rig_.ctx;
        Snapshot s{f_.lblVd[0].caption(), f_.picScope.revision(), ctx.rep.TrendIdx, {}};
        for (int i = 0; i <= ctx.rep.TrendIdx && i < static_cast<int>(ctx.log.TrendBuf.size()); ++i)
            s.points.push_back(ctx.log.TrendBuf.at(static_cast<size_t>(i)));
        return s;
    }
    void fire() {
        rig_.instrument->injectFault(*fault_, 1);
        armed_ = false;
    }

    FaultRig& rig_;
    MainForm& f_;
    Exchange kind_;
    std::optional<Fault> fault_;
    bool armed_ = false;
    bool trendRunning_ = false;
    Snapshot before_;
};

// How a recall whose second block is spoiled ends: a lost link and a refusal stop
// it with the rows so far; a block that brings no row stops it too; a block that
// only lost some bytes still leads on to the end record.
LoggerControl::RecallEnd recallEnd(const Case& c) {
    using End = LoggerControl::RecallEnd;
    if (c.told != Told::Nothing) return End::LinkLost;
    switch (c.fault) {
    case Fault::Enq: return End::Refused;
    default: return End::EndOfData;
    }
}

// What the user is shown after the exchange, and the window's link state.
void expectTold(FaultRig& rig, Told told) {
    WindowProgram& ctx = *rig.ctx;
    MainForm& f = ctx.form;
    FakeDialogs& dialogs = rig.fakes.dialogs;
    switch (told) {
    case Told::Nothing:
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_TRUE(rig.linked());
        EXPECT_TRUE(f.SSTab1.enabled());
        EXPECT_EQ(f.StatusBar1.panel(3), "Connected");
        break;
    case Told::Serial:
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, SerialText);
        EXPECT_EQ(dialogs.shown[0].title, "Communication Error");
        EXPECT_FALSE(rig.linked());
        EXPECT_FALSE(f.SSTab1.enabled());
        EXPECT_FALSE(f.panScon.enabled());
        EXPECT_FALSE(f.tmrInt.enabled());
        EXPECT_EQ(f.cmdStart.caption(), "Start");
        EXPECT_EQ(f.StatusBar1.panel(3), "Disconnected");
        EXPECT_FALSE(ctx.ch.TxBusy);
        break;
    case Told::Usb:
    case Told::UsbOnNext:
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, UsbText);
        EXPECT_EQ(dialogs.shown[0].title, "Connection Error");
        EXPECT_FALSE(ctx.ch.UsbOpen);
        EXPECT_FALSE(rig.linked());
        EXPECT_FALSE(f.tmrInt.enabled());
        EXPECT_EQ(f.StatusBar1.panel(3), "Disconnected");
        break;
    }
}

// Recovery as the user does it (the cable back in when it was out, "L I N K"), then
// the same exchange again, clean.
void recoverAndRepeat(FaultRig& rig, ExchangeDriver& drive, bool cableWasOut) {
    FakeDialogs& dialogs = rig.fakes.dialogs;
    if (cableWasOut) rig.replug();
    const size_t told = dialogs.shown.size();
    rig.link();
    ASSERT_TRUE(rig.linked());
    drive.expectKept();
    drive.prepare();
    drive.act(std::nullopt);
    drive.expectShown(/*exactlyNext=*/false);
    EXPECT_EQ(dialogs.shown.size(), told);
    EXPECT_EQ(rig.ctx->form.StatusBar1.panel(3), "Connected");
}

class FaultInjection : public ::testing::TestWithParam<Case> {};

TEST_P(FaultInjection, UserIsToldNothingIsLostAndTheNextExchangeWorks) {
    const Case c = GetParam();
    FaultRig rig(c.transport);
    ASSERT_TRUE(rig.ready()) << "no pty";
    WindowProgram& ctx = *rig.ctx;
    FakeDialogs& dialogs = rig.fakes.dialogs;

    rig.link();
    ASSERT_TRUE(rig.linked());
    ExchangeDriver drive(rig, c.exchange);
    drive.prepare();
    if (c.exchange == Exchange::Trend) {
        drive.collectTrendPoints(3);
        drive.prepare();
    }
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text.toStdString();

    // The faulted exchange.
    drive.act(c.fault);
    ASSERT_TRUE(drive.spoiled);
    if (c.told == Told::UsbOnNext) {
        EXPECT_TRUE(dialogs.shown.empty());
        ctx.channel->sendCmd("DFN??");
    }
    if (c.exchange == Exchange::Recall && recallEnd(c) != LoggerControl::RecallEnd::EndOfData) {
        // A recall cut short says how far it came, after what the link reported.
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().title, "Recall");
        EXPECT_TRUE(
            dialogs.shown.back().text.contains(QString("%1 records arrived").arg(ExchangeDriver::FirstBlockRows)))
            << dialogs.shown.back().text.toStdString();
        dialogs.shown.pop_back();
    }
    expectTold(rig, c.told);
    if (c.fault != Fault::Late || c.transport == Transport::Hid) {
        if (c.effect == Effect::Shown) drive.expectShown();
        if (c.effect == Effect::NotShown) drive.expectAbsent();
    } else {
        drive.expectAbsent();
        // The late answer still comes; it is routed while nobody waits, before the
        // next exchange, so it cannot pass for that exchange's answer.
        const int routed = drive.routed;
        EXPECT_TRUE(QTest::qWaitFor([&] { return drive.routed > routed; }, 5000));
    }
    drive.expectKept();
    if (c.exchange == Exchange::Recall) {
        EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), recallEnd(c));
    }

    recoverAndRepeat(rig, drive, c.fault == Fault::Unplug);
}

// The cable pulled between two exchanges: nothing is waiting, so the next exchange
// meets the dead link and reports it.
class CablePulledWhileIdle : public ::testing::TestWithParam<std::tuple<Transport, Exchange>> {};

TEST_P(CablePulledWhileIdle, NextExchangeReportsItAndWorksAfterTheReplug) {
    const auto [transport, exchange] = GetParam();
    FaultRig rig(transport);
    ASSERT_TRUE(rig.ready()) << "no pty";
    rig.link();
    ASSERT_TRUE(rig.linked());
    ExchangeDriver drive(rig, exchange);
    drive.prepare();
    if (exchange == Exchange::Trend) {
        drive.collectTrendPoints(3);
        drive.prepare();
    }
    if (transport == Transport::Pty) {
        rig.server->hangup();
        QCoreApplication::processEvents();  // the port hears the line drop now
    } else {
        rig.bus->unplug();
    }
    drive.act(std::nullopt);
    expectTold(rig, transport == Transport::Pty ? Told::Serial : Told::Usb);
    drive.expectKept();
    if (exchange != Exchange::Recall) drive.expectAbsent();
    recoverAndRepeat(rig, drive, /*cableWasOut=*/true);
}

INSTANTIATE_TEST_SUITE_P(AllExchanges, CablePulledWhileIdle,
                         ::testing::Combine(::testing::Values(Transport::Pty, Transport::Hid),
                                            ::testing::Values(Exchange::Query, Exchange::Setting, Exchange::Waveform,
                                                              Exchange::Recall, Exchange::Trend)),
                         [](const auto& info) {
                             return std::string(transportName(std::get<0>(info.param))) + "_" +
                                    exchangeName(std::get<1>(info.param));
                         });

// The expected outcome of every combination; rows where a transport differs say why.
std::vector<Case> cases() {
    std::vector<Case> out;
    const std::vector<Exchange> kinds{Exchange::Query, Exchange::Setting, Exchange::Waveform, Exchange::Recall,
                                      Exchange::Trend};
    for (Exchange e : kinds) {
        // A single input report carries the whole answer of a query, a setting's
        // read-back and a trend point; waveforms and logger blocks need more.
        const bool oneReport = e == Exchange::Query || e == Exchange::Setting || e == Exchange::Trend;
        const Effect dropped = e == Exchange::Waveform ? Effect::NotShown : Effect::Any;
        const std::vector<Case> rows{
            {Transport::Pty, e, Fault::NoAnswer, Told::Serial, Effect::NotShown},
            {Transport::Pty, e, Fault::Enq, Told::Nothing, Effect::NotShown},
            {Transport::Pty, e, Fault::GarbageBeforeStx, Told::Nothing, Effect::Shown},
            // Without a checksum a short token frame or logger block shows what
            // survived; a short waveform record is not drawn.
            {Transport::Pty, e, Fault::DropBytes, Told::Nothing, dropped},
            {Transport::Pty, e, Fault::Late, Told::Serial, Effect::NotShown},
            {Transport::Pty, e, Fault::Twice, Told::Nothing, Effect::Shown},
            // Over 601 bytes: the frame is discarded and the exchange fails at once.
            {Transport::Pty, e, Fault::Overlong, Told::Serial, Effect::NotShown},
            {Transport::Pty, e, Fault::Unplug, Told::Serial, Effect::NotShown},

            {Transport::Hid, e, Fault::NoAnswer, Told::Usb, Effect::NotShown},
            {Transport::Hid, e, Fault::Enq, Told::Nothing, Effect::NotShown},
            {Transport::Hid, e, Fault::GarbageBeforeStx, Told::Nothing, Effect::Shown},
            {Transport::Hid, e, Fault::DropBytes, Told::Nothing, dropped},
            // Later than the 6000 ms read limit.
            {Transport::Hid, e, Fault::Late, Told::Usb, Effect::NotShown},
            {Transport::Hid, e, Fault::Twice, Told::Nothing, Effect::Shown},
            // As on serial: the answer is dropped (without asking for the rest) and
            // the exchange fails as a time-out does. A recall stops with the rows it has.
            {Transport::Hid, e, Fault::Overlong, Told::Usb, Effect::NotShown},
            oneReport ? Case{Transport::Hid, e, Fault::Unplug, Told::UsbOnNext, Effect::Shown}
                      : Case{Transport::Hid, e, Fault::Unplug, Told::Usb, Effect::NotShown},
        };
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(AllExchanges, FaultInjection, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::ostringstream os;
                             os << info.param;
                             return os.str();
                         });

}  // namespace
}  // namespace rovozo::test
