// The scope screen: graticule, traces, trigger marker, header replay, meter text.
#include <gtest/gtest.h>

#include <QStringList>

#include "replies/label_tables.h"
#include "protocol/waveform_record.h"
#include "scope/waveform.h"
#include "scope_fixture.h"

namespace rovozo::test {
namespace {

using Line = PictureSurface::Line;
using Style = PictureSurface::Style;

struct WaveformTest : ::testing::Test {
    ScopeFixture fx;
    QStringList tokens;
    WaveformTest() {
        fx.ctx->waveform->tokenSink = [this](const QString& t) { tokens << t; };
        fx.form().chkVof[0].setValue(1);
        fx.form().chkVof[1].setValue(1);
        fx.sent().clear();
    }
    void draw(const RecordBuilder& r) {
        r.into(*fx.ctx);
        fx.ctx->ch.RxUpdate = true;
        fx.ctx->waveform->dspWfm(protocol::WaveformRecord(fx.ctx->ch.RxBuf.data()));
        fx.ctx->ch.RxUpdate = false;
    }
    std::vector<Line> linesOf(Color c) const {
        std::vector<Line> out;
        for (const auto& l : fx.ctx->form.picScope.lines())
            if (l.color == c) out.push_back(l);
        return out;
    }
};

TEST_F(WaveformTest, GraticuleIsFixedWithExactLines) {
    const Color Y = rgb(255, 255, 0), P = rgb(255, 255, 128);
    const std::vector<Line> expected = {
        {480, 330, 4230, 330, Y, Style::Solid}, {480, 3030, 4230, 3030, Y, Style::Solid},
        {480, 330, 480, 3030, P, Style::Solid}, {4230, 330, 4230, 3030, P, Style::Solid},
        {480, 480, 4230, 480, Y, Style::Dot},   {480, 1080, 4230, 1080, Y, Style::Dot},
        {480, 1680, 4230, 1680, Y, Style::Dot}, {480, 2280, 4230, 2280, Y, Style::Dot},
        {480, 2880, 4230, 2880, Y, Style::Dot}, {1230, 330, 1230, 3030, P, Style::Dot},
        {1980, 330, 1980, 3030, P, Style::Dot}, {2730, 330, 2730, 3030, P, Style::Dot},
        {3480, 330, 3480, 3030, P, Style::Dot},
    };
    EXPECT_EQ(fx.form().picScope.fixedLines(), expected);
    draw(RecordBuilder());
    EXPECT_EQ(fx.form().picScope.fixedLines(), expected) << "a record must not touch the graticule";
}

TEST_F(WaveformTest, TracesFollowTheGeometry) {
    RecordBuilder r;
    r.a(0, 21).a(1, 101).b(123, 0).b(124, 255);
    draw(r);
    const auto a = linesOf(colors::Red), b = linesOf(colors::Green);
    ASSERT_EQ(a.size(), 124u);
    ASSERT_EQ(b.size(), 124u);
    EXPECT_EQ(a[0], (Line{510, 460, 540, 2860, colors::Red, Style::Solid}));
    EXPECT_EQ(b[123], (Line{4200, -170, 4230, 7480, colors::Green, Style::Solid}));
    // Segment k of A comes before segment k of B.
    const auto& all = fx.form().picScope.lines();
    EXPECT_EQ(all[0].color, colors::Red);
    EXPECT_EQ(all[1].color, colors::Green);
}

struct SuppressCase {
    int point;           // channel A point holding 240
    int missingSegment;  // segment not drawn, -1 for none
};

class SuppressTest : public WaveformTest, public ::testing::WithParamInterface<SuppressCase> {};

TEST_P(SuppressTest, Value240EndsNoSegmentOnChannelAOnly) {
    const auto c = GetParam();
    RecordBuilder r;
    r.a(c.point, 240).b(c.point, 240);
    draw(r);
    const auto a = linesOf(colors::Red);
    EXPECT_EQ(a.size(), c.missingSegment < 0 ? 124u : 123u);
    for (const auto& l : a) EXPECT_NE(l.x2, 510 + 30 * c.missingSegment) << "segment ending at the 240 point";
    // The segment starting at the point is drawn from the 240 level.
    if (c.point < 124) {
        bool startsThere = false;
        for (const auto& l : a) startsThere |= (l.x1 == 510 + 30 * c.point && l.y1 == 7030);
        EXPECT_TRUE(startsThere);
    }
    EXPECT_EQ(linesOf(colors::Green).size(), 124u) << "channel B has no 240 rule";
}

INSTANTIATE_TEST_SUITE_P(Points, SuppressTest,
                         ::testing::Values(SuppressCase{0, -1}, SuppressCase{1, 1}, SuppressCase{60, 60},
                                           SuppressCase{124, 124}));

struct VisibilityCase {
    int vofA, vofB;
    bool ohm;
    size_t redCount, greenCount;
};

class TraceVisibilityTest : public WaveformTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(TraceVisibilityTest, OnOffBoxesAndOhmMode) {
    const auto c = GetParam();
    fx.form().chkVof[0].setValue(c.vofA);
    fx.form().chkVof[1].setValue(c.vofB);
    fx.ctx->rep.OhmMode = c.ohm;
    draw(RecordBuilder());
    EXPECT_EQ(linesOf(colors::Red).size(), c.redCount);
    EXPECT_EQ(linesOf(colors::Green).size(), c.greenCount);
    EXPECT_EQ(fx.form().lblDmm.caption(), " 1.234 V  ");
}

INSTANTIATE_TEST_SUITE_P(Boxes, TraceVisibilityTest,
                         ::testing::Values(VisibilityCase{1, 1, false, 124, 124}, VisibilityCase{1, 1, true, 124, 0},
                                           VisibilityCase{0, 1, false, 0, 124}, VisibilityCase{1, 0, false, 124, 0},
                                           VisibilityCase{0, 0, false, 0, 0}, VisibilityCase{0, 1, true, 0, 0}));

TEST_F(WaveformTest, EachRecordReplacesThePreviousTracesWithoutGrowing) {
    draw(RecordBuilder());
    const auto* data = fx.form().picScope.lines().data();
    const auto capacity = fx.form().picScope.lines().capacity();
    EXPECT_GE(capacity, 248u);
    RecordBuilder other;
    other.a(10, 200);
    for (int i = 0; i < 50; ++i) draw(i % 2 ? other : RecordBuilder());
    EXPECT_EQ(fx.form().picScope.lines().size(), 248u);
    EXPECT_EQ(fx.form().picScope.lines().data(), data) << "no reallocation per record";
    EXPECT_EQ(fx.form().picScope.lines().capacity(), capacity);
}

struct MarkerCase {
    const char* name;
    int source;       // optTS index selected, -1 none
    const char* tlv;  // code at offsets 21, 22
    int usedOffset;   // record offset whose byte places the marker
    bool visible;
};

class MarkerTest : public WaveformTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, TriggerMarkerIsClampedBySource) {
    const auto c = GetParam();
    if (c.source >= 0) fx.form().optTS[static_cast<size_t>(c.source)].setValue(true);
    RecordBuilder r;
    r.setText(21, c.tlv);
    // Distinct samples so that the byte used can be told apart.
    for (int i = 29; i < 279; ++i) r.bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i % 200 + 20);
    draw(r);
    EXPECT_EQ(fx.form().markT.top(), 30 * r.bytes[static_cast<size_t>(c.usedOffset)] - 300);
    EXPECT_EQ(fx.form().markT.visible(), c.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MarkerTest,
    ::testing::Values(MarkerCase{"ChaFF", 0, "FF", 122 + 27, true}, MarkerCase{"Cha40", 0, "40", 64 + 27, true},
                      MarkerCase{"Chb10", 1, "10", 123 + 27, true}, MarkerCase{"ChbF0", 1, "F0", 240 + 27, true},
                      MarkerCase{"ExtFF", 2, "FF", 255 + 27, false}, MarkerCase{"NoneFF", -1, "FF", 255 + 27, true},
                      MarkerCase{"LowerCase", 2, "a0", 160 + 27, false},
                      MarkerCase{"StopsAtNonHex", -1, "7G", 7 + 27, true},
                      MarkerCase{"NoHexAtAll", -1, "zz", 0 + 27, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveformTest, MarkerShownAgainAfterSourceLeavesExt) {
    fx.form().optTS[2].setValue(true);
    draw(RecordBuilder());
    EXPECT_FALSE(fx.form().markT.visible());
    fx.form().optTS[0].setValue(true);
    draw(RecordBuilder());
    EXPECT_TRUE(fx.form().markT.visible());
}

TEST_F(WaveformTest, HeaderReplaysOnlyChangedCodes) {
    RecordBuilder first;
    draw(first);
    EXPECT_EQ(tokens,
              (QStringList{"dfn:00", "vda:52", "vdb:52", "hdv:0A", "vpa:29", "vpb:51", "trg:20", "tlv:80", "hpo:05"}));
    tokens.clear();
    RecordBuilder same;  // same codes, other samples and uninterpreted bytes
    same.a(3, 99).setText(4, "qqq").setText(23, "zz");
    draw(same);
    EXPECT_TRUE(tokens.isEmpty()) << tokens.join(",").toStdString();

    RecordBuilder changed;
    changed.setText(11, "13").setText(25, "7A");
    draw(changed);
    EXPECT_EQ(tokens, (QStringList{"vdb:13", "hpo:7A"}));
    EXPECT_EQ(fx.ctx->scope.WfmHdr[2], "13");
    EXPECT_TRUE(fx.sent().isEmpty()) << "replaying the header sends nothing";
}

TEST_F(WaveformTest, HeaderCodeBytesBecomeCharacters) {
    RecordBuilder r;
    r.bytes[9] = 0xB5;
    r.bytes[10] = 0;
    draw(r);
    ASSERT_GE(tokens.size(), 2);
    EXPECT_EQ(tokens[1], QString("vda:") + QChar(0xB5) + QChar(0));
}

TEST_F(WaveformTest, RejectedTokenDoesNotStopTheRecord) {
    fx.ctx->waveform->tokenSink = [this](const QString& t) {
        tokens << t;
        if (t.startsWith("vda")) throw std::runtime_error("bad token");
    };
    draw(RecordBuilder());
    EXPECT_EQ(tokens.size(), 9);
    EXPECT_EQ(fx.form().picScope.lines().size(), 248u);
    EXPECT_EQ(fx.form().lblDmm.caption(), " 1.234 V  ");
}

struct FlagCase {
    std::uint8_t flag;
    const char* caption;
};

class FlagTest : public WaveformTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagTest, ReferenceBitCaptionsChannelBMarker) {
    RecordBuilder r;
    r.bytes[27] = GetParam().flag;
    draw(r);
    EXPECT_EQ(fx.form().posDV[1].caption(), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagTest,
                         ::testing::Values(FlagCase{0, "CHB"}, FlagCase{2, "REF"}, FlagCase{3, "REF"},
                                           FlagCase{0xFD, "CHB"}, FlagCase{'2', "REF"}, FlagCase{'1', "CHB"}));

TEST_F(WaveformTest, UnchangedFlagLeavesTheCaption) {
    RecordBuilder r;
    r.bytes[27] = 2;
    draw(r);
    fx.form().posDV[1].setCaption("CHB");  // e.g. set by someone else meanwhile
    draw(r);
    EXPECT_EQ(fx.form().posDV[1].caption(), "CHB");
    r.bytes[27] = 6;
    draw(r);
    EXPECT_EQ(fx.form().posDV[1].caption(), "REF");
}

TEST_F(WaveformTest, MeterTextTakesAllTenBytes) {
    RecordBuilder r;
    const std::uint8_t text[10] = {'-', '0', '.', '5', 0xB5, 'V', 0, 0x81, 0xFF, ' '};
    std::copy(std::begin(text), std::end(text), r.bytes.begin() + 279);
    draw(r);
    const QString shown = fx.form().lblDmm.caption();
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown.left(4), "-0.5");
    EXPECT_EQ(shown[4], QChar(0xB5));
    EXPECT_EQ(shown[6], QChar(0));
    EXPECT_EQ(shown[8], QChar(0xFF));
}

}  // namespace
}  // namespace rovozo::test

