// The program's own reply handling reads the virtual instrument's answers as meant:
// every field lands in the control the instrument filled it for. Runs the whole
// context over the in-process HID device.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "link/command_channel.h"
#include "sim_support.h"
#include "support/sim_program.h"

namespace rovozo::test {
namespace {

struct ProgramReadsSim : ::testing::Test {
    SimulatedProgram program{fullRangeInstrument(sim::test::quiet())};
    FakeServices& fakes = program.fakes;
    sim::SimHidBus& bus = program.bus;
    WindowProgram& ctx = program.ctx;
    MainForm& f = ctx.form;

    void send(const char* cmd) {
        ctx.channel->sendCmd(QString::fromLatin1(cmd));
        ASSERT_TRUE(ctx.ch.UsbOpen) << cmd;
    }
    void TearDown() override { EXPECT_TRUE(fakes.dialogs.shown.empty()); }
};

bool matches(const QString& text, const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
}

TEST_F(ProgramReadsSim, IdentityGivesCaptionAndModel) {
    send("SID??;SIM??");
    EXPECT_EQ(f.frmMain.caption().trimmed(), "Rovozo Virtual Instrument");
    EXPECT_EQ(ctx.link.ModelId, "R7710 ");
}

TEST_F(ProgramReadsSim, DataLoggerParametersFillTheirBoxes) {
    send("DFN10;DFN??;DPS??");
    EXPECT_EQ(f.SSTab1.tab(), 1);
    EXPECT_EQ(f.cmbDmod.listIndex(), 0);
    EXPECT_EQ(f.txtLog[0].text(), "00001");
    EXPECT_EQ(f.txtLog[1].text(), "00000");
    EXPECT_EQ(f.txtLog[2].text(), "17000");
    EXPECT_TRUE(f.optLog[0].value());
    send("DPS1,00005,00010,00500;DPS??");
    EXPECT_EQ(f.txtLog[0].text(), "00005");
    EXPECT_EQ(f.txtLog[1].text(), "00010");
    EXPECT_EQ(f.txtLog[2].text(), "00500");
    EXPECT_TRUE(f.optLog[1].value());
}

TEST_F(ProgramReadsSim, TrendParametersFillBoxesAndScaleLabels) {
    send("DFN50;DFN??");
    send("DPS1,0.5,0.1,B;DPS??");
    EXPECT_EQ(f.txtLog[0].text(), "0.5V");
    EXPECT_EQ(f.txtLog[1].text(), "0.1V");
    EXPECT_EQ(f.lblStm.caption(), "10Hour");
    EXPECT_TRUE(f.optLog[1].value());
}

TEST_F(ProgramReadsSim, MeterReadingAndRecordStatistics) {
    send("DFN20;DFN??");
    for (int i = 0; i < 3; ++i) {
        bus.instrument().advance(1000);
        send("DRM??;DRP??");
    }
    EXPECT_TRUE(matches(f.dmmMrdg.caption(), " 1\\.23\\d")) << f.dmmMrdg.caption().toStdString();
    EXPECT_EQ(f.dmmMrge.caption(), "VDC ");
    EXPECT_TRUE(matches(f.lblYdg[0].caption(), " 1\\.23\\d \\S \\d\\d:\\d\\d:\\d\\d"))
        << f.lblYdg[0].caption().toStdString();
    EXPECT_TRUE(matches(f.lblYdg[1].caption().trimmed(), "1\\.23\\d \\S"));
    EXPECT_EQ(f.lblYdg[3].caption(), "000003");
    EXPECT_EQ(f.lblYdg[4].caption(), "00:00:03");
}

TEST_F(ProgramReadsSim, ScopeTabMeterTextIsReadingAndUnit) {
    send("DFN00;DFN??");
    send("DRM??");
    EXPECT_TRUE(matches(f.lblDmm.caption(), " 1\\.23\\dVDC")) << f.lblDmm.caption().toStdString();
}

TEST_F(ProgramReadsSim, LoggedReadingBecomesAGridRow) {
    send("DFN10;DFN??");
    send("DPC04;STS??");
    EXPECT_EQ(f.chkLog1.caption(), "Stop");
    EXPECT_TRUE(ctx.log.DrtReady);
    send("DRT??");
    EXPECT_EQ(f.grdLog.textMatrix(1, 0), "00001");
    EXPECT_TRUE(matches(f.grdLog.textMatrix(1, 1), "\\d\\d:\\d\\d:\\d\\d"));
    EXPECT_TRUE(matches(f.grdLog.textMatrix(1, 2), " 1\\.23\\d ."));
    EXPECT_EQ(ctx.log.LogRow, 2);
    send("DPC04;STS??");
    EXPECT_EQ(f.chkLog1.caption(), "Start");
}

TEST_F(ProgramReadsSim, TrendPointIsStoredAtItsIndex) {
    send("DFN50;DFN??");
    send("DPC04;STS??");
    ASSERT_TRUE(ctx.log.DrtReady);
    send("DRT??");
    EXPECT_EQ(ctx.rep.TrendIdx, 0);
    EXPECT_EQ(ctx.log.TrendBuf[0], "&H3C");  // 1.234 V, offset 0, 1 V per division: 85 - 24.7
}

TEST_F(ProgramReadsSim, FunctionNameGoesToItsLabel) {
    send("DFN11;DFN??");
    send("AFN??");
    EXPECT_EQ(f.panAfn.caption(), "AC VOLTAGE");
}

}  // namespace
}  // namespace rovozo::test
