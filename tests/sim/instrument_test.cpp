#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

#include "sim/instrument.h"
#include "sim_support.h"

using namespace rovozo::sim;
using rovozo::sim::test::content;
using rovozo::sim::test::field;
using rovozo::sim::test::quiet;

namespace {

const QByteArray kAck("\x02\x06\x03", 3);
const QByteArray kEnq("\x02\x05\x03", 3);

// ---------------------------------------------------------------- vocabulary

struct VocabularyCase {
    const char* setup;  // commands sent first (answers not checked), "" for none
    const char* command;
    const char* pattern;  // full match of the answer's content; "ACK" / "ENQ" for status answers
};

class Vocabulary : public ::testing::TestWithParam<VocabularyCase> {};

TEST_P(Vocabulary, EveryCommandGetsAWellFormedAnswer) {
    const VocabularyCase& c = GetParam();
    Instrument inst(quiet());
    if (*c.setup) inst.answer(c.setup);
    const QByteArray a = inst.answer(c.command);
    ASSERT_GE(a.size(), 3) << c.command;
    ASSERT_EQ(a.front(), '\x02');
    ASSERT_EQ(a.back(), '\x03');
    if (QByteArray(c.pattern) == "ACK") {
        EXPECT_EQ(a, kAck) << c.command;
    } else if (QByteArray(c.pattern) == "ENQ") {
        EXPECT_EQ(a, kEnq) << c.command;
    } else {
        const QString text = QString::fromLatin1(content(a));
        const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(c.pattern)),
                                    QRegularExpression::DotMatchesEverythingOption);
        EXPECT_TRUE(re.match(text).hasMatch()) << c.command << " -> " << text.toStdString();
        // Content never holds the framing bytes.
        EXPECT_FALSE(content(a).contains('\x02') || content(a).contains('\x03')) << c.command;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Vocabulary,
    ::testing::Values(
        VocabularyCase{"", "VDA??", "vda:45"}, VocabularyCase{"", "VDB??", "vdb:46"},
        VocabularyCase{"", "VDAup;VDA??", "vda:46"}, VocabularyCase{"", "VDAdn;VDA??", "vda:44"},
        VocabularyCase{"", "VDBup;VDB??", "vdb:47"}, VocabularyCase{"", "VDBdn;VDB??", "vdb:45"},
        VocabularyCase{"", "VDAac;VDA??", "vda:55"}, VocabularyCase{"VDAac", "VDAdc;VDA??", "vda:45"},
        VocabularyCase{"", "VDAat;VDA??", "vda:64"}, VocabularyCase{"VDAat", "VDAmn;VDA??", "vda:44"},
        VocabularyCase{"", "VDBof;VDB??", "vdb:06"}, VocabularyCase{"VDBof", "VDBon;VDB??", "vdb:46"},
        VocabularyCase{"", "VDBat;VDB??", "vdb:65"}, VocabularyCase{"", "VPA??", "vpa:2F"},
        VocabularyCase{"", "VPB??", "vpb:5F"}, VocabularyCase{"", "VPA15;VPA??;TLV??", "vpa:15,tlv:80"},
        VocabularyCase{"", "VPB65;VPB??;TLV??", "vpb:65,tlv:80"}, VocabularyCase{"", "HDV??", "hdv:09"},
        VocabularyCase{"", "HDVup;HDV??", "hdv:0A"}, VocabularyCase{"", "HDVdn;HDV??", "hdv:08"},
        VocabularyCase{"", "HDVat;HDV??", "hdv:48"}, VocabularyCase{"HDVat", "HDVmn;HDV??", "hdv:08"},
        VocabularyCase{"", "HPO??", "hpo:05"}, VocabularyCase{"", "HPO7A;HPO??", "hpo:7A"},
        VocabularyCase{"", "TLV??", "tlv:80"}, VocabularyCase{"", "TLV9A;TLV??", "tlv:9A"},
        VocabularyCase{"", "TRG??", "trg:20"}, VocabularyCase{"", "TRGsb;TRG??;TLV6F;TLV??", "trg:21,tlv:6F"},
        VocabularyCase{"", "TRGse;TRG??;TLV3E;TLV??", "trg:22,tlv:3E"},
        VocabularyCase{"TRGsb", "TRGsa;TRG??;TLV6F;TLV??", "trg:20,tlv:6F"},
        VocabularyCase{"", "TRGl-;TRG??", "trg:24"}, VocabularyCase{"TRGl-", "TRGl+;TRG??", "trg:20"},
        VocabularyCase{"", "TRGnr;TRG??", "trg:00"}, VocabularyCase{"TRGnr", "TRGat;TRG??", "trg:20"},
        VocabularyCase{"", "TRGso;STS??", "sts:02"}, VocabularyCase{"TRGso", "TRGsf;STS??", "sts:00"},
        VocabularyCase{"", "DHDon;STS??", "sts:01"}, VocabularyCase{"DHDon", "DHDof;STS??", "sts:00"},
        VocabularyCase{"", "STS??", "sts:00"}, VocabularyCase{"DFN20", "DPC00;STS??", "sts:00"},
        VocabularyCase{"DFN10", "DPC02;STS??", "sts:00"}, VocabularyCase{"DFN10", "DPC04;STS??", "sts:50"},
        VocabularyCase{"", "DFN??", "dfn:00"}, VocabularyCase{"", "DFN00;DFN??;VDA??;VDB??", "dfn:00,vda:45,vdb:46"},
        VocabularyCase{"", "DFN00;VDA??;VDB??;VPA??;VPB??;HDV??;HPO??;TRG??;DFN??;STS??",
                       "vda:45,vdb:46,vpa:2F,vpb:5F,hdv:09,hpo:05,trg:20,dfn:00,sts:00"},
        VocabularyCase{"", "DFN12;DFN??;DPS??", "dfn:12,dps:0 00001 00000 17000"},
        VocabularyCase{"", "DFN54;DFN??", "dfn:54"}, VocabularyCase{"", "DRG??", "drg:09"},
        VocabularyCase{"DFN10", "DRGup;DRG??", "drg:02"}, VocabularyCase{"DFN10", "DRGdn;DRG??", "drg:00"},
        VocabularyCase{"DFN10;DRGmn", "DRGat;DRG??", "drg:09"}, VocabularyCase{"DFN10", "DRGmn;DRG??", "drg:01"},
        VocabularyCase{"DFN10", "DPS??", "dps:0 00001 00000 17000"},
        VocabularyCase{"DFN10", "DPS1,00005,00010,00500;DPS??", "dps:1 00005 00010 00500"},
        VocabularyCase{"DFN30", "DPS-1.234mV;DPS??", "dps:-1.234mV"},
        VocabularyCase{"DFN40", "DPS+1.300 V,+1.200 V;DPS??", "dps:\\+1\\.300 V \\+1\\.200 V"},
        VocabularyCase{"DFN50", "DPS1,0,1,A;DPS??", "dps:1 +0V +1V A"}, VocabularyCase{"DFN20", "DPS??", "dps:"},
        VocabularyCase{"DFN10", "DRM??", "drm: 1\\.2\\d\\dVDC "}, VocabularyCase{"", "DRM??", "drm: 1\\.2\\d\\dVDC "},
        VocabularyCase{"DFN20", "DRM??;DRP??", "drm:.{10},drp:.{65}"},
        VocabularyCase{"DFN30", "DRM??;DRP??", "drm:.{10},drp:.{38}"},
        VocabularyCase{"DFN40", "DRM??;DRP??", "drm:.{10},drp:.{38}"},
        VocabularyCase{"DFN10;DPC04", "DRM??;STS??", "drm:.{10},sts:50"},
        VocabularyCase{"DFN10;DPC04", "DRT??", "drt:00001\\d\\d:\\d\\d:\\d\\d.{8}"},
        VocabularyCase{"DFN50;DPC04", "DRT??", "drt:000 [0-9A-F]{2}"},
        VocabularyCase{"", "SID??;SIM??", "sid:Rovozo Virtual Instrument     ,sim:R7710 "},
        VocabularyCase{"", "SIM??", "sim:R7710 "}, VocabularyCase{"", "DRS??", "drs.{285}"},
        VocabularyCase{"", "MEM00", "mem.{285}"}, VocabularyCase{"", "MEM0F", "mem.{285}"},
        VocabularyCase{"", "MEM0a", "mem.{285}"}, VocabularyCase{"", "AFN??", "afn:SCOPE          "},
        VocabularyCase{"DFN11", "AFN??", "afn:AC VOLTAGE     "}, VocabularyCase{"", "TRD??", "trd:000"},
        VocabularyCase{"DFN20", "DPC01", "ACK"}, VocabularyCase{"", "DPC02", "ACK"},
        VocabularyCase{"", "DPC03", "lgd:.{576}"}, VocabularyCase{"", "SCK07-12-21 09:27:05", "ACK"},
        VocabularyCase{"", "GTL", "ACK"}, VocabularyCase{"", "VDAup", "ACK"}, VocabularyCase{"", "TRGsa;TLV6F", "ACK"},
        // Refusals.
        VocabularyCase{"", "XYZ??", "ENQ"}, VocabularyCase{"", "vda??", "ENQ"}, VocabularyCase{"", "VDAzz", "ENQ"},
        VocabularyCase{"", "VDA?", "ENQ"}, VocabularyCase{"", "VDA???", "ENQ"}, VocabularyCase{"", "", "ENQ"},
        VocabularyCase{"", "VDA??;", "ENQ"}, VocabularyCase{"", "VPAxx;VPA??", "ENQ"},
        VocabularyCase{"", "MEM10", "ENQ"}, VocabularyCase{"", "MEM??", "ENQ"}, VocabularyCase{"", "DFN69", "ENQ"},
        VocabularyCase{"", "DFN6", "ENQ"}, VocabularyCase{"", "DRS00", "ENQ"}, VocabularyCase{"", "DPC05", "ENQ"},
        VocabularyCase{"", "SCK07-13-41 09:27:05", "ENQ"}, VocabularyCase{"", "SCK07-12-21", "ENQ"},
        VocabularyCase{"", "GTLx", "ENQ"}, VocabularyCase{"DFN10", "DPS0,abc,00000,17000", "ENQ"},
        VocabularyCase{"DFN20", "DPS1", "ENQ"}, VocabularyCase{"DFN50", "DPS1,0,1,C", "ENQ"},
        VocabularyCase{"DFN30", "DPS1.0\x01V", "ENQ"}));

