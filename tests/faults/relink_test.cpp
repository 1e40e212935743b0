// A link made while the instrument already logs (after a lost cable, or a fresh
// start of the program) must show that it logs, so that the polls go on fetching
// its status and logged readings and the next click on the logging button stops
// rather than restarts it; a link to an idle instrument must change nothing.
#include <gtest/gtest.h>

#include <ostream>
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
    return os << transportName(c.transport) << '_' << (QByteArray(c.mode) == "DFN10" ? "DataLogger" : "TrendPlot") << '_'
              << (c.logging ? "Logging" : "Idle");
}

class Relink : public ::testing::TestWithParam<RelinkCase> {};

TEST_P(Relink, LoggingButtonMirrorsTheInstrumentAndPollsGoOn) {
    const RelinkCase c = GetParam();
    FaultRig rig(c.transport);
    ASSERT_TRUE(rig.ready());
    AppContext& ctx = *rig.ctx;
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
        EXPECT_EQ(f.grdLog.textMatrix(1, 0), "00002");  // the dfn answer restarts the rows at 1
    }
    EXPECT_TRUE(rig.instrument->logging());
}

INSTANTIATE_TEST_SUITE_P(BothTransports, Relink,
                         ::testing::Values(RelinkCase{Transport::Pty, "DFN10", true},
                                           RelinkCase{Transport::Pty, "DFN10", false},
                                           RelinkCase{Transport::Pty, "DFN50", true},
                                           RelinkCase{Transport::Pty, "DFN50", false},
                                           RelinkCase{Transport::Hid, "DFN10", true},
                                           RelinkCase{Transport::Hid, "DFN10", false},
                                           RelinkCase{Transport::Hid, "DFN50", true},
                                           RelinkCase{Transport::Hid, "DFN50", false}),
                         [](const ::testing::TestParamInfo<RelinkCase>& info) {
                             std::ostringstream os;
                             os << info.param;
                             return os.str();
                         });

}  // namespace
}  // namespace rovozo::test
