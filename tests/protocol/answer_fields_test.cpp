// The answer fields both the window and the command line read, from real answers and
// from answers that lost bytes.
#include <gtest/gtest.h>

#include "protocol/answer_fields.h"

using namespace rovozo::protocol;

TEST(AnswerFields, IdentityFromTheIdentifyAnswer) {
    EXPECT_EQ(instrumentName(u"sid:Rovozo Virtual Instrument     "), "Rovozo Virtual Instrument     ");
    EXPECT_EQ(instrumentName(u"sid:Short"), "Short");  // a field cut short keeps what came
    EXPECT_EQ(modelId(u"sim:R7710 "), "R7710 ");
    EXPECT_EQ(modelId(u"sim:R7830 \x03"), "R7830 ");  // the closing ETX lies beyond the field
    EXPECT_EQ(tabsForModel(QStringLiteral("R7710 ")), 2);
    for (const char* m : {"R7610", " R7614", "R7830 "}) EXPECT_EQ(tabsForModel(QString::fromLatin1(m)), 1) << m;
    for (const char* m : {"", "R7711", "r7710", "R77"}) EXPECT_FALSE(tabsForModel(QString::fromLatin1(m))) << m;
    EXPECT_TRUE(hasDwell(QStringLiteral("R7830 ")));
    EXPECT_FALSE(hasDwell(QStringLiteral("R7710 ")));
}

TEST(AnswerFields, MeterReadingAndDisplayFunction) {
    const MeterReading m = meterReading(u"drm: 1.234VDC \x03");
    EXPECT_EQ(m.reading, " 1.234");
    EXPECT_EQ(m.range, "VDC ");
    const MeterReading cut = meterReading(u"drm: 1.2");
    EXPECT_EQ(cut.reading, " 1.2");
    EXPECT_EQ(cut.range, "");

    struct Case {
        const char16_t* token;
        int mode, function;
    };
    for (const Case& c : {Case{u"dfn:00", 0, 0}, Case{u"dfn:13", 1, 3}, Case{u"dfn:57\x03", 5, 7}, Case{u"dfn:5", 5, 0},
                          Case{u"dfn:x2", 0, 2}}) {
        const DisplayFunction d = displayFunction(c.token);
        EXPECT_EQ(d.mode, c.mode) << QString::fromUtf16(c.token).toStdString();
        EXPECT_EQ(d.function, c.function) << QString::fromUtf16(c.token).toStdString();
    }
}

TEST(AnswerFields, TrendParameters) {
    const auto p = trendParameters(u"dps:0       0V       1V 0\x03");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->plotMode, 0);
    EXPECT_EQ(p->offset, "0V");
    EXPECT_EQ(p->perDivision, "1V");
    EXPECT_EQ(p->spanCode, 0);

    const auto dot = trendParameters(u"dps:1 -1.234mV   +100mV B");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->plotMode, 1);
    EXPECT_EQ(dot->offset, "-1.234mV");
    EXPECT_EQ(dot->perDivision, "+100mV");
    EXPECT_EQ(dot->spanCode, 11);

    // A span that is no hexadecimal digit, or missing, is left unknown; the rest stands.
    for (const char16_t* t : {u"dps:0       0V       1V x", u"dps:0       0V       1V"}) {
        const auto q = trendParameters(t);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->perDivision, "1V");
        EXPECT_FALSE(q->spanCode);
    }
    // A plot mode that is no 0 or 1 makes no parameters at all.
    for (const char16_t* t : {u"dps:2       0V       1V 0", u"dps: ", u"dps:"}) EXPECT_FALSE(trendParameters(t));
}

TEST(AnswerFields, SpanTexts) {
    EXPECT_EQ(spanText(0), "20Sec");
    EXPECT_EQ(spanText(8), "1Hour");
    EXPECT_EQ(spanText(SpanCodes - 1), "10Hour");
    EXPECT_FALSE(spanText(-1));
    EXPECT_FALSE(spanText(SpanCodes));
}