TEST(Instrument, TokenAnswersNeverOutgrowTheHostsBuffer) {
    Instrument inst(quiet());
    QByteArray many = "SID??";
    for (int i = 1; i < 17; ++i) many += ";SID??";  // 17 x 35 bytes + 1 = 596 bytes
    EXPECT_EQ(inst.answer(many).size(), 596);
    EXPECT_EQ(inst.answer(many + ";SIM??"), kEnq);
}

TEST(Instrument, CommandsBeforeARefusedOneStayApplied) {
    Instrument inst(quiet());
    EXPECT_EQ(inst.answer("VDAup;BAD??;VDA??"), kEnq);
    EXPECT_EQ(content(inst.answer("VDA??")), "vda:46");
}

// ---------------------------------------------------------------- settings limits

struct LimitCase {
    const char* steps;  // repeated command
    int times;
    const char* query;
    const char* expected;
};

class SettingLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SettingLimits, StepsStopAtTheEnds) {
    const LimitCase& c = GetParam();
    Instrument inst(quiet());
    for (int i = 0; i < c.times; ++i) inst.answer(c.steps);
    EXPECT_EQ(content(inst.answer(c.query)), QByteArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SettingLimits,
    ::testing::Values(LimitCase{"VDAup", 20, "VDA??", "vda:4C"}, LimitCase{"VDAdn", 20, "VDA??", "vda:40"},
                      LimitCase{"HDVup", 30, "HDV??", "hdv:14"}, LimitCase{"HDVdn", 30, "HDV??", "hdv:00"},
                      LimitCase{"VPA00", 1, "VPA??", "vpa:15"}, LimitCase{"VPBFF", 1, "VPB??", "vpb:65"},
                      LimitCase{"HPO00", 1, "HPO??", "hpo:03"}, LimitCase{"HPOFF", 1, "HPO??", "hpo:7A"},
                      LimitCase{"DFN10;DRGup", 10, "DRG??", "drg:04"},
                      LimitCase{"DFN12;DRGup", 10, "DRG??", "drg:05"}));

// ---------------------------------------------------------------- models and identity

struct ModelCase {
    const char* model;
    const char* sim;
    bool dwell;
};

class Models : public ::testing::TestWithParam<ModelCase> {};

TEST_P(Models, ModelAnswersAndDwellFunction) {
    InstrumentOptions o = quiet();
    o.model = GetParam().model;
    Instrument inst(o);
    const QByteArray a = content(inst.answer("SID??;SIM??"));
    const QList<QByteArray> tokens = a.split(',');
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_EQ(tokens[0].size(), 34);  // "sid" + separator + 30 characters
    EXPECT_EQ(field(tokens[0], 5, 30).trimmed(), "Rovozo Virtual Instrument");
    EXPECT_EQ(tokens[1], QByteArray("sim:") + GetParam().sim);
    // "Dwell" (function 8) exists only on the automotive model; elsewhere the mode
    // still changes and the function stays.
    EXPECT_EQ(content(inst.answer("DFN18;DFN??")), GetParam().dwell ? "dfn:18" : "dfn:10");
}

INSTANTIATE_TEST_SUITE_P(All, Models,
                         ::testing::Values(ModelCase{"R7710", "R7710 ", false}, ModelCase{"R7610", "R7610 ", false},
                                           ModelCase{"R7614", "R7614 ", false}, ModelCase{"R7830", "R7830 ", true}));

// ---------------------------------------------------------------- meter

struct MeterCase {
    int function;
    const char* unit;      // "drm" characters 11..14
    unsigned char symbol;  // last or next-to-last unit byte of the logged reading
    int symbolPosition;    // 7 or 8 within the 8-character reading
};

class MeterFunctions : public ::testing::TestWithParam<MeterCase> {};

TEST_P(MeterFunctions, ReadingFollowsFunctionAndVariesALittle) {
    const MeterCase& c = GetParam();
    InstrumentOptions o = quiet();
    o.model = "R7830";
    Instrument inst(o);
    inst.answer(QByteArray("DFN1") + QByteArray::number(c.function));
    QSet<QByteArray> seen;
    for (int i = 0; i < 20; ++i) {
        const QByteArray t = content(inst.answer("DRM??"));
        ASSERT_EQ(t.size(), 14) << t.constData();
        EXPECT_EQ(field(t, 11, 4), QByteArray(c.unit));
        bool ok = false;
        field(t, 5, 6).trimmed().toDouble(&ok);
        EXPECT_TRUE(ok) << t.constData();
        seen.insert(field(t, 5, 6));
    }
    EXPECT_GT(seen.size(), 1) << "the reading should vary";
    EXPECT_LE(seen.size(), 20);
    // The logged form carries the unit symbol the log grid's remarks read.
    inst.answer("DFN1" + QByteArray::number(c.function) + ";DPC04");
    const QByteArray drt = content(inst.answer("DRT??"));
    ASSERT_EQ(drt.size(), 25);
    const QByteArray reading = field(drt, 18, 8);
    EXPECT_EQ(static_cast<unsigned char>(reading[c.symbolPosition - 1]), c.symbol) << reading.toHex().constData();
}

INSTANTIATE_TEST_SUITE_P(All, MeterFunctions,
                         ::testing::Values(MeterCase{0, "VDC ", 0x95, 8}, MeterCase{1, "VAC ", 0x96, 8},
                                           MeterCase{2, "kOhm", 0x8C, 8}, MeterCase{3, "Ohm ", 0x8C, 8},
                                           MeterCase{4, "kHz ", 'z', 8}, MeterCase{5, "RPM ", 0x9C, 7},
                                           MeterCase{6, "mS  ", 'S', 8}, MeterCase{7, "%   ", '%', 7},
                                           MeterCase{8, "Deg ", 0xB0, 7}));

TEST(Meter, ManualRangeBelowTheValueOverloads) {
    Instrument inst(quiet());
    inst.answer("DFN10;DRGmn;DRGdn");  // DCV 400 mV range, 1.234 V applied
    const QByteArray t = content(inst.answer("DRM??"));
    EXPECT_EQ(field(t, 5, 6).trimmed(), "OL");
    EXPECT_EQ(field(t, 11, 4), "mVDC");
    inst.answer("DRGat");
    EXPECT_EQ(field(content(inst.answer("DRM??")), 11, 4), "VDC ");
}

TEST(Meter, HoldFreezesTheReading) {
    Instrument inst(quiet());
    inst.answer("DFN10;DHDon");
    const QByteArray first = content(inst.answer("DRM??"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(content(inst.answer("DRM??")), first);
    EXPECT_EQ(content(inst.answer("STS??")), "sts:01");
}

// ---------------------------------------------------------------- logger parameters ("dps")

TEST(LoggerParameters, FieldsSitWhereTheProgramReadsThem) {
    Instrument inst(quiet());
    QByteArray t = content(inst.answer("DFN10;DPS1,00002,00003,00400;DPS??"));
    EXPECT_EQ(field(t, 5, 1), "1");
    EXPECT_EQ(field(t, 7, 5), "00002");
    EXPECT_EQ(field(t, 13, 5), "00003");
    EXPECT_EQ(field(t, 19, 5), "00400");

    t = content(inst.answer("DFN50;DPS1,0.5,0.1,B;DPS??"));
    EXPECT_EQ(field(t, 5, 1), "1");
    EXPECT_EQ(field(t, 7, 8).trimmed(), "0.5V");
    EXPECT_EQ(field(t, 16, 8).trimmed(), "0.1V");
    EXPECT_EQ(field(t, 25, 1), "B");

    t = content(inst.answer("DFN40;DPS+2.000 V,-0.5V;DPS??"));
    EXPECT_EQ(field(t, 5, 8), "+2.000 V");
    EXPECT_EQ(field(t, 14, 8), "-0.5V   ");

    t = content(inst.answer("DFN30;DPS-1.234mV;DPS??"));
    EXPECT_EQ(field(t, 5, 8), "-1.234mV");
}

TEST(LoggerParameters, StopAddressIsKeptWithinTheMemory) {
    Instrument inst(quiet());
    const QByteArray t = content(inst.answer("DFN10;DPS0,00001,00100,99999;DPS??"));
    EXPECT_EQ(field(t, 19, 5), "17000");
}

// ---------------------------------------------------------------- statistics ("drp")

TEST(Statistics, RecordModeTracksMaxAverageMinCountAndTime) {
    Instrument inst(quiet());
    inst.answer("DFN20;DPC00");
    for (int i = 0; i < 10; ++i) {
        inst.advance(1000);
        inst.answer("DRM??;DRP??");
    }
    inst.advance(1000);
    const QByteArray all = content(inst.answer("DRM??;DRP??"));
    const QByteArray t = all.mid(all.indexOf("drp:"));
    ASSERT_EQ(t.size(), 69);
    const double max = field(t, 5, 6).trimmed().toDouble(), avg = field(t, 22, 6).trimmed().toDouble(),
                 min = field(t, 39, 6).trimmed().toDouble();
    EXPECT_GE(max, avg);
    EXPECT_GE(avg, min);
    EXPECT_GT(min, 1.2);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(QString::fromLatin1(field(t, 14, 8))).hasMatch());
    EXPECT_EQ(field(t, 56, 6), "000011");
    EXPECT_EQ(field(t, 62, 8), "00:00:11");
}

TEST(Statistics, PauseStopsCountingAndTheClock) {
    Instrument inst(quiet());
    inst.answer("DFN20;DPC00");
    inst.answer("DRM??");
    inst.advance(5000);
    inst.answer("DPC01");
    EXPECT_EQ(content(inst.answer("STS??")), "sts:08");
    inst.advance(60000);
    const QByteArray t = content(inst.answer("DRP??"));
    EXPECT_EQ(field(t, 56, 6), "000001");
    EXPECT_EQ(field(t, 62, 8), "00:00:05");
    inst.answer("DPC01");
    inst.advance(2000);
    EXPECT_EQ(field(content(inst.answer("DRP??")), 62, 8), "00:00:07");
    inst.answer("DPC00");
    EXPECT_EQ(field(content(inst.answer("DRP??")), 56, 6), "000001");  // this query's own reading
}

TEST(Statistics, RelativeAndCompareLayouts) {
    Instrument inst(quiet());
    QByteArray t = content(inst.answer("DFN30;DPS1.000 V;DRP??"));
    ASSERT_EQ(t.size(), 42);
    EXPECT_EQ(field(t, 5, 8), "1.000 V ");
    EXPECT_NEAR(field(t, 13, 6).trimmed().toDouble(), 0.234, 0.01);  // DIF
    EXPECT_EQ(field(t, 27, 1), "%");
    EXPECT_NEAR(field(t, 21, 6).toDouble(), 23.4, 1.0);  // ERR in percent

    struct Limits {
        const char* set;
        const char* verdict;
    };
    for (const Limits& l : {Limits{"DPS+2.000 V,+1.000 V", " PASS "}, Limits{"DPS+1.000 V,+0.500 V", "  HI  "},
                            Limits{"DPS+5.000 V,+2.000 V", "  LO  "}}) {
        t = content(inst.answer(QByteArray("DFN40;") + l.set + ";DRP??"));
        ASSERT_EQ(t.size(), 42) << l.set;
        EXPECT_EQ(field(t, 29, 6), QByteArray(l.verdict)) << l.set;
        EXPECT_EQ(field(t, 5, 8), field(QByteArray(l.set), 4, 8));
    }
}

// ---------------------------------------------------------------- logger memory recall

class Recall : public ::testing::TestWithParam<int> {};

TEST_P(Recall, BlocksOfUpTo24RecordsThenTheEndRecord) {
    const int n = GetParam();
    InstrumentOptions o = quiet();
    o.loggerRecords = n;
    Instrument inst(o);
    ASSERT_EQ(inst.answer("DPC02"), kAck);
    int frames = 0, records = 0, eod = 0;
    for (; frames < n / 24 + 5 && eod == 0; ++frames) {
        const QByteArray f = inst.answer("DPC03");
        ASSERT_LE(f.size(), 601);
        const QByteArray c = content(f);
        ASSERT_EQ(c.left(3), "lgd");
        const QByteArray data = c.mid(4);
        ASSERT_EQ(data.size() % 24, 0);
        ASSERT_LE(data.size() / 24, 24);
        for (int r = 0; r < data.size() / 24; ++r) {
            const QByteArray rec = data.mid(r * 24, 24);
            ASSERT_EQ(eod, 0) << "a record after the end record";
            EXPECT_EQ(field(rec, 1, 5), QByteArray::number(records + 1).rightJustified(5, '0'));
            if (field(rec, 7, 8) == "--EOD---") {
                ++eod;
                continue;
            }
            ++records;
            EXPECT_TRUE(
                QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(QString::fromLatin1(field(rec, 7, 8))).hasMatch());
            EXPECT_EQ(rec[5], ' ');
            EXPECT_EQ(rec[14], ' ');
        }
    }
    EXPECT_EQ(records, n);
    EXPECT_EQ(eod, 1);
    EXPECT_EQ(frames, (n + 23) / 24 + (n % 24 == 0 ? 1 : 0));
    // Asking again after the end repeats the end record; DPC02 starts over.
    EXPECT_TRUE(content(inst.answer("DPC03")).contains("--EOD---"));
    inst.answer("DPC02;STS??");
    EXPECT_EQ(field(content(inst.answer("DPC03")).mid(4), 1, 5), "00001");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Recall, ::testing::Values(0, 1, 23, 24, 25, 48, 100, 17000));

// ---------------------------------------------------------------- logging and trend

TEST(Logging, DataLoggerRowsFollowTheSampleTimeAndFillTheMemory) {
    InstrumentOptions o = quiet();
    o.loggerRecords = 0;
    Instrument inst(o);
    inst.answer("SCK24-03-01 12:00:00;DFN10;DPS0,00002,00000,00003");
    EXPECT_EQ(content(inst.answer("DPC04;STS??")), "sts:50");  // running, first reading ready
    QByteArray t = content(inst.answer("DRT??"));
    EXPECT_EQ(field(t, 5, 5), "00001");
    EXPECT_EQ(field(t, 10, 8), "12:00:00");
    EXPECT_EQ(content(inst.answer("STS??")), "sts:10");  // nothing new yet
    inst.advance(1999);
    EXPECT_EQ(content(inst.answer("STS??")), "sts:10");
    inst.advance(1);
    EXPECT_EQ(content(inst.answer("STS??")), "sts:50");
    t = content(inst.answer("DRT??"));
    EXPECT_EQ(field(t, 5, 5), "00002");
    EXPECT_EQ(field(t, 10, 8), "12:00:02");
    inst.advance(2000);  // the third record fills the memory: logging stops by itself
    EXPECT_EQ(content(inst.answer("STS??")), "sts:40");
    EXPECT_EQ(field(content(inst.answer("DRT??")), 5, 5), "00003");
    EXPECT_EQ(content(inst.answer("STS??")), "sts:00");
    // The logged records are in the memory.
    inst.answer("DPC02");
    const QByteArray block = content(inst.answer("DPC03")).mid(4);
    ASSERT_EQ(block.size(), 4 * 24);
    EXPECT_EQ(field(block, 7, 8), "12:00:00");
    EXPECT_EQ(field(block.mid(72), 7, 8), "--EOD---");
}

TEST(Logging, StartStopToggleAndOnlyInLoggingModes) {
    Instrument inst(quiet());
    inst.answer("DFN20;DPC04");  // RECORD mode does not log
    EXPECT_FALSE(inst.logging());
    inst.answer("DFN10;DPC04");
    EXPECT_TRUE(inst.logging());
    EXPECT_EQ(content(inst.answer("DPC04;STS??")), "sts:40");  // stopped, the first reading still waits
    inst.answer("DRT??");
    EXPECT_EQ(content(inst.answer("STS??")), "sts:00");
    inst.answer("DFN10;DPC04");
    inst.answer("DFN20");  // a mode change stops logging
    EXPECT_FALSE(inst.logging());
}

TEST(Logging, FastLoggingMakesAReadingReadyAtEveryStatus) {
    InstrumentOptions o = quiet();
    o.readingEveryStatus = true;
    Instrument inst(o);
    inst.answer("DFN10;DPC04");
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(content(inst.answer("DRM??;STS??")).right(6), "sts:50");
        EXPECT_EQ(field(content(inst.answer("DRT??")), 5, 5), QByteArray::number(i).rightJustified(5, '0'));
    }
}

TEST(Trend, HundredTwentyPointsAtTheSpanRateThenStop) {
    Instrument inst(quiet());
    inst.answer("DFN50;DPS0,1,0.1,1");  // offset 1 V, 0.1 V per division, 40 s per division
    inst.answer("DPC04");
    int expected = 0;
    for (int i = 0; i < 200 && inst.logging(); ++i) {
        const QByteArray sts = content(inst.answer("STS??"));
        if (field(sts, 5, 2) == "50" || field(sts, 5, 2) == "40") {
            const QByteArray t = content(inst.answer("DRT??"));
            ASSERT_EQ(t.size(), 10);
            EXPECT_EQ(field(t, 5, 3).toInt(), expected);
            bool ok = false;
            const int v = field(t, 9, 2).toInt(&ok, 16);
            ASSERT_TRUE(ok);
            // 1.234 V is 2.34 divisions above the offset: 85 - 46.8.
            EXPECT_NEAR(v, 38, 2);
            ++expected;
        }
        inst.advance(2000);  // 40 s per division = 2 s per point
    }
    EXPECT_EQ(expected, 120);
    EXPECT_FALSE(inst.logging());
    EXPECT_EQ(content(inst.answer("TRD??")), "trd:119");
}

// ---------------------------------------------------------------- waveforms

struct WaveCase {
    int sensA, sensB, posA, posB, timebase, hpos;
};

class Waveforms : public ::testing::TestWithParam<WaveCase> {};

TEST_P(Waveforms, RecordIsWellFormedAndCarriesTheSettings) {
    const WaveCase& c = GetParam();
    InstrumentOptions o;
    o.manualClock = true;
    o.waveNoise = 3;
    Instrument inst(o);
    inst.scope().ch[0].sensitivity = c.sensA;
    inst.scope().ch[1].sensitivity = c.sensB;
    inst.scope().ch[0].position = c.posA;
    inst.scope().ch[1].position = c.posB;
    inst.scope().timebase = c.timebase;
    inst.scope().hpos = c.hpos;
    for (int i = 0; i < 3; ++i) {
        const QByteArray f = inst.answer("DRS??");
        ASSERT_EQ(f.size(), 290);
        EXPECT_EQ(f[0], '\x02');
        EXPECT_EQ(f[289], '\x03');
        const QByteArray inner = f.mid(1, 288);
        EXPECT_FALSE(inner.contains('\x02'));
        EXPECT_FALSE(inner.contains('\x03'));
        EXPECT_FALSE(f.mid(29, 125).contains('\xF0')) << "240 would hide a trace segment";
        EXPECT_EQ(f.mid(1, 3), "drs");
        // The header holds the codes the queries report.
        const QByteArray q = content(inst.answer("DFN??;VDA??;VDB??;HDV??;VPA??;VPB??;TRG??;TLV??;HPO??"));
        QByteArray codes;
        for (const QByteArray& t : q.split(',')) codes += field(t, 5, 2);
        EXPECT_EQ(f.mid(7, 16), codes.left(16));
        EXPECT_EQ(f.mid(25, 2), codes.mid(16, 2));
        EXPECT_EQ(f.mid(285, 4), "VDC ");  // the meter text: reading and unit of the meter function
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, Waveforms,
                         ::testing::Values(WaveCase{0, 0, 21, 101, 0, 3}, WaveCase{12, 12, 101, 21, 20, 122},
                                           WaveCase{5, 6, 47, 95, 9, 5}, WaveCase{0, 12, 61, 61, 8, 60},
                                           WaveCase{3, 1, 21, 21, 14, 100}));

TEST(Waveform, ChannelASineHasTheAmplitudePeriodAndZeroOfTheSettings) {
    struct Case {
        int sens;       // V/div code
        int timebase;   // code
        double units;   // peak amplitude in sample units
        double period;  // points per period
    };
    for (const Case& c : {Case{5, 9, 20.0, 25.0}, Case{6, 10, 8.0, 12.5}, Case{4, 8, 40.0, 50.0}}) {
        Instrument inst(quiet());
        inst.scope().ch[0].sensitivity = c.sens;
        inst.scope().ch[0].position = 61;
        inst.scope().timebase = c.timebase;
        const QByteArray f = inst.answer("DRS??");
        int lo = 255, hi = 0;
        double sum = 0;
        for (int k = 0; k < 100; ++k) {  // whole periods in every case
            const int s = static_cast<unsigned char>(f[29 + k]);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
            sum += s;
        }
        EXPECT_NEAR((hi - lo) / 2.0, c.units, 1.0) << c.sens;
        // Zero line four units above the position code; the DC part lifts the mean.
        const double dcUnits = kSineDc / voltsPerDiv(c.sens) * kUnitsPerDiv;
        EXPECT_NEAR(sum / 100, 61 - 4 - dcUnits, 1.0);
        // Period: the shape repeats.
        const int p = static_cast<int>(c.period);
        if (p == c.period) {
            for (int k = 0; k + p < 125; ++k)
                EXPECT_NEAR(static_cast<unsigned char>(f[29 + k]), static_cast<unsigned char>(f[29 + k + p]), 1);
        }
    }
}

TEST(Waveform, TriggerPointSitsUnderTheHorizontalMarkerAtTheLevel) {
    struct Case {
        const char* trigger;
        int hpos;
        bool falling;
    };
    for (const Case& c : {Case{"TRGl+;TLV8A", 30, false}, Case{"TRGl-;TLV8A", 30, true}, Case{"TRGl+;TLV74", 80, false},
                          Case{"TRGl-;TLV80", 10, true}}) {
        Instrument inst(quiet());
        inst.answer(QByteArray(c.trigger) + ";HPO" + QByteArray::number(c.hpos, 16).rightJustified(2, '0'));
        const QByteArray f = inst.answer("DRS??");
        const int k = c.hpos - 2;
        const int level = 47 - 4 - (static_cast<int>(inst.scope().trigLevel) - 128);
        const int before = static_cast<unsigned char>(f[29 + k - 1]), at = static_cast<unsigned char>(f[29 + k]),
                  after = static_cast<unsigned char>(f[29 + k + 1]);
        EXPECT_NEAR(at, level, 1) << c.trigger;
        if (c.falling) {
            EXPECT_GT(after, before) << c.trigger;  // falling voltage = samples growing
        } else {
            EXPECT_LT(after, before) << c.trigger;
        }
    }
}

TEST(Waveform, ChannelBSquareFollowsCouplingAndPosition) {
    Instrument inst(quiet());
    inst.scope().ch[1].sensitivity = 5;  // 2 V/div: 5 V = 50 units
    inst.scope().ch[1].position = 90;
    QByteArray f = inst.answer("DRS??");
    QSet<int> levels;
    for (int k = 0; k < 125; ++k) levels.insert(static_cast<unsigned char>(f[154 + k]));
    EXPECT_EQ(levels, (QSet<int>{86, 36}));
    inst.answer("VDBac");
    f = inst.answer("DRS??");
    levels.clear();
    for (int k = 0; k < 125; ++k) levels.insert(static_cast<unsigned char>(f[154 + k]));
    EXPECT_EQ(levels, (QSet<int>{111, 61}));
}

TEST(Waveform, SamplesAreClampedClearOfFramingBytesAnd240) {
    Instrument inst(quiet());
    inst.answer("VDAdn;VDAdn;VDAdn;VDAdn;VDAdn;VPA15;VDBdn;VDBdn;VDBdn;VDBdn;VDBdn;VDBdn;VPB65");
    const QByteArray f = inst.answer("DRS??");
    int atMin = 0, atMax = 0;
    for (int k = 29; k < 279; ++k) {
        const int s = static_cast<unsigned char>(f[k]);
        EXPECT_GE(s, kSampleMin);
        EXPECT_LE(s, kSampleMax);
        atMin += s == kSampleMin;
        atMax += s == kSampleMax;
    }
    EXPECT_GT(atMin, 0);
    EXPECT_GT(atMax, 0);
}

// The full-range samples reach every byte value the link carries inside a record, and
// no other: on USB all but the ETX, on serial all but STX and ETX.
struct LinkRange {
    const char* name;
    Link link;
    QSet<int> excluded;
};

class FullRangeSamples : public ::testing::TestWithParam<LinkRange> {};

TEST_P(FullRangeSamples, TwoRecordsCarryEveryValueTheLinkCarriesAndNoOther) {
    const LinkRange& c = GetParam();
    InstrumentOptions o = quiet();
    o.samples = Samples::FullRange;
    o.link = c.link;
    Instrument inst(o);
    QSet<int> seen;
    for (int r = 0; r < 4; ++r) {
        const QByteArray f = inst.answer("DRS??");
        ASSERT_EQ(f.size(), 290);
        EXPECT_EQ(f.mid(1, 3), "drs");
        QSet<int> inRecord;
        for (int k = 29; k < 279; ++k) inRecord.insert(static_cast<unsigned char>(f[k]));
        for (int v : c.excluded) EXPECT_FALSE(inRecord.contains(v)) << "record " << r << " holds " << v;
        // Every record holds the low values a framer is most likely to trip over.
        for (int v : {0x00, 0x01, 0x02, 0x04}) {
            if (!c.excluded.contains(v)) {
                EXPECT_TRUE(inRecord.contains(v)) << "record " << r << " lacks " << v;
            }
        }
        seen += inRecord;
    }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(seen.contains(v), !c.excluded.contains(v)) << v;
    for (int p = 0; p < 16; ++p) {
        const QByteArray page = inst.answer("MEM" + QByteArray::number(p, 16).toUpper().rightJustified(2, '0'));
        for (int k = 29; k < 279; ++k)
            EXPECT_FALSE(c.excluded.contains(static_cast<unsigned char>(page[k]))) << "page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, FullRangeSamples,
                         ::testing::Values(LinkRange{"Usb", Link::Usb, {0x03}},
                                           LinkRange{"Serial", Link::Serial, {0x02, 0x03}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Waveform, ASerialLinkBringsStoredPagesAndTheHeldSweepWithinItsValues) {
    InstrumentOptions o = quiet();
    o.samples = Samples::FullRange;
    Instrument inst(o);  // made for USB: records hold 0x02
    inst.answer("DHDon");
    ASSERT_TRUE(inst.answer("DRS??").mid(29, 250).contains('\x02'));
    inst.setLink(Link::Serial);
    for (const QByteArray cmd : {"DRS??", "MEM00", "MEM0F"}) {
        const QByteArray f = inst.answer(cmd);
        EXPECT_FALSE(f.mid(1, 288).contains('\x02') || f.mid(1, 288).contains('\x03')) << cmd.constData();
    }
}

TEST(Waveform, HoldNormalModeAndSingleShotKeepTheLastSweep) {
    InstrumentOptions o = quiet();
    o.waveNoise = 2;
    struct Case {
        const char* freeze;
        const char* release;
    };
    for (const Case& c : {Case{"DHDon", "DHDof"}, Case{"TRGnr;TLVFF", "TLV80"}, Case{"TRGso", "TRGsf"}}) {
        Instrument inst(o);
        inst.answer("DRS??");
        inst.answer(c.freeze);
        const QByteArray a = inst.answer("DRS??");
        const QByteArray b = inst.answer("DRS??");
        EXPECT_EQ(a.mid(29, 250), b.mid(29, 250)) << c.freeze;
        inst.answer(c.release);
        const QByteArray d = inst.answer("DRS??");
        EXPECT_NE(b.mid(29, 250), d.mid(29, 250)) << c.release;  // noise makes fresh sweeps differ
    }
}

TEST(Waveform, SameSeedSameRecordsOtherSeedOtherNoise) {
    InstrumentOptions o;
    o.manualClock = true;
    o.waveNoise = 2;
    Instrument a(o), b(o);
    o.seed = 99;
    Instrument c(o);
    for (int i = 0; i < 3; ++i) {
        const QByteArray ra = a.answer("DRS??");
        EXPECT_EQ(ra, b.answer("DRS??"));
        EXPECT_NE(ra.mid(29, 250), c.answer("DRS??").mid(29, 250));
    }
}

TEST(Waveform, MemoryPagesAreStoredRecords) {
    Instrument inst(quiet());
    for (int p = 0; p < 16; ++p) {
        const QByteArray cmd = "MEM" + QByteArray::number(p, 16).toUpper().rightJustified(2, '0');
        const QByteArray f = inst.answer(cmd);
        ASSERT_EQ(f.size(), 290) << cmd.constData();
        EXPECT_EQ(f.mid(1, 3), "mem");
        EXPECT_FALSE(f.mid(1, 288).contains('\x02') || f.mid(1, 288).contains('\x03'));
        EXPECT_EQ(f, inst.answer(cmd)) << "a page does not change";
        EXPECT_EQ((f[27] & 2) != 0, p % 4 == 3) << "reference flag of page " << p;
    }
    EXPECT_NE(inst.answer("MEM00"), inst.answer("MEM01"));
}

// ---------------------------------------------------------------- faults

TEST(Faults, EachKindSpoilsTheNextAnswersOnly) {
    struct Case {
        Fault fault;
        std::function<void(const Reply&, const QByteArray& clean)> check;
    };
    const std::vector<Case> cases{
        {Fault::NoAnswer, [](const Reply& r, const QByteArray&) { EXPECT_TRUE(r.bytes.isEmpty()); }},
        {Fault::Enq, [](const Reply& r, const QByteArray&) { EXPECT_EQ(r.bytes, kEnq); }},
        {Fault::GarbageBeforeStx,
         [](const Reply& r, const QByteArray& clean) {
             EXPECT_TRUE(r.bytes.endsWith(clean));
             EXPECT_GT(r.bytes.size(), clean.size());
             EXPECT_FALSE(r.bytes.left(r.bytes.size() - clean.size()).contains('\x02'));
             EXPECT_FALSE(r.bytes.left(r.bytes.size() - clean.size()).contains('\x03'));
         }},
        {Fault::DropBytes,
         [](const Reply& r, const QByteArray& clean) {
             EXPECT_LT(r.bytes.size(), clean.size());
             EXPECT_EQ(r.bytes.front(), '\x02');
             EXPECT_EQ(r.bytes.back(), '\x03');
         }},
        {Fault::Late,
         [](const Reply& r, const QByteArray& clean) {
             EXPECT_EQ(r.bytes, clean);
             EXPECT_EQ(r.lateMs, 2000);
         }},
        {Fault::Overlong,
         [](const Reply& r, const QByteArray& clean) {
             EXPECT_GT(r.bytes.size(), 601);
             EXPECT_TRUE(r.bytes.startsWith(clean.left(clean.size() - 1)));
             EXPECT_EQ(r.bytes.back(), '\x03');
             EXPECT_EQ(r.bytes.count('\x03'), 1);
         }},
        {Fault::Unplug,
         [](const Reply& r, const QByteArray& clean) {
             EXPECT_EQ(r.bytes, clean);
             EXPECT_TRUE(r.unplug);
         }},
        {Fault::Twice,
         [](const Reply& r, const QByteArray& clean) {
             EXPECT_EQ(r.bytes, clean + clean);
             EXPECT_EQ(r.lateMs, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(faultName(c.fault).toStdString());
        Instrument spoiled(quiet()), clean(quiet());
        spoiled.injectFault(c.fault, 2);
        for (int i = 0; i < 2; ++i) c.check(spoiled.reply("SID??;SIM??"), clean.answer("SID??;SIM??"));
        const Reply after = spoiled.reply("SID??;SIM??");
        EXPECT_EQ(after.bytes, clean.answer("SID??;SIM??"));
        EXPECT_EQ(after.lateMs, 0);
        EXPECT_FALSE(after.unplug);
    }
}

TEST(Faults, QueuedKindsComeInOrderAndLostCommandsAreNotApplied) {
    Instrument inst(quiet());
    inst.injectFault(Fault::NoAnswer);
    inst.injectFault(Fault::Enq, 2);
    EXPECT_EQ(inst.pendingFaults(), 3);
    EXPECT_TRUE(inst.answer("VDAup;VDA??").isEmpty());
    EXPECT_EQ(inst.answer("VDAup;VDA??"), kEnq);
    EXPECT_EQ(inst.answer("VDAup;VDA??"), kEnq);
    EXPECT_EQ(content(inst.answer("VDA??")), "vda:45");
    EXPECT_EQ(inst.pendingFaults(), 0);
}

TEST(FaultNames, RoundTrip) {
    for (Fault f : {Fault::NoAnswer, Fault::Enq, Fault::GarbageBeforeStx, Fault::DropBytes, Fault::Late,
                    Fault::Overlong, Fault::Unplug, Fault::Twice})
        EXPECT_EQ(parseFault(faultName(f).toUpper()), f);
    EXPECT_FALSE(parseFault("sometimes"));
}

// ---------------------------------------------------------------- clock

TEST(Clock, SetClockMovesTheTimeOfRecords) {
    Instrument inst(quiet());
    EXPECT_EQ(inst.answer("SCK07-12-21 23:59:59"), kAck);
    inst.advance(2000);
    EXPECT_EQ(inst.clockTime(), QDateTime(QDate(2007, 12, 22), QTime(0, 0, 1)));
}

}  // namespace

// The program splits token frames at every comma, so a comma inside a token would cut
// it in two: every piece of every answer must start with a key and its separator.
TEST(Framing, CommasOnlySeparateTokens) {
    Instrument inst(quiet());
    const char* modes[] = {"DFN00", "DFN10", "DFN20", "DFN30", "DFN40", "DFN50"};
    const char* queries =
        "VDA??;VDB??;VPA??;VPB??;HDV??;HPO??;TRG??;TLV??;DFN??;DRG??;DPS??;DRM??;DRP??;STS??;SID??;SIM??";
    for (const char* mode : modes) {
        inst.answer(mode);
        inst.answer("DPC04;STS??");
        for (int i = 0; i < 3; ++i) {
            inst.advance(5000);
            QByteArray all = content(inst.answer(queries));
            all += ',' + content(inst.answer("STS??;DRT??"));
            for (const QByteArray& token : all.split(',')) {
                ASSERT_GE(token.size(), 4) << mode << ": " << all.constData();
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(token[k] >= 'a' && token[k] <= 'z') << mode << ": " << token.constData();
                EXPECT_EQ(token[3], ':') << mode << ": " << token.constData();
            }
        }
        inst.answer("DPC04;STS??");
    }
}

namespace {

TEST(Instrument, GoToLocalHoldsUntilTheNextCommand) {
    Instrument inst(quiet());
    inst.answer("SIM??");
    EXPECT_TRUE(inst.remote());
    inst.answer("GTL");
    EXPECT_FALSE(inst.remote());
    inst.answer("DFN??");
    EXPECT_TRUE(inst.remote());
}

}  // namespace
