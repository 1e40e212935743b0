#include <gtest/gtest.h>

#include <algorithm>

#include "sim/sim_hid.h"
#include "sim_support.h"

using namespace rovozo;
using namespace rovozo::sim;
using rovozo::sim::test::content;
using rovozo::sim::test::hidExchange;
using rovozo::sim::test::quiet;

namespace {

std::unique_ptr<HidDevice> openFirst(SimHidBus& bus) {
    const auto list = bus.enumerate();
    return list.empty() ? nullptr : bus.open(list.back().path);
}

std::vector<std::uint8_t> report(const QByteArray& data) {
    std::vector<std::uint8_t> r(65, 0);
    std::copy(data.begin(), data.begin() + std::min<qsizetype>(64, data.size()), r.begin() + 1);
    return r;
}

TEST(SimHid, EnumeratesOneInstrumentWithConfigurableIds) {
    SimHidBus plain;
    auto list = plain.enumerate();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].vendorId, 0x10C4);
    EXPECT_EQ(list[0].productId, 0xE001);

    SimHidOptions o;
    o.productId = 0xE003;
    SimHidBus other(quiet(), o);
    list = other.enumerate();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].productId, 0xE003);
    EXPECT_EQ(other.open(QStringLiteral("no such path")), nullptr);
}

struct CuttingCase {
    const char* command;
    int answerBytes;
    int reports;
};

class ReportCutting : public ::testing::TestWithParam<CuttingCase> {};

TEST_P(ReportCutting, AnswerArrivesIn64ByteReportsWithRequestsBetween) {
    const CuttingCase& c = GetParam();
    SimHidBus bus(quiet());
    Instrument twin(quiet());  // same seed, same commands: the same answers
    auto dev = openFirst(bus);
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->inputReportLength(), 65);
    EXPECT_EQ(dev->outputReportLength(), 65);
    const auto ex = hidExchange(*dev, c.command);
    ASSERT_FALSE(ex.failed);
    EXPECT_EQ(ex.answer, twin.answer(c.command));
    EXPECT_EQ(ex.answer.size(), c.answerBytes);
    EXPECT_EQ(ex.reportsRead, c.reports);
    EXPECT_EQ(ex.requests, c.reports - 1);
    EXPECT_EQ(bus.stats().nextRequests, c.reports - 1);
    EXPECT_EQ(bus.stats().commands.back(), QByteArray(c.command));
    EXPECT_EQ(bus.stats().commandCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, ReportCutting,
                         ::testing::Values(CuttingCase{"DRS??", 290, 5}, CuttingCase{"MEM03", 290, 5},
                                           CuttingCase{"GTL", 3, 1}, CuttingCase{"SID??;SIM??", 47, 1},
                                           CuttingCase{"DPC03", 582, 10}));

TEST(SimHid, NoNextReportWithoutARequest) {
    SimHidBus bus(quiet());
    auto dev = openFirst(bus);
    const auto cmd = report(QByteArray("\x02"
                                       "DRS??\x03"));
    ASSERT_TRUE(dev->write(cmd.data(), cmd.size()));
    std::vector<std::uint8_t> in(65);
    EXPECT_EQ(dev->read(in.data(), in.size(), 6000), 65);
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(in[1], 0x02);
    EXPECT_EQ(dev->read(in.data(), in.size(), 6000), 0) << "the next report waits for a 0x04 request";
    const auto next = report(QByteArray("\x04"));
    dev->write(next.data(), next.size());
    EXPECT_EQ(dev->read(in.data(), in.size(), 6000), 65);
}

TEST(SimHid, CommandAcrossReportsAndStaleBytesBehindTheEtx) {
    SimHidBus bus(quiet());
    auto dev = openFirst(bus);
    // 63 characters: STX + 63 fill one report, the ETX goes alone into the second.
    QByteArray cmd = "VDA??";
    while (cmd.size() < 63) cmd += ";VDA??";
    cmd = cmd.left(63);
    cmd.chop(cmd.size() - cmd.lastIndexOf(';'));  // whole commands only
    cmd += QByteArray(63 - cmd.size(), 'X');      // ... and a bad tail: refused as a whole
    auto ex = hidExchange(*dev, cmd);
    EXPECT_EQ(ex.reportsWritten, 2);
    EXPECT_EQ(ex.answer, QByteArray("\x02\x05\x03", 3));
    EXPECT_EQ(bus.stats().commands.back(), cmd);

    // A report whose bytes behind the ETX still hold an earlier command.
    auto r = report(QByteArray("\x02"
                               "SIM??\x03"
                               "\x02"
                               "VDAup;VDA??\x03"));
    dev->write(r.data(), r.size());
    std::vector<std::uint8_t> in(65);
    ASSERT_GT(dev->read(in.data(), in.size(), 6000), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(in.data()) + 1, 12), QByteArray("\x02sim:R7710 \x03"));
    EXPECT_EQ(content(hidExchange(*dev, "VDA??").answer), "vda:45") << "the stale command was not executed";
}

TEST(SimHid, TwoHandlesShareOneExchange) {
    SimHidBus bus(quiet());
    auto writer = openFirst(bus);
    auto reader = openFirst(bus);
    const auto cmd = report(QByteArray("\x02"
                                       "SIM??\x03"));
    writer->write(cmd.data(), cmd.size());
    std::vector<std::uint8_t> in(65);
    ASSERT_EQ(reader->read(in.data(), in.size(), 6000), 65);
    EXPECT_EQ(in[1], 0x02);
    EXPECT_EQ(bus.stats().opens, 2);
}

