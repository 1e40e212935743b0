// A waveform save waits for a whole record: a frame that lost bytes on the way is
// neither drawn nor written, and the next whole frame is saved.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "fault_rig.h"
#include "link/command_channel.h"
#include "logger/sampling.h"
#include "formats/wfm_file.h"

namespace rovozo::test {
namespace {

class WaveformSave : public ::testing::TestWithParam<Transport> {};

TEST_P(WaveformSave, ShortRecordIsNotSavedAndTheNextWholeOneIs) {
    FaultRig rig(GetParam());
    ASSERT_TRUE(rig.ready());
    WindowProgram& ctx = *rig.ctx;
    MainForm& f = ctx.form;
    rig.link();
    ctx.channel->sendCmd("DFN00;DFN??");
    ctx.sampling->startSampling();
    f.tmrInt.tick();
    const auto drawn = f.picScope.revision();
    ASSERT_FALSE(f.picScope.lines().empty());

    f.txtFn[0].setText("saved");
    ctx.scope.WfmSavePending = true;
    const QString path = ctx.link.ProgramFolder + "/saved.wfm";

    rig.instrument->injectFault(sim::Fault::DropBytes, 1);
    f.tmrInt.tick();
    EXPECT_EQ(f.picScope.revision(), drawn);  // the last whole record stays on screen
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(ctx.scope.WfmSavePending);

    f.tmrInt.tick();
    EXPECT_NE(f.picScope.revision(), drawn);
    EXPECT_FALSE(ctx.scope.WfmSavePending);
    const wfm::ParseResult file = wfm::readFile(path);
    ASSERT_TRUE(file.ok) << path.toStdString();
    for (int i = 0; i < wfm::RecordSize; ++i)
        ASSERT_EQ(file.bytes[static_cast<size_t>(i)], ctx.ch.RxBuf[static_cast<size_t>(i)]) << "byte " << i;
    EXPECT_TRUE(rig.fakes.dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(BothTransports, WaveformSave, ::testing::Values(Transport::Pty, Transport::Hid),
                         [](const ::testing::TestParamInfo<Transport>& info) { return transportName(info.param); });

}  // namespace
}  // namespace rovozo::test
