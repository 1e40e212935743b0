// A link made while the instrument already logs (after a lost cable, or a fresh
// start of the program) must show that it logs, so that the polls go on fetching
// its status and logged readings and the next click on the logging button stops
// rather than restarts it; a link to an idle instrument must change nothing.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <ostream>
#include <vector>
#include <sstream>

#include "fault_rig.h"
#include "link/command_channel.h"
#include "logger/sampling.h"

namespace rovozo::test {
namespace {

struct RelinkCase {
    Transport transport;
    const char* mode;  // the mode command: DATA LOGGER or TREND PLOT
    bool logging;
};

std::ostream& operator<<(std::ostream& os, const RelinkCase& c) {
    return os << transportName(c.transport) << '_' << (QByteArray(c.mode) == "DFN10" ? "DataLogger" : "TrendPlot")
              << '_' << (c.logging ? "Logging" : "Idle");
}

class Relink : public ::testing::TestWithParam<RelinkCase> {};

TEST_P(Relink, LoggingButtonMirrorsTheInstrumentAndPollsGoOn) {
    const RelinkCase c = GetParam();
    FaultRig rig(c.transport);
    ASSERT_TRUE(rig.ready());
    WindowProgram& ctx = *rig.ctx;
    MainForm& f = ctx.form;
    rig.link();
    ASSERT_TRUE(rig.linked());
    ctx.channel->sendCmd(QString::fromLatin1(c.mode) + ";DFN??");
    if (c.logging) {
        f.chkLog1.userClick();
        ASSERT_EQ(f.chkLog1.caption(), "Stop");
        f.tmrInt.tick();  // one logged reading or point arrives
    }
    ASSERT_EQ(rig.instrument->logging(), c.logging);
    const QString row1 = f.grdLog.textMatrix(1, 1);
    const int trendIdx = ctx.rep.TrendIdx;

    ctx.startup->cmdBttn_Click(0);  // unlink
    ASSERT_FALSE(rig.linked());
    ctx.startup->cmdBttn_Click(0);  // link again
    ASSERT_TRUE(rig.linked());

    EXPECT_EQ(f.chkLog1.caption(), c.logging ? "Stop" : "Start");
    EXPECT_EQ(rig.instrument->logging(), c.logging);
    EXPECT_EQ(f.grdLog.textMatrix(1, 1), row1);  // no end marker from the link's status
    EXPECT_TRUE(rig.fakes.dialogs.shown.empty());
    if (!c.logging) return;

    // Sampling was stopped by the unlink; started again, the poll still asks for the
    // status and fetches what the instrument logged meanwhile.
    ctx.sampling->cmdStart_Click();
    f.tmrInt.tick();
    if (QByteArray(c.mode) == "DFN50") {
        EXPECT_GT(ctx.rep.TrendIdx, trendIdx);
    } else {
        // The log goes on below its rows: the link's "dfn" answer keeps a running log.
        EXPECT_EQ(f.grdLog.textMatrix(1, 0), "00001");
        EXPECT_EQ(f.grdLog.textMatrix(2, 0), "00002");
    }
    EXPECT_TRUE(rig.instrument->logging());
}

INSTANTIATE_TEST_SUITE_P(
    BothTransports, Relink,
    ::testing::Values(RelinkCase{Transport::Pty, "DFN10", true}, RelinkCase{Transport::Pty, "DFN10", false},
                      RelinkCase{Transport::Pty, "DFN50", true}, RelinkCase{Transport::Pty, "DFN50", false},
                      RelinkCase{Transport::Hid, "DFN10", true}, RelinkCase{Transport::Hid, "DFN10", false},
                      RelinkCase{Transport::Hid, "DFN50", true}, RelinkCase{Transport::Hid, "DFN50", false}),
    [](const ::testing::TestParamInfo<RelinkCase>& info) {
        std::ostringstream os;
        os << info.param;
        return os.str();
    });

// The link's own query spoiled: the window stays unlinked with the message of its
// link, or links when the instrument answered at all; a second press links.
struct LinkFaultCase {
    Transport transport;
    sim::Fault fault;
    std::vector<QString> titles;  // the messages shown, in order
    bool linked;
};

std::ostream& operator<<(std::ostream& os, const LinkFaultCase& c) {
    return os << transportName(c.transport) << '_' << sim::faultName(c.fault).toStdString();
}

class LinkQueryFault : public ::testing::TestWithParam<LinkFaultCase> {};

TEST_P(LinkQueryFault, SecondPressLinks) {
    const LinkFaultCase c = GetParam();
    FaultRig rig(c.transport);
    ASSERT_TRUE(rig.ready());
    FakeDialogs& dialogs = rig.fakes.dialogs;
    rig.instrument->injectFault(c.fault, 1);
    rig.ctx->startup->cmdBttn_Click(0);
    std::vector<QString> titles;
    for (const auto& m : dialogs.shown) titles.push_back(m.title);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(rig.linked(), c.linked);
    if (c.fault == sim::Fault::Late && c.transport == Transport::Pty) {
        // The late answer comes while nobody waits and is taken in (AckRcv) before
        // the next press, whose own answer it therefore cannot pass for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.ctx->ch.AckRcv; }, 5000));
    }
    if (c.fault == sim::Fault::Unplug) rig.replug();
    if (!rig.linked()) rig.ctx->startup->cmdBttn_Click(0);
    EXPECT_TRUE(rig.linked());
    EXPECT_EQ(rig.ctx->form.StatusBar1.panel(3), "Connected");
    EXPECT_EQ(dialogs.shown.size(), c.titles.size());
}

const QString CommError = "Communication Error";
const QString ConnError = "Connection Error";

INSTANTIATE_TEST_SUITE_P(BothTransports, LinkQueryFault,
                         ::testing::Values(
                             // Serial: the exchange's time-out message, then the offer to search (declined).
                             LinkFaultCase{Transport::Pty, sim::Fault::NoAnswer, {CommError, CommError}, false},
                             LinkFaultCase{Transport::Pty, sim::Fault::Late, {CommError, CommError}, false},
                             LinkFaultCase{Transport::Pty, sim::Fault::Overlong, {CommError, CommError}, false},
                             LinkFaultCase{Transport::Pty, sim::Fault::Unplug, {CommError, CommError}, false},
                             // A refusal is an answer: the instrument is there.
                             LinkFaultCase{Transport::Pty, sim::Fault::Enq, {}, true},
                             LinkFaultCase{Transport::Pty, sim::Fault::GarbageBeforeStx, {}, true},
                             LinkFaultCase{Transport::Pty, sim::Fault::Twice, {}, true},
                             LinkFaultCase{Transport::Hid, sim::Fault::NoAnswer, {ConnError}, false},
                             LinkFaultCase{Transport::Hid, sim::Fault::Late, {ConnError}, false},
                             LinkFaultCase{Transport::Hid, sim::Fault::Enq, {}, true},
                             LinkFaultCase{Transport::Hid, sim::Fault::GarbageBeforeStx, {}, true},
                             LinkFaultCase{Transport::Hid, sim::Fault::Twice, {}, true},
                             // An answer over 601 bytes is lost as on serial: the exchange fails.
                             LinkFaultCase{Transport::Hid, sim::Fault::Overlong, {ConnError}, false},
                             // The "dfn" answer fits the first report, which comes before the device goes.
                             LinkFaultCase{Transport::Hid, sim::Fault::Unplug, {}, true}),
                         [](const ::testing::TestParamInfo<LinkFaultCase>& info) {
                             std::ostringstream os;
                             os << info.param;
                             return os.str();
                         });

}  // namespace
}  // namespace rovozo::test
