// The USB half of an exchange: device selection, report packing, answer assembly,
// failures and the buffers' limits, against fake HID devices.
#include <gtest/gtest.h>

#include <QByteArray>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/frame_router.h"
#include "link/usb_link.h"
#include "support/fake_hid.h"
#include "support/fakes.h"

// Readable failure output for Qt strings.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::test {
namespace {

constexpr std::uint16_t Vendor = 0x10C4;

QByteArray framedText(const QByteArray& content) { return QByteArray(1, '\x02') + content + QByteArray(1, '\x03'); }

// A token answer of exactly `length` bytes, STX and ETX included.
QByteArray answerOfLength(int length) {
    QByteArray content = "zzz:";
    while (content.size() < length - 2) content.append(char('a' + content.size() % 26));
    content.truncate(length - 2);
    return framedText(content);
}

QByteArray dataBytes(const Report& r) {
    return QByteArray(reinterpret_cast<const char*>(r.data()) + 1, static_cast<qsizetype>(r.size()) - 1);
}

struct UsbRig {
    UsbRig() {
        ctx.link.ComPort = "0";
        ctx.link.ProductId = -8191;  // 0xE001
        ctx.router->onToken = [this](const QString& t) { tokens.push_back(t); };
        for (auto& lamp : ctx.form.Txled) {
            const int index = static_cast<int>(&lamp - ctx.form.Txled.data());
            lamp.onRefresh = [this, index, &lamp] { lamps.push_back({index, lamp.fillColor()}); };
        }
    }
    // The instrument on product 0xE001, answering every command with `answer`.
    std::shared_ptr<FakeHidDeviceState> instrument(ReportInstrument::Answer answer) {
        auto d = bus.add(Vendor, 0xE001);
        player = std::make_unique<ReportInstrument>(std::move(answer));
        player->attach(*d);
        return d;
    }
    std::vector<QString> messageTexts() const {
        std::vector<QString> r;
        for (const auto& m : fs.dialogs.shown) r.push_back(m.text + " / " + m.title);
        return r;
    }

