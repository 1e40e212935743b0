// The whole program against the virtual instrument on USB: link, sample the scope
// tab by hand-driven ticks, change a setting from the panel and see it confirmed.
#include <gtest/gtest.h>

#include "support/sim_program.h"

namespace rovozo::test {
namespace {

TEST(ScopeIntegration, LiveWaveformsAndAConfirmedSetting) {
    SimulatedProgram program;
    WindowProgram& ctx = program.ctx;
    sim::SimHidBus& bus = program.bus;
    FakeServices& fakes = program.fakes;
    auto& f = ctx.form;

    ASSERT_TRUE(program.link());
    ASSERT_EQ(f.SSTab1.tab(), 0);

    f.cmdStart.click();
    ASSERT_TRUE(f.tmrInt.enabled());
    const int before = static_cast<int>(bus.stats().commands.size());
    std::uint64_t lastRevision = f.picScope.revision();
    for (int i = 0; i < 5; ++i) {
        f.tmrInt.tick();
        EXPECT_NE(f.picScope.revision(), lastRevision) << "tick " << i << " drew no record";
        lastRevision = f.picScope.revision();
    }
    const auto& cmds = bus.stats().commands;
    ASSERT_EQ(static_cast<int>(cmds.size()), before + 5);
    for (int i = before; i < before + 5; ++i) EXPECT_EQ(cmds[i], "DRS??");
    EXPECT_GT(f.picScope.lines().size(), 100u);
    EXPECT_FALSE(f.lblDmm.caption().trimmed().isEmpty());
    // The records' headers set channel A's readout to the instrument's sensitivity.
    int sens = -1;
    for (int i = 0; i < 12; ++i)
        if (f.lblSinf[0].caption() == "A:" + ctx.rep.VdivText[static_cast<size_t>(i)]) sens = i;
    ASSERT_GE(sens, 0) << f.lblSinf[0].caption().toStdString();
    const QString up = ctx.rep.VdivText[static_cast<size_t>(sens) + 1];

    f.cmdVu[0].click();
    EXPECT_EQ(bus.stats().commands.back(), "VDAup;VDA??");
    EXPECT_EQ(f.lblSinf[0].caption(), "A:" + up);
    EXPECT_EQ(f.lblVd[0].caption(), up);

    // The next record carries the new code in its header: the readout stays.
    f.tmrInt.tick();
    EXPECT_EQ(ctx.scope.WfmHdr[1].size(), 2);
    EXPECT_EQ(f.lblSinf[0].caption(), "A:" + up);
    EXPECT_EQ(fakes.dialogs.shown.size(), 0u);
}

}  // namespace
}  // namespace rovozo::test
