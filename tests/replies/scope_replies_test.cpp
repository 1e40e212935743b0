#include "replies/reply_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

// ---- key recognition and the failure boundary -------------------------------

struct IgnoredCase {
    const char* name;
    QString token;
};

class IgnoredToken : public ReplyTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredToken, ChangesNothing) {
    const QString caption0 = f.lblSinf[0].caption();
    const int vac = f.chkVac[0].value();
    const int left = f.markT.left();
    token(GetParam().token);
    EXPECT_EQ(f.lblSinf[0].caption(), caption0);
    EXPECT_EQ(f.chkVac[0].value(), vac);
    EXPECT_EQ(f.markT.left(), left);
    EXPECT_EQ(f.lblHd.caption(), QString());
}

INSTANTIATE_TEST_SUITE_P(Keys, IgnoredToken,
                         ::testing::Values(IgnoredCase{"UpperCaseKey", "VDA:52"}, IgnoredCase{"MixedCaseKey", "vdA:52"},
                                           IgnoredCase{"UnknownKey", "xyz:52"}, IgnoredCase{"EtxOnly", Etx},
                                           IgnoredCase{"Empty", ""}, IgnoredCase{"ShortKey", "vd"},
                                           IgnoredCase{"KeyWithoutValue", "vda"}, IgnoredCase{"HpoKeyOnly", "hpo"},
                                           IgnoredCase{"NotHex", "vda:5G"},
                                           IgnoredCase{"DigitBeforeEtx", "hpo:7" + Etx},
                                           IgnoredCase{"HdvBlankCode", "hdv:  "}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CodeViaMarker {
    QString token;
    int left;  // markT left = (code - 2) * 30 + 500
};

TEST(ReplyCodeByte, ConvertsThroughTheHorizontalMarker) {
    const CodeViaMarker cases[] = {{"hpo:4F", (79 - 2) * 30 + 500},   {"hpo:ab", (171 - 2) * 30 + 500},
                                   {"hpo:7", (7 - 2) * 30 + 500},     {"hpo:02", 500},
                                   {"hpo:7" + Etx, 480 /* layout */}, {"hpo:0A" + Etx, (10 - 2) * 30 + 500}};
    for (const auto& c : cases) {
        FakeServices fakes;
        WindowProgram ctx(fakes.services());
        ctx.ch.RxUpdate = true;
        ctx.replies->dspSinf(c.token);
        EXPECT_EQ(ctx.form.markT.left(), c.left) << c.token.toStdString();
    }
}

TEST_F(ReplyTest, FailingTokenInsideAFrameLeavesItsNeighboursIntact) {
    f.chkVac[1].setValue(0);
    frame("vda:52,vdb:Z3,hdv:05");
    EXPECT_EQ(f.lblSinf[0].caption(), "A:0.2V");
    EXPECT_EQ(f.lblSinf[1].caption(), "CHB/Div");  // layout text: "vdb" did nothing
    EXPECT_EQ(f.chkVac[1].value(), 0);
    EXPECT_EQ(f.lblHd.caption(), "50uS");
    EXPECT_EQ(f.lblSinf[2].caption(), "50uS");
    EXPECT_EQ(failures(), 1);
}

TEST_F(ReplyTest, FailureKeepsWhatTheTokenChangedBeforeIt) {
    // Code 0x10 = 16: the marker moves, then the slider (21..101) rejects the value.
    token("vpa:10");
    EXPECT_EQ(f.posDV[0].top(), (16 - 21) * 30 + 330);
    EXPECT_EQ(f.sldPosV[0].value(), 41);
    EXPECT_EQ(failures(), 1);
    token("vpa:15");
    EXPECT_EQ(f.sldPosV[0].value(), 21);
    EXPECT_EQ(failures(), 1);
}

TEST_F(ReplyTest, ExceptionsFromChangeHandlersEndOnlyThatToken) {
    f.chkVat[0].onClick = [] { throw std::runtime_error("handler failed"); };
    frame("vda:72,hdv:05");
    EXPECT_EQ(f.chkVac[0].caption(), "AC");
    EXPECT_EQ(f.chkVof[0].caption(), "OFF");  // after the failing step: not applied
    EXPECT_EQ(f.lblHd.caption(), "50uS");
    EXPECT_EQ(failures(), 1);
}

// ---- channel readouts ------------------------------------------------------

TEST_F(ReplyTest, VdaCode52ShowsChannelAReadouts) {
    f.posDV[0].setVisible(false);
    f.chkVat[0].setValue(1);
    token("vda:52");
    EXPECT_EQ(f.lblSinf[0].caption(), "A:0.2V");
    EXPECT_EQ(f.lblVd[0].caption(), "0.2V");
    EXPECT_EQ(f.chkVac[0].value(), 1);
    EXPECT_EQ(f.chkVac[0].caption(), "AC");
    EXPECT_EQ(f.chkVac[0].foreColor(), colors::Red);
    EXPECT_EQ(f.chkVat[0].value(), 0);
    EXPECT_EQ(f.chkVat[0].foreColor(), colors::ButtonText);
    EXPECT_EQ(f.chkVof[0].value(), 1);
    EXPECT_EQ(f.chkVof[0].caption(), "ON");
    EXPECT_EQ(f.chkVof[0].foreColor(), colors::Red);
    EXPECT_TRUE(f.posDV[0].visible());
}

TEST_F(ReplyTest, VdbClearBitsShowDcOffAndHideTheMarker) {
    token("vdb:7C");  // all set, code 12
    EXPECT_EQ(f.lblSinf[1].caption(), "B:500V");
    token("vdb:00");
    EXPECT_EQ(f.lblSinf[1].caption(), "B:50mV");
    EXPECT_EQ(f.lblVd[1].caption(), "50mV");
    EXPECT_EQ(f.chkVac[1].caption(), "DC");
    EXPECT_EQ(f.chkVac[1].foreColor(), colors::ButtonText);
    EXPECT_EQ(f.chkVat[1].value(), 0);
    EXPECT_EQ(f.chkVof[1].caption(), "OFF");
    EXPECT_EQ(f.chkVof[1].value(), 0);
    EXPECT_FALSE(f.posDV[1].visible());
}

struct VinfCase {
    const char* name;
    bool ohm;
    QString token;
    QString caption0, caption1;  // expected lblSinf(0), lblSinf(1)
    int vacA, vacB;              // expected chkVac values
};

class Vinf : public ReplyTest, public ::testing::WithParamInterface<VinfCase> {};

TEST_P(Vinf, SensitivityTablesAndOhmMode) {
    const auto& c = GetParam();
    ctx.rep.OhmMode = c.ohm;
    token(c.token);
    EXPECT_EQ(f.lblSinf[0].caption(), c.caption0);
    EXPECT_EQ(f.lblSinf[1].caption(), c.caption1);
    EXPECT_EQ(f.chkVac[0].value(), c.vacA);
    EXPECT_EQ(f.chkVac[1].value(), c.vacB);
}

INSTANTIATE_TEST_SUITE_P(Channels, Vinf,
                         ::testing::Values(VinfCase{"Code12", false, "vda:1C", "A:500V", "CHB/Div", 1, 0},
                                           VinfCase{"Code13Fails", false, "vda:1D", "CHA/Div", "CHB/Div", 0, 0},
                                           VinfCase{"Code15Fails", false, "vdb:1F", "CHA/Div", "CHB/Div", 0, 0},
                                           VinfCase{"OhmCode3", true, "vda:13", "A:2M", "CHB/Div", 1, 0},
                                           VinfCase{"OhmCode4Empty", true, "vda:14", "A:", "CHB/Div", 1, 0},
                                           VinfCase{"OhmCode5Fails", true, "vda:15", "CHA/Div", "CHB/Div", 0, 0},
                                           VinfCase{"OhmIgnoresChannelB", true, "vdb:52", "CHA/Div", "CHB/Div", 0, 0},
                                           VinfCase{"ChannelBUsesVdiv", false, "vdb:13", "CHA/Div", "B:0.5V", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, VdbInOhmModeLeavesEveryChannelBControl) {
    ctx.rep.OhmMode = true;
    f.posDV[1].setVisible(false);
    token("vdb:72");
    EXPECT_EQ(f.chkVof[1].value(), 0);
    EXPECT_EQ(f.chkVat[1].value(), 0);
    EXPECT_EQ(f.lblVd[1].caption(), QString());
    EXPECT_FALSE(f.posDV[1].visible());
}

TEST_F(ReplyTest, DspVinfRejectsAChannelThatDoesNotExist) {
    EXPECT_THROW(ctx.replies->dspVinf(2, 0x52), ControlError);
    EXPECT_EQ(f.lblSinf[2].caption(), "Time/Div");
}

// ---- positions, time base -------------------------------------------------

struct PositionCase {
    QString token;
    int markerPos;  // top of posDV(i), or left of markT
    int slider;     // expected slider value afterwards
};

TEST_F(ReplyTest, PositionsMoveMarkersInThirtyTwipSteps) {
    const PositionCase vpa[] = {
        {"vpa:15", 330, 21}, {"vpa:65", 2730, 101}, {"vpa:29", 930, 41}, {"vpa:66", 2760, 41} /* beyond the slider */};
    for (const auto& c : vpa) {
        f.sldPosV[0].setValue(41);
        token(c.token);
        EXPECT_EQ(f.posDV[0].top(), c.markerPos) << c.token.toStdString();
        EXPECT_EQ(f.sldPosV[0].value(), c.slider) << c.token.toStdString();
    }
    token("vpb:51");
    EXPECT_EQ(f.posDV[1].top(), (0x51 - 21) * 30 + 330);
    EXPECT_EQ(f.sldPosV[1].value(), 0x51);

    const PositionCase hpo[] = {{"hpo:02", 500, 5}, {"hpo:03", 530, 3}, {"hpo:7A", 4100, 122}};
    for (const auto& c : hpo) {
        token(c.token);
        EXPECT_EQ(f.markT.left(), c.markerPos) << c.token.toStdString();
        EXPECT_EQ(f.sldPosH.value(), c.slider) << c.token.toStdString();
    }
}

TEST_F(ReplyTest, TimeBaseTableEndsAndAutomaticLamp) {
    token("hdv:54");  // 0x40 | 20
    EXPECT_EQ(f.lblHd.caption(), "5S");
    EXPECT_EQ(f.lblSinf[2].caption(), "5S");
    EXPECT_EQ(f.chkHat.value(), 1);
    EXPECT_EQ(f.chkHat.foreColor(), colors::Red);
    token("hdv:15");  // 21: empty entry
    EXPECT_EQ(f.lblHd.caption(), QString());
    EXPECT_EQ(f.lblSinf[2].caption(), QString());
    EXPECT_EQ(f.chkHat.value(), 0);
    EXPECT_EQ(f.chkHat.foreColor(), colors::ButtonText);
    token("hdv:00");
    EXPECT_EQ(f.lblHd.caption(), "1uS");
    token("hdv:5A");  // 26: outside the table, nothing changes
    EXPECT_EQ(f.lblHd.caption(), "1uS");
    EXPECT_EQ(f.chkHat.value(), 0);
    token("hdv:B4");  // bit &H80 and &H20 ignored: 20 with automatic clear
    EXPECT_EQ(f.lblHd.caption(), "5S");
}

// ---- trigger level ----------------------------------------------------------

struct LevelCase {
    const char* name;
    int source;   // optTS selected
    int zeroTop;  // top of that channel's marker
    QString token;
    int top;
    bool visible;
    int slider;
};

class TriggerLevel : public ReplyTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(TriggerLevel, MarkerFollowsTheTriggerChannelWithinLimits) {
    const auto& c = GetParam();
    f.optTS[c.source].setValue(true);
    if (c.source < 2) f.posDV[c.source].setTop(c.zeroTop);
    f.posT.setVisible(c.source == 2 ? true : false);
    token(c.token);
    EXPECT_EQ(f.posT.top(), c.top);
    EXPECT_EQ(f.posT.visible(), c.visible);
    EXPECT_EQ(f.trgLvl.value(), c.slider);
}

INSTANTIATE_TEST_SUITE_P(Levels, TriggerLevel,
                         ::testing::Values(LevelCase{"MiddleOnChannelA", 0, 330, "tlv:80", 330, true, 127},
                                           LevelCase{"MiddleOnChannelB", 1, 1920, "tlv:80", 1920, true, 127},
                                           LevelCase{"LowClampedTo2900", 0, 330, "tlv:00", 2900, true,
                                                     144 /* 255 rejected */},
                                           LevelCase{"HighRaisedTo200", 0, 330, "tlv:FF", 200, true, 144},
                                           LevelCase{"SliderTop", 0, 1200, "tlv:3E",
                                                     1200 + 66 * 30 > 2900 ? 2900 : 1200 + 66 * 30, true, 193},
                                           LevelCase{"SliderBottom", 0, 1200, "tlv:9A", 1200 - 26 * 30, true, 101},
                                           LevelCase{"ExternalHidesMarker", 2, 0, "tlv:80", 200, false, 127}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- trigger source, slope, mode --------------------------------------------

TEST_F(ReplyTest, TriggerSourceSlopeAndMode) {
    struct Case {
        QString token;
        int option;  // selected optTS
        QString source, slope, mode;
        int at;
    };
    const Case cases[] = {{"trg:00", 0, "CHA", "+", "Norm", 0}, {"trg:25", 1, "CHB", "-", "Auto", 1},
                          {"trg:02", 2, "EXT", "+", "Norm", 0}, {"trg:27", 2, "EXT", "-", "Auto", 1} /* source 3 */,
                          {"trg:04", 0, "CHA", "-", "Norm", 0}, {"trg:23", 0, "CHA", "+", "Auto", 1}};
    for (const auto& c : cases) {
        token(c.token);
        SCOPED_TRACE(c.token.toStdString());
        for (int k = 0; k < 3; ++k) EXPECT_EQ(f.optTS[k].value(), k == c.option);
        EXPECT_EQ(f.lblSinf[4].caption(), c.source);
        EXPECT_EQ(f.cmdSlp.caption(), c.slope);
        EXPECT_EQ(f.lblSinf[3].caption(), c.slope);
        EXPECT_EQ(f.lblSinf[5].caption(), c.mode);
        EXPECT_EQ(f.chkAt.value(), c.at);
        EXPECT_EQ(f.chkAt.foreColor(), c.at ? colors::Red : colors::ButtonText);
    }
}

TEST_F(ReplyTest, TriggerSourceThreeBeforeAnyOtherLeavesTheLayout) {
    token("trg:03");
    EXPECT_EQ(f.lblSinf[4].caption(), "Sour");
    for (auto& o : f.optTS) EXPECT_FALSE(o.value());
    EXPECT_EQ(f.lblSinf[5].caption(), "Norm");
}

// ---- display function ----------------------------------------------------------

TEST_F(ReplyTest, DfnOhmOnScopeTab) {
    meterMode(0);
    token("dfn:02");
    EXPECT_EQ(f.cmbFun.listIndex(), 2);
    EXPECT_TRUE(ctx.rep.OhmMode);
    EXPECT_FALSE(f.posDV[1].visible());
    EXPECT_FALSE(f.lblSinf[1].visible());
    EXPECT_TRUE(f.optFun[2].value());
    EXPECT_EQ(f.SSTab1.tab(), 0);
    token("dfn:03");  // BZ keeps ohm mode
    EXPECT_TRUE(ctx.rep.OhmMode);
    token("dfn:04");
    EXPECT_FALSE(ctx.rep.OhmMode);
    EXPECT_TRUE(f.posDV[1].visible());
    EXPECT_TRUE(f.lblSinf[1].visible());
    EXPECT_TRUE(f.optFun[4].value());
    EXPECT_FALSE(f.optFun[2].value());
}

TEST_F(ReplyTest, DfnTrendModeShowsTheTrendPanelAndRestartsThePlot) {
    f.picTrd.line(0, 0, 10, 10, colors::Red);
    f.barTrd.setValue(50);
    ctx.log.TrendBuf[3] = "&H40";
    f.chkLog1.setCaption("Stop");
    f.chkLog1.setBackColor(colors::Yellow);
    ctx.log.LogRow = 7;
    token("dfn:50");
    EXPECT_EQ(f.SSTab1.tab(), 1);
    EXPECT_EQ(f.cmbDmod.listIndex(), 4);
    EXPECT_TRUE(f.panTrd.visible());
    EXPECT_FALSE(f.grdLog.visible());
    EXPECT_EQ(f.lblDttl.caption(), " TREND PLOT ");
    EXPECT_FALSE(f.optFmt[0].visible());
    EXPECT_FALSE(f.optFmt[1].visible());
    EXPECT_EQ(f.cmdLprt.caption(), "Clr");
    EXPECT_TRUE(f.picTrd.lines().empty());
    EXPECT_EQ(f.barTrd.value(), 0);
    EXPECT_EQ(f.chkLog1.caption(), "Start");
    EXPECT_EQ(f.chkLog1.backColor(), colors::ButtonFace);
    EXPECT_EQ(ctx.log.TrendBuf[3], "&H40");  // the buffer survives a restart
    EXPECT_EQ(ctx.log.LogRow, 7);
}

TEST_F(ReplyTest, DfnLoggerModeResetsTheLogEveryTime) {
    token("dfn:50");
    for (int pass = 0; pass < 2; ++pass) {
        ctx.log.LogRow = 9;
        ctx.log.LogEnd = true;
        f.chkLog1.setCaption("Stop");
        token("dfn:30");
        EXPECT_EQ(f.cmbDmod.listIndex(), 2);
        EXPECT_FALSE(f.panTrd.visible());
        EXPECT_TRUE(f.grdLog.visible());
        EXPECT_EQ(f.lblDttl.caption(), " DATA LOGGER ");
        EXPECT_TRUE(f.optFmt[0].visible());
        EXPECT_TRUE(f.optFmt[1].visible());
        EXPECT_EQ(f.cmdLprt.caption(), "Print");
        EXPECT_EQ(ctx.log.LogRow, 1);
        EXPECT_FALSE(ctx.log.LogEnd);
        EXPECT_EQ(f.chkLog1.caption(), "Start");
    }
}

TEST_F(ReplyTest, DfnModeDigitBeyondTheListFailsAfterTheTabChange) {
    f.cmbDmod.setListIndex(1);
    token("dfn:60");
    EXPECT_EQ(f.SSTab1.tab(), 1);
    EXPECT_EQ(f.cmbDmod.listIndex(), 1);
    EXPECT_EQ(failures(), 1);
    token("dfn:00");
    EXPECT_EQ(f.SSTab1.tab(), 0);
}

TEST_F(ReplyTest, DfnFunctionEightWithoutDwellFailsAtTheList) {
    token("dfn:02");
    token("dfn:18");
    EXPECT_EQ(f.cmbFun.listIndex(), 2);
    EXPECT_TRUE(ctx.rep.OhmMode);
    EXPECT_EQ(f.SSTab1.tab(), 0);
    EXPECT_EQ(f.cmbDmod.listIndex(), -1);
    EXPECT_EQ(failures(), 1);
}

class DwellModel : public ReplyTest {
protected:
    DwellModel() : ReplyTest(QStringLiteral("R7830 ")) {}
};

TEST_F(DwellModel, DfnFunctionEightFailsAtTheButtons) {
    token("dfn:02");
    token("dfn:18");
    EXPECT_EQ(f.cmbFun.text(), "Dwell");
    EXPECT_FALSE(ctx.rep.OhmMode);
    EXPECT_TRUE(f.posDV[1].visible());
    EXPECT_TRUE(f.optFun[2].value());  // no button 8
    EXPECT_EQ(f.SSTab1.tab(), 0);
    EXPECT_EQ(f.cmbDmod.listIndex(), -1);
    token("dfn:19");  // function 9 has no list item on any model
    EXPECT_EQ(f.cmbFun.text(), "Dwell");
    EXPECT_EQ(failures(), 2);
}

TEST_F(ReplyTest, DfnRunsHandlersButTheyStayQuietWhileRxUpdateIsSet) {
    int funClicks = 0;
    f.cmbFun.onClick = [&] {
        ++funClicks;
        EXPECT_TRUE(ctx.ch.RxUpdate);
    };
    token("dfn:05");
    EXPECT_EQ(funClicks, 1);
    EXPECT_TRUE(f.optFun[5].value());
}

}  // namespace