    FakeServices fs;
    FakeHidBus bus;
    WindowProgram ctx{fs.services(nullptr, &bus)};
    std::unique_ptr<ReportInstrument> player;
    std::vector<QString> tokens;
    std::vector<std::pair<int, Color>> lamps;
};

// --- Which device is opened -------------------------------------------------------

struct DeviceCase {
    const char* name;
    struct Dev {
        std::uint16_t vendor, product;
        bool openFails = false;
        int inLen = 65, outLen = 65;
    };
    std::vector<Dev> devices;
    std::int16_t productId;
    int expected;  // index of the device left open, -1 for none
};

class OpenHidTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(OpenHidTest, OpensOnlyTheFirstUsableMatch) {
    const DeviceCase& c = GetParam();
    UsbRig rig;
    for (const auto& d : c.devices) {
        auto s = rig.bus.add(d.vendor, d.product);
        s->openFails = d.openFails;
        s->inputLength = d.inLen;
        s->outputLength = d.outLen;
    }
    rig.ctx.link.ProductId = c.productId;
    const bool opened = rig.ctx.usb->OpenHid();
    EXPECT_EQ(opened, c.expected >= 0);
    EXPECT_EQ(rig.ctx.ch.UsbOpen, c.expected >= 0);
    for (size_t i = 0; i < rig.bus.devices.size(); ++i)
        EXPECT_EQ(rig.bus.devices[i]->openHandles, static_cast<int>(i) == c.expected ? 1 : 0) << "device " << i;
    rig.ctx.usb->CloseHid();
    EXPECT_EQ(rig.bus.openHandles(), 0);
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OpenHidTest,
    ::testing::Values(DeviceCase{"SecondOfTwoProducts", {{Vendor, 0xE002}, {Vendor, 0xE001}}, -8191, 1},
                      DeviceCase{"FirstInOrderWins", {{Vendor, 0xE003}, {Vendor, 0xE003}}, -8189, 0},
                      DeviceCase{"WrongVendorNotOpened", {{0x10C5, 0xE001}}, -8191, -1},
                      DeviceCase{"NoDevices", {}, -8191, -1},
                      DeviceCase{"FailedOpenGoesOnToNext", {{Vendor, 0xE004, true}, {Vendor, 0xE004}}, -8188, 1},
                      DeviceCase{
                          "ShortInputReportsRefused", {{Vendor, 0xE001, false, 64, 65}, {Vendor, 0xE001}}, -8191, 1},
                      DeviceCase{"ShortOutputReportsRefused", {{Vendor, 0xE001, false, 65, 33}}, -8191, -1},
                      DeviceCase{"LongerReportsAccepted", {{Vendor, 0xE001, false, 129, 70}}, -8191, 0},
                      DeviceCase{"ProductComparedAsSigned", {{Vendor, 0x7FFF}, {Vendor, 0x8001}}, -32767, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Packing commands into reports -------------------------------------------------

struct PackCase {
    int commandLength;
    int reports;
};

class PackingTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackingTest, FrameIsCutInto64ByteReports) {
    const PackCase c = GetParam();
    UsbRig rig;
    auto dev = rig.instrument([](const QByteArray&) { return framedText("\x06"); });
    QByteArray cmd;
    for (int i = 0; i < c.commandLength; ++i) cmd.append(char('A' + i % 26));
    rig.ctx.usb->exchange(QString::fromLatin1(cmd));

    ASSERT_EQ(static_cast<int>(dev->writes.size()), c.reports);  // single-report answer: no 0x04
    QByteArray sent;
    for (const Report& r : dev->writes) {
        ASSERT_EQ(r.size(), 65u);
        EXPECT_EQ(r[0], 0) << "report id";
        sent += dataBytes(r);
    }
    const QByteArray frame = framedText(cmd);
    EXPECT_EQ(sent.left(frame.size()), frame);
    // Nothing but zeros behind the ETX, not left-overs of an earlier report.
    EXPECT_EQ(sent.mid(frame.size()), QByteArray(sent.size() - frame.size(), '\0'));
    ASSERT_EQ(rig.player->commands.size(), 1u);
    EXPECT_EQ(rig.player->commands[0], cmd);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PackingTest,
                         ::testing::Values(PackCase{0, 1}, PackCase{5, 1}, PackCase{62, 1}, PackCase{63, 2},
                                           PackCase{64, 2}, PackCase{126, 2}, PackCase{127, 3}, PackCase{300, 5}));

TEST(UsbPacking, SixtyThreeCharactersLeaveOnlyTheEtxForTheSecondReport) {
    UsbRig rig;
    auto dev = rig.instrument([](const QByteArray&) { return framedText("\x06"); });
    rig.ctx.usb->exchange(QString(63, QChar('X')));
    ASSERT_EQ(dev->writes.size(), 2u);
    EXPECT_EQ(dev->writes[0][1], 0x02);
    EXPECT_EQ(dev->writes[0][64], 'X');
    EXPECT_EQ(dev->writes[1][1], 0x03);
}

TEST(UsbPacking, CharactersGoOutInTheInstrumentsCodePage) {
    UsbRig rig;
    auto dev = rig.instrument([](const QByteArray&) { return framedText("\x06"); });
    rig.ctx.usb->exchange(QString::fromUtf8("A\u00B5\u20AC"));  // µ is 0xB5, € 0x80 in 1252
    ASSERT_FALSE(dev->writes.empty());
    EXPECT_EQ(dev->writes[0][2], 'A');
    EXPECT_EQ(dev->writes[0][3], 0xB5);
    EXPECT_EQ(dev->writes[0][4], 0x80);
}

// --- Assembling answers ------------------------------------------------------------

struct AnswerCase {
    int length;    // answer frame bytes, STX and ETX included
    int requests;  // 0x04 requests expected
};

class AssemblyTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AssemblyTest, ReportsAreJoinedInRxBufAndRouted) {
    const AnswerCase c = GetParam();
    UsbRig rig;
    const QByteArray answer = answerOfLength(c.length);
    auto dev = rig.instrument([&](const QByteArray&) { return answer; });
    rig.ctx.usb->exchange("DRS??");

    EXPECT_EQ(rig.player->requests, c.requests);
    ASSERT_EQ(rig.ctx.ch.RxCnt, c.length);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rig.ctx.ch.RxBuf.data()), c.length), answer);
    EXPECT_FALSE(rig.ctx.ch.RxOverflow);
    EXPECT_TRUE(rig.ctx.ch.FrameDone);
    EXPECT_FALSE(rig.tokens.empty()) << "the frame was routed";
    // Requests are 0x04 followed by zeros, one output report each.
    ASSERT_EQ(dev->writes.size(), 1u + static_cast<size_t>(c.requests));
    for (size_t i = 1; i < dev->writes.size(); ++i) {
        EXPECT_EQ(dev->writes[i][1], 0x04);
        EXPECT_EQ(dataBytes(dev->writes[i]).mid(1), QByteArray(63, '\0'));
    }
    EXPECT_TRUE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Connected");
}