struct UnplugCase {
    bool readTimesOut;
    int expectedRead;
};

class Unplugged : public ::testing::TestWithParam<UnplugCase> {};

TEST_P(Unplugged, NothingListedReadsFailAtOnceAndOldHandlesStayDead) {
    SimHidOptions o;
    o.unpluggedReadTimesOut = GetParam().readTimesOut;
    SimHidBus bus(quiet(), o);
    auto dev = openFirst(bus);
    bus.unplug();
    EXPECT_TRUE(bus.enumerate().empty());
    std::vector<std::uint8_t> in(65);
    EXPECT_EQ(dev->read(in.data(), in.size(), 6000), GetParam().expectedRead);
    const auto cmd = report(QByteArray("\x02"
                                       "SIM??\x03"));
    EXPECT_FALSE(dev->write(cmd.data(), cmd.size()));
    EXPECT_EQ(bus.open(bus.devicePath()), nullptr);
    bus.plug();
    ASSERT_EQ(bus.enumerate().size(), 1u);
    EXPECT_FALSE(dev->write(cmd.data(), cmd.size())) << "a handle from before the unplug";
    auto fresh = openFirst(bus);
    EXPECT_EQ(content(hidExchange(*fresh, "SIM??").answer), "sim:R7710 ");
}

INSTANTIATE_TEST_SUITE_P(Modes, Unplugged, ::testing::Values(UnplugCase{false, -1}, UnplugCase{true, 0}));

TEST(SimHid, UnplugFaultCutsTheAnswerAfterTheFirstReport) {
    SimHidBus bus(quiet());
    auto dev = openFirst(bus);
    bus.instrument().injectFault(Fault::Unplug);
    const auto ex = hidExchange(*dev, "DRS??");
    EXPECT_TRUE(ex.failed);
    EXPECT_EQ(ex.reportsRead, 1);
    EXPECT_EQ(ex.answer.size(), 64);
    EXPECT_FALSE(bus.plugged());
    EXPECT_TRUE(bus.enumerate().empty());
}

TEST(SimHid, LateAnswerMissesShortWaitsOnly) {
    InstrumentOptions io = quiet();
    io.lateMs = 8000;
    SimHidBus bus(io);
    auto dev = openFirst(bus);
    bus.instrument().injectFault(Fault::Late, 2);
    // The program's 6-second wait runs out once; the answer is there for the next read.
    const auto cmd = report(QByteArray("\x02"
                                       "SIM??\x03"));
    dev->write(cmd.data(), cmd.size());
    std::vector<std::uint8_t> in(65);
    EXPECT_EQ(dev->read(in.data(), in.size(), 6000), 0);
    EXPECT_EQ(dev->read(in.data(), in.size(), 6000), 65);
    EXPECT_EQ(in[1], 0x02);
    // A wait longer than the delay gets it at once.
    const auto ex = hidExchange(*dev, "SIM??", 10000);
    EXPECT_FALSE(ex.failed);
    EXPECT_EQ(content(ex.answer), "sim:R7710 ");
}

TEST(SimHid, NoAnswerFaultTimesOut) {
    SimHidBus bus(quiet());
    auto dev = openFirst(bus);
    bus.instrument().injectFault(Fault::NoAnswer);
    EXPECT_TRUE(hidExchange(*dev, "SIM??").failed);
    EXPECT_EQ(bus.stats().timeouts, 1);
    EXPECT_EQ(content(hidExchange(*dev, "SIM??").answer), "sim:R7710 ");
}

TEST(SimHid, OtherDevicesAreListedButNeverAnswer) {
    SimHidBus bus(quiet());
    bus.addOtherDevice(0x10C4, 0xE002);
    bus.addOtherDevice(0x1234, 0xE001, true);
    const auto list = bus.enumerate();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].productId, 0xE002);
    EXPECT_EQ(list[1].path, bus.devicePath());
    EXPECT_EQ(list[2].vendorId, 0x1234);
    auto other = bus.open(list[0].path);
    ASSERT_TRUE(other);
    EXPECT_TRUE(hidExchange(*other, "SIM??").failed);
    EXPECT_TRUE(bus.stats().commands.isEmpty());
}

TEST(SimHid, ShorterReportsCarryFewerDataBytes) {
    SimHidOptions o;
    o.inputReportLength = 33;
    SimHidBus bus(quiet(), o);
    auto dev = openFirst(bus);
    EXPECT_EQ(dev->inputReportLength(), 33);
    const auto cmd = report(QByteArray("\x02"
                                       "DRS??\x03"));
    dev->write(cmd.data(), cmd.size());
    std::vector<std::uint8_t> in(65, 0xAA);
    EXPECT_EQ(dev->read(in.data(), in.size(), 6000), 33);
    EXPECT_EQ(in[1], 0x02);
    EXPECT_EQ(in[33], 0xAA) << "nothing written past the report";
    // A buffer smaller than the report gets only what fits.
    const auto next = report(QByteArray("\x04"));
    dev->write(next.data(), next.size());
    std::vector<std::uint8_t> small(10, 0xAA);
    EXPECT_EQ(dev->read(small.data(), small.size(), 6000), 10);
}

}  // namespace
