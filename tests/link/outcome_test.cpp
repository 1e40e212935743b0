// The link on its own, as the command line builds it: channel state, router,
// transports and channel, no form. Each exchange says how it ended, and the
// transports report what the user would see only through LinkEvents.
#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>
#include <vector>

#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/link_events.h"
#include "link/link_state.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "support/fake_hid.h"
#include "support/fake_serial.h"
#include "support/fakes.h"

namespace rovozo::test {
namespace {

const char* name(Outcome o) {
    switch (o) {
    case Outcome::Answered: return "Answered";
    case Outcome::Accepted: return "Accepted";
    case Outcome::Refused: return "Refused";
    case Outcome::TimedOut: return "TimedOut";
    case Outcome::LinkLost: return "LinkLost";
    case Outcome::Queued: return "Queued";
    }
    return "?";
}

// Every event as one word: "tx+" a lamp on, "rx-" off, "!" repainted at once.
class RecordingEvents : public LinkEvents {
public:
    void lamp(Lamp which, bool on, bool repaintNow) override {
        events.push_back(QString(which == Lamp::Transmit ? "tx" : "rx") + (on ? "+" : "-") + (repaintNow ? "!" : ""));
    }
    void searchStarted() override { events.push_back("searchStarted"); }
    void searchEnded() override { events.push_back("searchEnded"); }
    void portFound(const QString& device) override { events.push_back("portFound " + device); }
    void serialFailed() override { events.push_back("serialFailed"); }
    void usbConnected() override { events.push_back("usbConnected"); }
    void usbDisconnected(bool timedOut) override {
        events.push_back(timedOut ? "usbDisconnected timedOut" : "usbDisconnected");
    }
    void usbLost() override { events.push_back("usbLost"); }
    std::vector<QString> events;
};

// What the router handed on, by kind.
struct Routed {
    std::vector<QString> tokens;
    int waveforms = 0;
};

void observe(FrameRouter& router, Routed& routed) {
    router.onToken = [&routed](const QString& t) { routed.tokens.push_back(t); };
    router.onWaveformFrame = [&routed] { ++routed.waveforms; };
}

// --- Serial --------------------------------------------------------------------------

struct SerialLinkOnly {
    SerialLinkOnly() {
        link.ComPort = "1";
        link.BaudRate = "9600";
        link.PortDevices[1] = "/dev/ttyFAKE";
        observe(router, routed);
    }
    FakeServices fs;
    FakeSerialPort port;
    Timer answerTimer;
    ChannelState ch;
    LinkSettings link;
    RecordingEvents events;
    Routed routed;
    FrameRouter router{ch};
    SerialLink serial{ch, link, &port, nullptr, fs.wait, answerTimer, router, events};
    CommandChannel channel{ch, link, &serial, nullptr, &fs.beeper};
    VirtualWire wire{port, fs.wait, answerTimer};
};

struct SerialCase {
    const char* name;
    // Sets up the far end (and the port) for one "VDA??" exchange.
    std::function<void(SerialLinkOnly&)> farEnd;
    Outcome outcome;
    std::vector<QString> events;
    bool portSearch = false;
};

class SerialOutcome : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialOutcome, SaysHowTheExchangeEndedAndReportsOnlyThroughEvents) {
    const SerialCase& c = GetParam();
    SerialLinkOnly rig;
    ASSERT_TRUE(rig.serial.com_open());
    rig.ch.PortSearch = c.portSearch;
    c.farEnd(rig);
    EXPECT_STREQ(name(rig.channel.sendCmd("VDA??")), name(c.outcome));
    EXPECT_EQ(rig.events.events, c.events);
    // The flags the window's logic reads agree with the outcome.
    EXPECT_EQ(rig.ch.ComTimeout, failed(c.outcome));
    EXPECT_EQ(rig.ch.EnqRcv, c.outcome == Outcome::Refused);
    EXPECT_FALSE(rig.ch.TxBusy);
}

void answerWith(SerialLinkOnly& rig, QByteArray frame) {
    rig.port.onWrite = [&rig, frame](const QByteArray&) { rig.wire.sendAfter(5, frame); };
}

const std::vector<QString> Answered = {"tx+", "tx-", "rx+", "rx-"};

INSTANTIATE_TEST_SUITE_P(
    Ends, SerialOutcome,
    ::testing::Values(
        SerialCase{"DataFrame", [](SerialLinkOnly& r) { answerWith(r, framed("vda:05")); }, Outcome::Answered,
                   Answered},
        SerialCase{"Ack", [](SerialLinkOnly& r) { answerWith(r, framed("\x06")); }, Outcome::Accepted, Answered},
        SerialCase{"Enq", [](SerialLinkOnly& r) { answerWith(r, framed("\x05")); }, Outcome::Refused, Answered},
        // A longer frame whose first byte is ENQ is a refusal too (the router raises EnqRcv).
        SerialCase{"EnqFrame", [](SerialLinkOnly& r) { answerWith(r, framed("\x05xy")); }, Outcome::Refused, Answered},
        SerialCase{"Silence", [](SerialLinkOnly&) {}, Outcome::TimedOut, {"tx+", "serialFailed"}},
        SerialCase{"SilenceDuringSearch", [](SerialLinkOnly&) {}, Outcome::TimedOut, {"tx+"}, true},
        SerialCase{"HalfAnAnswer",
                   [](SerialLinkOnly& r) { answerWith(r, stx() + "vda:0"); },
                   Outcome::TimedOut,
                   {"tx+", "tx-", "rx+", "serialFailed"}},
        SerialCase{"Overlong",
                   [](SerialLinkOnly& r) { answerWith(r, stx() + QByteArray(ChannelState::RxBufSize + 10, 'x')); },
                   Outcome::TimedOut,
                   {"tx+", "tx-", "rx+", "rx-", "serialFailed"}},
        SerialCase{"HangUpWhileWaiting",
                   [](SerialLinkOnly& r) {
                       r.port.onWrite = [&r](const QByteArray&) { r.wire.actAfter(3, [&r] { r.port.hangUp(); }); };
                   },
                   Outcome::LinkLost,
                   {"tx+", "rx-", "serialFailed"}},
        // A refused write ends at once and silently; TX stays lit.
        SerialCase{"WriteRefused", [](SerialLinkOnly& r) { r.port.refuseWrites = true; }, Outcome::LinkLost, {"tx+"}},
        // The port went while idle: the next exchange cannot write and reports it.
        SerialCase{
            "LostWhileIdle", [](SerialLinkOnly& r) { r.port.hangUp(); }, Outcome::LinkLost, {"tx+", "serialFailed"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialOutcomeQueue, TheQueuedCommandFollowsAndItsOutcomeIsReturned) {
    SerialLinkOnly rig;
    ASSERT_TRUE(rig.serial.com_open());
    rig.port.onWrite = [&rig](const QByteArray& frame) {
        if (commandOf(frame) == "VDA??") {
            rig.wire.sendAfter(5, framed("vda:05"));
            // A click while the answer is on its way: parked, beeped.
            rig.wire.actAfter(2, [&rig] { EXPECT_EQ(rig.channel.transKcmd("TRGat"), Outcome::Queued); });
        } else {
            rig.wire.sendAfter(5, framed("\x05"));
        }
    };
    EXPECT_EQ(rig.channel.sendCmd("VDA??"), Outcome::Refused);
    EXPECT_EQ(rig.port.commands(), (std::vector<QByteArray>{"VDA??", "TRGat"}));
    EXPECT_EQ(rig.fs.beeper.count, 1);
    EXPECT_EQ(rig.routed.tokens, std::vector<QString>{QString("vda:05") + QChar(3)});
}

TEST(SerialOutcomeOpen, AClosedPortIsALostLink) {
    SerialLinkOnly rig;
    rig.port.accept = [](const QString&, int) { return false; };
    EXPECT_FALSE(rig.serial.com_open());
    EXPECT_EQ(rig.channel.sendCmd("VDA??"), Outcome::LinkLost);
    EXPECT_TRUE(rig.port.writes.empty());
}

// --- USB ---------------------------------------------------------------------------

struct UsbLinkOnly {
    UsbLinkOnly() {
        link.ComPort = "0";
        link.ProductId = static_cast<std::int16_t>(0xE001);
        observe(router, routed);
    }
    std::shared_ptr<FakeHidDeviceState> instrument(ReportInstrument::Answer answer) {
        auto d = bus.add(UsbLink::VendorId, 0xE001);
        player = std::make_unique<ReportInstrument>(std::move(answer));
        player->attach(*d);
        return d;
    }
    FakeHidBus bus;
    ChannelState ch;
    LinkSettings link;
    RecordingEvents events;
    Routed routed;
    FrameRouter router{ch};
    UsbLink usb{ch, link, &bus, router, events};
    CommandChannel channel{ch, link, nullptr, &usb, nullptr};
    std::unique_ptr<ReportInstrument> player;
};

struct UsbCase {
    const char* name;
    std::function<void(UsbLinkOnly&)> setUp;
    Outcome outcome;
    std::vector<QString> events;
};

class UsbOutcome : public ::testing::TestWithParam<UsbCase> {};

TEST_P(UsbOutcome, SaysHowTheExchangeEndedAndReportsOnlyThroughEvents) {
    const UsbCase& c = GetParam();
    UsbLinkOnly rig;
    c.setUp(rig);
    EXPECT_STREQ(name(rig.channel.sendCmd("VDA??")), name(c.outcome));
    EXPECT_EQ(rig.events.events, c.events);
    EXPECT_EQ(rig.ch.UsbOpen, !failed(c.outcome));
    EXPECT_EQ(rig.bus.openHandles(), failed(c.outcome) ? 0 : 1);
}

auto answering(QByteArray frame) {
    return [frame](UsbLinkOnly& r) { r.instrument([frame](const QByteArray&) { return frame; }); };
}

const std::vector<QString> UsbAnswered = {"usbConnected", "tx+!", "tx-!", "rx+!", "rx-!"};

INSTANTIATE_TEST_SUITE_P(
    Ends, UsbOutcome,
    ::testing::Values(UsbCase{"DataFrame", answering(framed("vda:05")), Outcome::Answered, UsbAnswered},
                      UsbCase{"Ack", answering(framed("\x06")), Outcome::Accepted, UsbAnswered},
                      UsbCase{"Enq", answering(framed("\x05")), Outcome::Refused, UsbAnswered},
                      UsbCase{"NoDevice", [](UsbLinkOnly&) {}, Outcome::LinkLost, {"usbLost"}},
                      UsbCase{"WriteFails",
                              [](UsbLinkOnly& r) {
                                  r.instrument([](const QByteArray&) { return framed("x"); })->writeFails = true;
                              },
                              Outcome::LinkLost,
                              {"usbConnected", "tx+!", "usbLost"}},
                      UsbCase{"NoAnswer",
                              answering(QByteArray()),
                              Outcome::TimedOut,
                              {"usbConnected", "tx+!", "tx-!", "rx+!", "usbDisconnected timedOut", "usbLost"}},
                      UsbCase{"ReadFails",
                              [](UsbLinkOnly& r) {
                                  auto d = r.instrument([](const QByteArray&) { return framed("vda:05"); });
                                  auto* state = d.get();
                                  // The device breaks once the command has gone out.
                                  auto send = d->onWrite;
                                  d->onWrite = [send, state](FakeHidDeviceState& s, const Report& rep) {
                                      send(s, rep);
                                      state->readFails = true;
                                  };
                              },
                              Outcome::LinkLost,
                              {"usbConnected", "tx+!", "tx-!", "rx+!", "usbDisconnected", "usbLost"}},
                      UsbCase{"Overlong",
                              answering(stx() + QByteArray(ChannelState::RxBufSize + 64, 'x') + etx()),
                              Outcome::TimedOut,
                              {"usbConnected", "tx+!", "tx-!", "rx+!", "usbDisconnected timedOut", "usbLost"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsbOutcomeRouting, TheAnswerIsRoutedBeforeTheExchangeReturns) {
    UsbLinkOnly rig;
    rig.instrument([](const QByteArray&) { return framed("drs" + QByteArray(300, 'A')); });
    EXPECT_EQ(rig.channel.sendCmd("DRS??"), Outcome::Answered);
    EXPECT_EQ(rig.routed.waveforms, 1);
}

// --- The channel -------------------------------------------------------------------

TEST(ChannelWithoutTransport, ALinkWhoseTransportIsMissingIsLost) {
    ChannelState ch;
    LinkSettings link;
    FakeBeeper beeper;
    CommandChannel channel{ch, link, nullptr, nullptr, &beeper};
    for (const char* port : {"0", "1"}) {
        link.ComPort = port;
        EXPECT_EQ(channel.sendCmd("VDA??"), Outcome::LinkLost) << port;
        EXPECT_EQ(channel.transKcmd("VDA??"), Outcome::LinkLost) << port;
    }
    EXPECT_EQ(beeper.count, 2);
}

}  // namespace
}  // namespace rovozo::test