INSTANTIATE_TEST_SUITE_P(Lengths, AssemblyTest,
                         ::testing::Values(AnswerCase{5, 0}, AnswerCase{63, 0},
                                           AnswerCase{64, 0},  // ETX is the 64th data byte
                                           AnswerCase{65, 1}, AnswerCase{128, 1}, AnswerCase{129, 2},
                                           AnswerCase{289, 4},    // a waveform record: five reports
                                           AnswerCase{601, 9}));  // fills RxBuf exactly

// A waveform record's samples may take any value but the ETX; a 0x02 among them is
// data, never the start of another frame.
struct SampleCase {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> samples;  // record offset, value
    QByteArray noise;                                   // bytes before the STX
};

class RecordSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(RecordSampleTest, WholeRecordReachesTheWaveformHandler) {
    const SampleCase& c = GetParam();
    QByteArray record = QByteArray(1, '\x02') + "drs:00" + QByteArray(282, '0');
    for (const auto& [offset, value] : c.samples) record[offset] = static_cast<char>(value);
    const QByteArray answer = record + QByteArray(1, '\x03');
    UsbRig rig;
    int waveforms = 0;
    QByteArray routed;
    rig.ctx.router->onWaveformFrame = [&] {
        ++waveforms;
        routed = QByteArray(reinterpret_cast<const char*>(rig.ctx.ch.RxBuf.data()), rig.ctx.ch.RxCnt);
    };
    rig.instrument([&](const QByteArray&) { return c.noise + answer; });
    rig.ctx.usb->exchange("DRS??");
    EXPECT_EQ(waveforms, 1);
    EXPECT_EQ(routed, answer);
    EXPECT_TRUE(rig.tokens.empty()) << "nothing of the record went to the token splitter";
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordSampleTest,
    ::testing::Values(
        SampleCase{"FirstSampleIsTwo", {{29, 0x02}}, {}}, SampleCase{"TwoAtTheEndOfTheFirstReport", {{63, 0x02}}, {}},
        SampleCase{"TwoOpensTheSecondReport", {{64, 0x02}}, {}},
        SampleCase{"TwosInARowAndEveryOtherLowValue",
                   {{29, 0x00}, {30, 0x01}, {31, 0x02}, {32, 0x02}, {33, 0x04}, {153, 0x02}, {154, 0x02}, {278, 0xFF}},
                   {}},
        SampleCase{"LastSampleIsTwo", {{278, 0x02}}, {}},
        SampleCase{"NoiseBeforeTheStxIsSkipped", {{29, 0x02}}, QByteArray("\x00\xff\x06x", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsbAssembly, BytesAfterTheEtxInAReportAreIgnored) {
    UsbRig rig;
    auto dev = rig.instrument([](const QByteArray&) { return framedText("sid:A") + QByteArray("\x02garbage"); });
    rig.ctx.usb->exchange("SID??");
    EXPECT_EQ(rig.ctx.ch.RxCnt, 7);
    EXPECT_EQ(rig.player->requests, 0);
}

TEST(UsbAssembly, StatusAnswerIsRoutedAsStatus) {
    UsbRig rig;
    rig.instrument([](const QByteArray&) { return framedText("\x06"); });
    rig.ctx.usb->exchange("GTL");
    EXPECT_TRUE(rig.ctx.ch.AckRcv);
    EXPECT_TRUE(rig.ctx.ch.AckSeen);
    EXPECT_TRUE(rig.tokens.empty());
}

TEST(UsbAssembly, StaleInputReportsAreDrainedBeforeSending) {
    UsbRig rig;
    auto dev = rig.instrument([](const QByteArray&) { return framedText("sid:NEW"); });
    ASSERT_TRUE(rig.ctx.usb->OpenHid());
    for (int i = 0; i < 3; ++i) {  // a late answer of an earlier exchange
        Report stale(65, 0);
        const QByteArray old = framedText("sid:OLD");
        std::copy(old.begin(), old.end(), stale.begin() + 1);
        dev->input.push_back(stale);
    }
    rig.ctx.usb->exchange("SID??");
    ASSERT_EQ(rig.tokens.size(), 1u);
    EXPECT_EQ(rig.tokens[0], QString("sid:NEW") + QChar(3));
    EXPECT_TRUE(dev->input.empty());
}

TEST(UsbAssembly, LampsShowSendingThenReceivingThenIdle) {
    UsbRig rig;
    rig.instrument([](const QByteArray&) { return answerOfLength(200); });
    rig.ctx.usb->exchange("DRS??");
    const std::vector<std::pair<int, Color>> expected{
        {0, colors::Red}, {0, colors::White}, {1, colors::Green}, {1, colors::White}};
    EXPECT_EQ(rig.lamps, expected);
}

// Reports of other lengths never make the program read or write past its buffers.
TEST(UsbReportLengths, LongerReportsArePaddedAndOnly64DataBytesAreRead) {
    UsbRig rig;
    const QByteArray answer = answerOfLength(150);
    auto dev = rig.instrument([&](const QByteArray&) { return answer; });
    dev->outputLength = 70;
    dev->inputLength = 100;
    rig.player->inputReportBytes = 100;  // 64 data bytes, then 35 bytes of filler
    rig.ctx.usb->exchange(QString(70, QChar('Q')));
    for (const Report& r : dev->writes) {
        ASSERT_EQ(r.size(), 70u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.data()) + 65, 5), QByteArray(5, '\0'));
    }
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rig.ctx.ch.RxBuf.data()), rig.ctx.ch.RxCnt), answer);
}

