#include <QFile>

#include "replies/reply_fixture.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

using Line = PictureSurface::Line;

// ---- meter reading ------------------------------------------------------------

struct DrmCase {
    const char* name;
    int tab;
    QString token;
    QString lblDmm, reading, range;
};

class MeterReading : public ReplyTest, public ::testing::WithParamInterface<DrmCase> {};

TEST_P(MeterReading, GoesWhereTheSelectedTabShowsIt) {
    const auto& c = GetParam();
    f.SSTab1.setTabs(3);
    f.lblDmm.setCaption("old");
    f.dmmMrdg.setCaption("old");
    f.dmmMrge.setCaption("old");
    f.SSTab1.setTab(c.tab);
    token(c.token);
    EXPECT_EQ(f.lblDmm.caption(), c.lblDmm);
    EXPECT_EQ(f.dmmMrdg.caption(), c.reading);
    EXPECT_EQ(f.dmmMrge.caption(), c.range);
}

INSTANTIATE_TEST_SUITE_P(Tabs, MeterReading,
                         ::testing::Values(DrmCase{"ScopeTab", 0, "drm: 1.234 mVDCxyz", " 1.234 mV", "old", "old"},
                                           DrmCase{"MeterTab", 1, "drm: 1.234 mVDCxyz", "old", " 1.234", " mVD"},
                                           DrmCase{"MeterTabShort", 1, "drm:12" + Etx, "old", "12" + Etx, ""},
                                           DrmCase{"ThirdTab", 2, "drm: 1.234 mVDC", "old", "old", "old"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- logger parameters --------------------------------------------------------

TEST_F(ReplyTest, DpsDataLoggerFields) {
    meterMode(0);
    token("dps:1 00005 00100 17000" + Etx);
    EXPECT_TRUE(f.optLog[1].value());
    EXPECT_FALSE(f.optLog[0].value());
    EXPECT_EQ(f.txtLog[0].text(), "00005");
    EXPECT_EQ(f.txtLog[1].text(), "00100");
    EXPECT_EQ(f.txtLog[2].text(), "17000");
}

TEST_F(ReplyTest, DpsBadOptionDigitAppliesNothing) {
    meterMode(0);
    for (const QString& t : {QStringLiteral("dps:  00005 00100 17000"), QStringLiteral("dps:2 00005 00100 17000"),
                             QStringLiteral("dps:x 00005"), QStringLiteral("dps:")}) {
        token(t);
        EXPECT_TRUE(f.optLog[0].value()) << t.toStdString();
        EXPECT_EQ(f.txtLog[0].text(), "00001") << t.toStdString();
        EXPECT_EQ(f.txtLog[2].text(), "17000") << t.toStdString();
    }
    EXPECT_EQ(failures(), 4);
}

// The reference and the limits belong to the setting panel: its boxes take them
// while it is shown, whichever other panel was shown before.
struct SettingDpsCase {
    const char* name;
    int mode;
    bool settingShown, loggerShown;
    QString token;
    QString set0, set1;
};

void PrintTo(const SettingDpsCase& c, std::ostream* os) { *os << c.name; }

class SettingParameters : public ReplyTest, public ::testing::WithParamInterface<SettingDpsCase> {};

TEST_P(SettingParameters, FillTheSettingBoxesOnlyWhileTheirPanelShows) {
    const auto& c = GetParam();
    meterMode(c.mode);
    f.picSet.setVisible(c.settingShown);
    f.picSwin[0].setVisible(c.loggerShown);
    token(c.token);
    EXPECT_EQ(f.txtSet[0].text(), c.set0);
    EXPECT_EQ(f.txtSet[1].text(), c.set1);
    EXPECT_EQ(f.txtLog[0].text(), "00001");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SettingParameters,
    ::testing::Values(
        SettingDpsCase{"RelativeShown", 2, true, false, "dps:+1.000mV", "+1.000mV", "-010.0mV"},
        SettingDpsCase{"RelativeHidden", 2, false, true, "dps:+1.000mV", "-1.234mV", "-010.0mV"},
        SettingDpsCase{"CompareShown", 3, true, false, "dps:+2.000mV -3.000mV" + Etx, "+2.000mV", "-3.000mV"},
        SettingDpsCase{"CompareHiddenLoggerPanelShown", 3, false, true, "dps:+2.000mV -3.000mV", "-1.234mV",
                       "-010.0mV"},
        SettingDpsCase{"CompareHidden", 3, false, false, "dps:+2.000mV -3.000mV", "-1.234mV", "-010.0mV"},
        SettingDpsCase{"RecordHasNone", 1, true, true, "dps:1 00005 00100 17000", "-1.234mV", "-010.0mV"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpanCase {
    const char* name;
    QString span;  // character 25 onwards
    QString lblStm;
    int failures;
};

class TrendParameters : public ReplyTest, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(TrendParameters, OffsetScaleAndSpan) {
    const auto& c = GetParam();
    meterMode(4);
    f.lblStm.setCaption("kept");
    f.vdtrd[3].setCaption("kept");
    token("dps:1  +0.50V  100mV    " + c.span);
    EXPECT_TRUE(f.optLog[1].value());
    EXPECT_EQ(f.txtLog[0].text(), "+0.50V");
    EXPECT_EQ(f.vdtrd[7].caption(), "+0.50V");
    EXPECT_EQ(f.txtLog[1].text(), "100mV");
    EXPECT_EQ(f.vdtrd[1].caption(), "100mV");
    EXPECT_EQ(f.vdtrd[2].caption(), "100mV");
    EXPECT_EQ(f.lblStm.caption(), c.lblStm);
    EXPECT_EQ(f.vdtrd[3].caption(), c.lblStm);
    EXPECT_EQ(failures(), c.failures);
    EXPECT_EQ(ctx.log.SpanIdx, 0);
}

INSTANTIATE_TEST_SUITE_P(Spans, TrendParameters,
                         ::testing::Values(SpanCase{"Zero", "0", "20Sec", 0}, SpanCase{"B", "B", "10Hour", 0},
                                           SpanCase{"LowerB", "b" + Etx, "10Hour", 0}, SpanCase{"C", "C", "", 0},
                                           SpanCase{"D", "D", "kept", 1}, SpanCase{"F", "F", "kept", 1},
                                           SpanCase{"Missing", "", "kept", 1}, SpanCase{"Etx", Etx, "kept", 1},
                                           SpanCase{"NotHex", "G", "kept", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- statistics ------------------------------------------------------------------

TEST_F(ReplyTest, DrpRecordModeFieldsAndShortToken) {
    meterMode(1);
    const QString max = "MAX-VALUE-17CHARS", avg = "AVG-VALUE-17CHARS", min = "MIN-VALUE-17CHARS";
    token("drp:" + max + avg + min + "000123" + "01:02:03");
    EXPECT_EQ(f.lblYdg[0].caption(), max);
    EXPECT_EQ(f.lblYdg[1].caption(), avg);
    EXPECT_EQ(f.lblYdg[2].caption(), min);
    EXPECT_EQ(f.lblYdg[3].caption(), "000123");
    EXPECT_EQ(f.lblYdg[4].caption(), "01:02:03");

    token("drp:" + max + avg + "MIN" + Etx);
    EXPECT_EQ(f.lblYdg[2].caption(), "MIN" + Etx);
    EXPECT_EQ(f.lblYdg[3].caption(), QString());
    EXPECT_EQ(f.lblYdg[4].caption(), QString());
}

TEST_F(ReplyTest, DrpLayoutsOfRelativeAndCompare) {
    const QString t = "drp:AAAAAAAABBBBBBBBCCCCCCCCDDDDDDDDEEEEEEEE";
    meterMode(2);
    token(t);
    const char* relative[5] = {"AAAAAAAA", "BBBBBBBB", "CCCCCCC", "CDDDDDD", "DDEEEEEE"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(f.lblYdg[k].caption(), relative[k]) << k;
    meterMode(3);
    token(t);
    const char* compare[5] = {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDD", "DDEEEEEE"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(f.lblYdg[k].caption(), compare[k]) << k;
}

TEST_F(ReplyTest, DrpIgnoredOutsideTheStatisticsModes) {
    for (int mode : {0, 4}) {
        meterMode(mode);
        token("drp:12345678");
        EXPECT_EQ(f.lblYdg[0].caption(), QString()) << mode;
    }
    meterMode(1);
    f.SSTab1.setTab(0);
    token("drp:12345678");
    EXPECT_EQ(f.lblYdg[0].caption(), QString());
}

// ---- trend points ----------------------------------------------------------------

class TrendPoints : public ReplyTest {
protected:
    TrendPoints() { token("dfn:50"); }
    void point(int i, const QString& value) {
        token(QStringLiteral("drt:%1 ").arg(i, 3, 10, QLatin1Char('0')) + value);
    }
    std::vector<Line> lines() const { return f.picTrd.lines(); }
};

TEST_F(TrendPoints, FirstPointsDrawRedSegments) {
    point(0, "52");
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(ctx.log.TrendBuf[0], "&H52");
    point(1, "53");
    point(2, "52" + Etx);  // the frame's ETX lies beyond the value field
    const std::vector<Line> expected = {{750, 1200, 780, 1230, colors::Red, PictureSurface::Style::Solid},
                                        {780, 1230, 810, 1200, colors::Red, PictureSurface::Style::Solid}};
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(f.barTrd.value(), 2);
    EXPECT_EQ(ctx.rep.TrendIdx, 2);
}

TEST_F(TrendPoints, EqualValuesDrawAHorizontalSegment) {
    point(4, "2A");
    point(5, "2a");
    ASSERT_EQ(lines().size(), 2u);  // point 4 is drawn from the never-written entry 3
    EXPECT_EQ(lines()[0], (Line{840, -1260, 870, 0, colors::Red, PictureSurface::Style::Solid}));
    EXPECT_EQ(lines()[1], (Line{870, 0, 900, 0, colors::Red, PictureSurface::Style::Solid}));
}

TEST_F(TrendPoints, IndexOutsideTheBarStoresAndDrawsNothing) {
    point(7, "40");
    for (const QString& t : {QStringLiteral("drt:120 40"), QStringLiteral("drt:999 40")}) {
        token(t);
        EXPECT_EQ(f.barTrd.value(), 7);
        EXPECT_EQ(lines().size(), 1u);
    }
    for (const auto& e : ctx.log.TrendBuf) EXPECT_TRUE(e.isEmpty() || e == "&H40");
}

TEST_F(TrendPoints, BadValueIsStoredButCannotBeDrawn) {
    point(0, "10");
    point(1, "ZZ");
    EXPECT_EQ(ctx.log.TrendBuf[1], "&HZZ");
    EXPECT_EQ(f.barTrd.value(), 1);
    point(2, "10");  // drawn from the bad entry: fails as well
    EXPECT_EQ(ctx.log.TrendBuf[2], "&H10");
    point(3, "1" + Etx);  // one digit and the frame's ETX
    EXPECT_EQ(ctx.log.TrendBuf[3], "&H1" + Etx);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(failures(), 3);
    point(4, "10");
    point(5, "11");
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(TrendPoints, LastPointIsDrawnThenTheTrendFileIsWritten) {
    f.txtFn[1].setText("trend119");
    const QString file = ctx.link.ProgramFolder + "/trend119.trd";
    ctx.log.TrendBuf[118] = "&HZZ";
    point(119, "56");  // the segment cannot be drawn: no file
    EXPECT_FALSE(QFile::exists(file));
    ctx.log.TrendBuf[118] = "&H55";
    point(119, "56");
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0],
              (Line{4290, 85 * 30 - 1260, 4320, 86 * 30 - 1260, colors::Red, PictureSurface::Style::Solid}));
    EXPECT_EQ(f.barTrd.value(), 119);
    EXPECT_EQ(failures(), 1);
}

TEST_F(TrendPoints, IndexFieldIsANumberWithBlanksIgnored) {
    token("drt: 3  20");
    EXPECT_EQ(ctx.log.TrendBuf[3], "&H20");
    token("drt:x   21");  // no leading digits: point 0
    EXPECT_EQ(ctx.log.TrendBuf[0], "&H21");
    EXPECT_EQ(f.barTrd.value(), 0);
}

// ---- logger rows ------------------------------------------------------------------
// The row rule itself is shared with the recall and tested there (tests/logger).

TEST_F(ReplyTest, LogRowFieldsClipToAShortToken) {
    meterMode(0);
    ctx.log.LogRow = 1;
    token("drt:12" + Etx);
    EXPECT_EQ(f.grdLog.textMatrix(1, 0), "12" + Etx);
    EXPECT_EQ(f.grdLog.textMatrix(1, 1), QString());
    EXPECT_EQ(ctx.log.LogRow, 2);
}

// ---- meter range and status --------------------------------------------------------

TEST_F(ReplyTest, DrgOnlyOnTheMeterTab) {
    token("drg:08");
    EXPECT_EQ(f.chkDmAt.value(), 0);
    meterMode(0);
    token("drg:0F");
    EXPECT_EQ(f.chkDmAt.value(), 1);
    EXPECT_EQ(f.chkDmAt.foreColor(), colors::Red);
    token("drg:F7");
    EXPECT_EQ(f.chkDmAt.value(), 0);
    EXPECT_EQ(f.chkDmAt.foreColor(), colors::ButtonText);
}

struct StatusCase {
    const char* name;
    int tab, mode;
    QString token;
    int mhld, sgl, hold, sub;
    bool drtReady;
    QString log1;
};

class Status : public ReplyTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Status, LampsByTabAndMode) {
    const auto& c = GetParam();
    f.SSTab1.setTab(c.tab);
    f.cmbDmod.setListIndex(c.mode);
    token(c.token);
    EXPECT_EQ(f.chkMhld.value(), c.mhld);
    EXPECT_EQ(f.chkMhld.foreColor(), c.mhld ? colors::Red : colors::ButtonText);
    EXPECT_EQ(f.chkSgl.value(), c.sgl);
    EXPECT_EQ(f.chkSgl.foreColor(), colors::ButtonText);
    EXPECT_EQ(f.chkHold.value(), c.hold);
    EXPECT_EQ(f.chkSub.value(), c.sub);
    EXPECT_EQ(ctx.log.DrtReady, c.drtReady);
    EXPECT_EQ(f.chkLog1.caption(), c.log1);
    EXPECT_EQ(f.chkLog1.backColor(), c.log1 == "Stop" ? colors::Yellow : colors::ButtonFace);
}

INSTANTIATE_TEST_SUITE_P(Modes, Status,
                         ::testing::Values(StatusCase{"ScopeAll", 0, 0, "sts:FF", 1, 1, 0, 0, false, "Start"},
                                           StatusCase{"ScopeHoldOnly", 0, 0, "sts:01", 1, 0, 0, 0, false, "Start"},
                                           StatusCase{"Record", 1, 1, "sts:FF", 0, 0, 1, 1, false, "Start"},
                                           StatusCase{"RelativePause", 1, 2, "sts:58", 0, 0, 0, 1, false, "Start"},
                                           StatusCase{"LoggerRunningReady", 1, 0, "sts:50", 0, 0, 0, 0, true, "Stop"},
                                           StatusCase{"TrendReady", 1, 4, "sts:40", 0, 0, 0, 0, true, "Start"},
                                           StatusCase{"Compare", 1, 3, "sts:FF", 0, 0, 0, 0, false, "Start"},
                                           StatusCase{"NoMode", 1, -1, "sts:FF", 0, 0, 0, 0, false, "Start"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, StsEndOfLogTwiceMarksOnce) {
    meterMode(0);
    f.cmdLoad[1].setEnabled(false);
    token("sts:10");
    EXPECT_EQ(f.chkLog1.caption(), "Stop");
    ctx.log.LogRow = 3;
    token("sts:00");
    EXPECT_EQ(f.grdLog.textMatrix(3, 1), "--EOD---");
    EXPECT_TRUE(ctx.log.LogEnd);
    EXPECT_FALSE(f.cmdLoad[1].enabled());  // LogEnd was not set before
    EXPECT_EQ(fakes.beeper.count, 1);
    EXPECT_EQ(f.chkLog1.caption(), "Start");
    EXPECT_EQ(f.chkLog1.backColor(), colors::ButtonFace);

    ctx.log.LogRow = 4;
    token("sts:00");
    EXPECT_EQ(f.grdLog.textMatrix(4, 1), QString());
    EXPECT_EQ(fakes.beeper.count, 1);
    EXPECT_FALSE(f.cmdLoad[1].enabled());
}

TEST_F(ReplyTest, StsStopAfterRecallEnablesLoad) {
    meterMode(4);
    f.cmdLoad[1].setEnabled(false);
    ctx.log.LogEnd = true;
    f.chkLog1.setCaption("Stop");
    token("sts:00");
    EXPECT_TRUE(f.cmdLoad[1].enabled());
    EXPECT_EQ(fakes.beeper.count, 1);
}

TEST_F(ReplyTest, StsStoppedWhileShownStoppedChangesNothingElse) {
    meterMode(0);
    ctx.log.LogRow = 2;
    token("sts:00");
    EXPECT_FALSE(ctx.log.LogEnd);
    EXPECT_EQ(f.grdLog.textMatrix(2, 1), QString());
    EXPECT_EQ(fakes.beeper.count, 0);
}

// ---- identity ---------------------------------------------------------------------

TEST_F(ReplyTest, SidAndSimFromAStartUpFrame) {
    frame("sid:Rovozo Meter 2,sim:R7830");
    EXPECT_EQ(f.frmMain.caption(), "Rovozo Meter 2");
    EXPECT_EQ(ctx.link.ModelId, "R7830" + Etx);  // five characters and the frame's ETX
    token("sim:R7710 xyz");
    EXPECT_EQ(ctx.link.ModelId, "R7710 ");  // six characters, untrimmed
    token("sid:" + QString(40, QLatin1Char('N')));
    EXPECT_EQ(f.frmMain.caption(), QString(30, QLatin1Char('N')));
    token("sid:");
    EXPECT_EQ(f.frmMain.caption(), QString());
}

// ---- any token on any state ---------------------------------------------------------

TEST_F(ReplyTest, EveryKeyWithOddValuesOnEveryStateStaysInside) {
    const char* keys[] = {"vda", "vdb", "vpa", "vpb", "hdv", "hpo", "tlv", "trg", "dfn",
                          "drm", "dps", "drp", "drt", "drg", "sts", "sid", "sim"};
    const QString values[] = {"",         ":",   ":" + Etx,
                              ":F",       ":FF", ":00",
                              ":99",      ":9Z", QString(80, QChar(0xFF)),
                              ": 999 ZZ", ":-1", ":" + QString(3, QChar(0))};
    for (int state = 0; state < 12; ++state) {
        f.SSTab1.setTab(state % 2);
        f.cmbDmod.setListIndex(state % 6 - 1);
        f.panTrd.setVisible(state % 3 == 0);
        ctx.rep.OhmMode = state % 4 == 1;
        ctx.log.LogRow = static_cast<std::int16_t>(state * 3);
        for (const char* k : keys)
            for (const QString& v : values) token(QLatin1String(k) + v);
    }
    // dspSinf contains every failure, so what can go wrong is a crash (caught under the
    // sanitizers), a message box or the program ending on a malformed answer.
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_FALSE(fakes.terminator.ended);
    EXPECT_GT(failures(), 0);
}

}  // namespace