namespace rovozo::test {
namespace {

// The header replay through the real reply interpreter: effects, not calls.
struct WaveformReplayTest : ::testing::Test {
    ScopeFixture fx;
    WaveformReplayTest() {
        fx.ctx->ch.RxUpdate = true;
        fx.ctx->labels->initList();
        fx.ctx->ch.RxUpdate = false;
        fx.sent().clear();
    }
    void draw(const RecordBuilder& r) {
        r.into(*fx.ctx);
        fx.ctx->ch.RxUpdate = true;
        fx.ctx->waveform->scopeDraw();
        fx.ctx->ch.RxUpdate = false;
    }
};

TEST_F(WaveformReplayTest, SettingsReachTheReadoutsOnceAndSendNothing) {
    RecordBuilder r;  // vda 52: 0.2V, AC, shown; hpo 05
    draw(r);
    auto& f = fx.form();
    EXPECT_EQ(f.lblSinf[0].caption(), "A:0.2V");
    EXPECT_EQ(f.chkVof[0].value(), 1);
    EXPECT_EQ(f.sldPosH.value(), 5);
    EXPECT_EQ(f.markT.left(), (5 - 2) * 30 + 500);
    EXPECT_EQ(f.picScope.lines().size(), 248u) << "channels switched on by the record itself";
    EXPECT_TRUE(fx.sent().isEmpty()) << fx.sent().join("|").toStdString();

    f.lblSinf[0].setCaption("untouched");
    draw(r);
    EXPECT_EQ(f.lblSinf[0].caption(), "untouched") << "an unchanged code is not replayed";
    r.setText(9, "53");
    draw(r);
    EXPECT_EQ(f.lblSinf[0].caption(), "A:0.5V");
}

TEST_F(WaveformReplayTest, SourceChangeMovesTheMarkerFromTheNextRecordOn) {
    RecordBuilder r;
    r.setText(19, "22").setText(21, "FF");  // external trigger, level FF
    draw(r);
    EXPECT_TRUE(fx.form().optTS[2].value());
    EXPECT_TRUE(fx.form().markT.visible()) << "the source was read before the replay";
    draw(r);
    EXPECT_FALSE(fx.form().markT.visible());
}

}  // namespace
}  // namespace rovozo::test