TEST(UsbReportLengths, ShortReadsUseOnlyTheBytesRead) {
    UsbRig rig;
    const QByteArray answer = answerOfLength(40);
    auto dev = rig.instrument([&](const QByteArray&) { return answer; });
    rig.player->reportsPerChunk = 9;  // the device sends 9 data bytes a report
    rig.player->inputReportBytes = 10;
    rig.ctx.usb->exchange("DRM??");
    EXPECT_EQ(rig.player->requests, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rig.ctx.ch.RxBuf.data()), rig.ctx.ch.RxCnt), answer);
}

// --- Answers longer than RxBuf -----------------------------------------------------

// An answer that outgrows RxBuf is lost as an answer that never came is: the exchange
// fails with the time-out's reaction, and the next one opens the device afresh.
struct OverlongCase {
    const char* name;
    int length;  // frame bytes up to the ETX; 0: reports without data, for ever
};

class OverlongTest : public ::testing::TestWithParam<OverlongCase> {};

TEST_P(OverlongTest, ExchangeFailsAsATimeOutDoesAndTheNextOneWorks) {
    const OverlongCase& c = GetParam();
    UsbRig rig;
    int calls = 0;
    std::shared_ptr<FakeHidDeviceState> dev;
    const QByteArray overlong = c.length > 0 ? QByteArray(1, '\x02') + QByteArray(1, '\x06') +
                                                   QByteArray(c.length - 3, 'x') + QByteArray(1, '\x03')
                                             : QByteArray();
    if (c.length > 0) {
        dev = rig.instrument([&](const QByteArray&) { return ++calls == 1 ? overlong : framedText("sid:OK"); });
    } else {
        dev = rig.bus.add(Vendor, 0xE001);
        dev->onWrite = [](FakeHidDeviceState& d, const Report&) { d.input.push_back(Report{0}); };
    }
    rig.ctx.form.cmdStart.setCaption("Stop");
    rig.ctx.form.tmrInt.setEnabled(true);
    rig.ctx.usb->exchange("DRS??");

    EXPECT_TRUE(rig.ctx.ch.RxOverflow);
    EXPECT_EQ(rig.ctx.ch.RxCnt, 0);
    EXPECT_FALSE(rig.ctx.ch.AckRcv) << "nothing of the frame was routed";
    EXPECT_TRUE(rig.tokens.empty());
    EXPECT_EQ(rig.messageTexts(),
              std::vector<QString>{"Device not detected...Please check USB cable & connector. / Connection Error"});
    EXPECT_EQ(rig.fs.beeper.count, 1) << "the time-out's beep";
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.bus.openHandles(), 0);
    EXPECT_EQ(rig.ctx.form.cmdStart.caption(), "Start");
    EXPECT_FALSE(rig.ctx.form.tmrInt.enabled());
    EXPECT_EQ(rig.ctx.form.Txled[1].fillColor(), colors::White);
    EXPECT_LE(dev->writes.size(), 700u) << "requests stop near what RxBuf can hold";
    if (c.length == 0) return;
    EXPECT_EQ(rig.player->requests, 9);

    rig.ctx.usb->exchange("SID??");
    EXPECT_FALSE(rig.ctx.ch.RxOverflow);
    EXPECT_TRUE(rig.ctx.ch.UsbOpen);
    ASSERT_EQ(rig.tokens.size(), 1u);
    EXPECT_EQ(rig.tokens[0], QString("sid:OK") + QChar(3));
}

INSTANTIATE_TEST_SUITE_P(Lengths, OverlongTest,
                         ::testing::Values(OverlongCase{"OneByteTooMany", 602}, OverlongCase{"Longer", 640},
                                           OverlongCase{"FarLonger", 5000}, OverlongCase{"NoDataForEver", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Lost links --------------------------------------------------------------------

struct LostCase {
    const char* name;
    enum Kind { Unplugged, ReadError, WriteError, NoDevice } kind;
    int beeps;
};

class LostLinkTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostLinkTest, ExchangeEndsWithUsbLostAndNextExchangeReopens) {
    const LostCase c = GetParam();
    UsbRig rig;
    std::shared_ptr<FakeHidDeviceState> dev;
    if (c.kind != LostCase::NoDevice) {
        dev = rig.bus.add(Vendor, 0xE001);  // nobody answers: reads time out at once
        dev->readFails = c.kind == LostCase::ReadError;
        dev->writeFails = c.kind == LostCase::WriteError;
    }
    rig.ctx.form.cmdBttn[0].setBackColor(colors::LightGreen);
    rig.ctx.form.cmdStart.setCaption("Stop");
    rig.ctx.form.tmrInt.setEnabled(true);
    rig.ctx.usb->exchange("DFN??");

    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.bus.openHandles(), 0);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
    EXPECT_EQ(rig.fs.beeper.count, c.beeps);
    EXPECT_EQ(rig.messageTexts(),
              std::vector<QString>{"Device not detected...Please check USB cable & connector. / Connection Error"});
    EXPECT_EQ(rig.fs.dialogs.shown[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(rig.tokens.empty());
    EXPECT_EQ(rig.ctx.form.Txled[0].fillColor(), colors::White);
    EXPECT_EQ(rig.ctx.form.Txled[1].fillColor(), colors::White);
    EXPECT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::ButtonFace);
    EXPECT_EQ(rig.ctx.form.cmdStart.caption(), "Start");
    EXPECT_FALSE(rig.ctx.form.tmrInt.enabled());
    // The drain before sending does not wait; the answer is awaited for 6 s.
    if (c.kind == LostCase::Unplugged) {
        EXPECT_EQ(dev->readLimits, (std::vector<int>{0, 6000}));
    }

    // Plugged in again: the next exchange opens the device afresh.
    if (!dev) dev = rig.bus.add(Vendor, 0xE001);
    dev->readFails = dev->writeFails = false;
    const int opensBefore = dev->opens;
    ReportInstrument player([](const QByteArray&) { return framedText("dfn:01"); });
    player.attach(*dev);
    rig.ctx.usb->exchange("DFN??");
    EXPECT_EQ(dev->opens, opensBefore + 1);
    EXPECT_TRUE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Connected");
    EXPECT_EQ(rig.tokens.size(), 1u);
    EXPECT_EQ(rig.fs.dialogs.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Failures, LostLinkTest,
                         ::testing::Values(LostCase{"UnpluggedReadTimesOut", LostCase::Unplugged, 1},
                                           LostCase{"ReadFails", LostCase::ReadError, 0},
                                           LostCase{"WriteFails", LostCase::WriteError, 0},
                                           LostCase{"NoDeviceToOpen", LostCase::NoDevice, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UsbLost, UnplugMidAnswerDiscardsThePartialFrame) {
    UsbRig rig;
    auto dev = rig.instrument([](const QByteArray&) { return answerOfLength(289); });
    dev->onWrite = [inner = dev->onWrite](FakeHidDeviceState& d, const Report& r) {
        if (r[1] == 0x04) return;  // unplugged after the first report
        inner(d, r);
    };
    rig.ctx.usb->exchange("DRS??");
    EXPECT_TRUE(rig.tokens.empty());
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.fs.beeper.count, 1);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
}

}  // namespace
}  // namespace rovozo::test
