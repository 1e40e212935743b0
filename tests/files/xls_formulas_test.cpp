// The formula results stored in a workbook, read from hand-built record streams:
// how a text result is found, what ends it, and that damaged streams and compound
// files give what could be read, never a read past the input.
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/xls_formulas.h"
#include "formats/xls_writer.h"

namespace rovozo::xls {
namespace {

QByteArray u16(unsigned v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }
QByteArray u32(unsigned v) { return u16(v & 0xFFFF) + u16(v >> 16); }
QByteArray rec(unsigned id, const QByteArray& body) { return u16(id) + u16(unsigned(body.size())) + body; }

QByteArray bof() { return rec(0x0809, u16(0x0600) + u16(0x0010) + QByteArray(12, '\0')); }
QByteArray eof() { return rec(0x000A, {}); }
// A FORMULA record with the 8 result bytes given and a one-token formula.
QByteArray formula(unsigned row, unsigned col, const QByteArray& result) {
    return rec(0x0006, u16(row) + u16(col) + u16(15) + result + u16(0) + u32(0) + u16(1) + QByteArray(1, 0x1E));
}
QByteArray number(double v) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}
QByteArray special(int type, int value = 0) {
    return QByteArray(1, char(type)) + QByteArray(1, 0) + char(value) + QByteArray(3, 0) + "\xFF\xFF";
}
QByteArray textResult() { return special(0); }
QByteArray string8(const QByteArray& latin1) {
    return rec(0x0207, u16(unsigned(latin1.size())) + QByteArray(1, 0) + latin1);
}
QByteArray string16(const std::u16string& s, unsigned claimed = 0) {
    QByteArray units;
    for (char16_t c : s) units += u16(c);
    return rec(0x0207, u16(claimed ? claimed : unsigned(s.size())) + QByteArray(1, 1) + units);
}

// A stream of the globals (BOF, one BOUNDSHEET pointing at the sheet, EOF) and the
// sheet's records between its BOF and EOF.
QByteArray stream(const QByteArray& sheetRecords, unsigned sheetAt = 0) {
    const QByteArray globalsHead = bof();
    const int boundSheetSize = 4 + 4 + 2 + 2 + 1;
    const unsigned at = sheetAt ? sheetAt : unsigned(globalsHead.size() + boundSheetSize + 4);
    const QByteArray globals = globalsHead + rec(0x0085, u32(at) + u16(0) + u16(1) + "S") + eof();
    return globals + bof() + sheetRecords + eof();
}

std::vector<FormulaResult> read(const QByteArray& s, bool biff8 = true) {
    return formulaResultsOfStream(reinterpret_cast<const unsigned char*>(s.constData()), size_t(s.size()), biff8);
}

std::string describe(const std::vector<FormulaResult>& rs) {
    std::string out;
    for (const auto& r : rs) {
        out += std::to_string(r.row) + "," + std::to_string(r.col) + ":";
        switch (r.type) {
        case FormulaResult::Type::Number: out += "N" + QString::number(r.number).toStdString(); break;
        case FormulaResult::Type::Text: out += "T" + r.text; break;
        case FormulaResult::Type::Empty: out += "E"; break;
        }
        out += " ";
    }
    return out;
}

struct StreamCase {
    const char* name;
    QByteArray stream;
    std::string expected;
    bool biff8 = true;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
class FormulaStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FormulaStream, GivesTheStoredResults) {
    EXPECT_EQ(describe(read(GetParam().stream, GetParam().biff8)), GetParam().expected);
}

const QByteArray Chart = bof() + formula(9, 9, number(99)) + eof();
INSTANTIATE_TEST_SUITE_P(
    Records, FormulaStream,
    ::testing::Values(
        StreamCase{"NumberTextBooleanErrorEmpty",
                   stream(formula(1, 0, number(2.5)) + formula(1, 2, textResult()) + string8("abc") +
                          formula(1, 3, special(1, 1)) + formula(2, 3, special(1, 0)) +
                          formula(2, 2, special(2, 0x2A)) + formula(2, 0, special(3))),
                   "1,0:N2.5 1,2:Tabc 1,3:TTRUE 2,3:TFALSE 2,2:T#N/A 2,0:E "},
        StreamCase{"TextWithoutItsStringRecordIsEmpty", stream(formula(1, 2, textResult())), "1,2:E "},
        StreamCase{"SharedFormulaBetweenFormulaAndString",
                   stream(formula(1, 2, textResult()) + rec(0x04BC, QByteArray(10, '\0')) + string8("shared")),
                   "1,2:Tshared "},
        StreamCase{"ACellBetweenFormulaAndStringEndsTheWait",
                   stream(formula(1, 2, textResult()) + rec(0x0203, QByteArray(14, '\0')) + string8("stray")),
                   "1,2:E "},
        StreamCase{"SixteenBitTextWithSurrogates",
                   stream(formula(0, 1, textResult()) + string16(u"\u00b5A \U0001F600")),
                   "0,1:T\xC2\xB5"
                   "A \xF0\x9F\x98\x80 "},
        StreamCase{"LoneSurrogateBecomesReplacement", stream(formula(0, 1, textResult()) + string16(u"a\xD800")),
                   "0,1:Ta\xEF\xBF\xBD "},
        StreamCase{"TextClaimingMoreThanItHolds", stream(formula(0, 1, textResult()) + string16(u"abc", 60000)),
                   "0,1:Tabc "},
        StreamCase{"TextRunningOnInContinue",
                   stream(formula(0, 1, textResult()) + string16(u"ab", 5) + rec(0x003C, QByteArray(1, 0) + "cde")),
                   "0,1:Tabcde "},
        StreamCase{"EmbeddedChartIsSkipped", stream(formula(1, 0, number(1)) + Chart + formula(2, 0, number(2))),
                   "1,0:N1 2,0:N2 "},
        StreamCase{"RecordPastTheEndStopsTheRead",
                   stream(formula(1, 0, number(1))) + u16(0x0006) + u16(400) + QByteArray(10, '\0'), "1,0:N1 "},
        StreamCase{"ShortFormulaRecordIsSkipped", stream(rec(0x0006, QByteArray(12, '\0')) + formula(3, 0, number(3))),
                   "3,0:N3 "},
        StreamCase{"SheetOffsetPastTheEnd", stream(formula(1, 0, number(1)), 100000), ""},
        StreamCase{"NoGlobals", formula(1, 0, number(1)), ""},
        StreamCase{"Biff5EightBitText",
                   stream(formula(0, 1, textResult()) + rec(0x0207, u16(3) + QByteArray("\xB5"
                                                                                        "AB"))),
                   "0,1:T\xC2\xB5"
                   "AB ",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormulaResults, LongTextIsClippedToTheLimit) {
    const std::u16string longText(MaxFormulaTextChars + 100, u'x');
    QByteArray s = stream(formula(0, 2, textResult()) + string16(longText.substr(0, 4000), unsigned(longText.size())));
    // Continue records carry the rest.
    QByteArray more;
    for (size_t at = 4000; at < longText.size(); at += 4000) {
        QByteArray units;
        for (size_t i = at; i < std::min(longText.size(), at + 4000); ++i) units += u16(longText[i]);
        more += rec(0x003C, QByteArray(1, 1) + units);
    }
    s.insert(s.size() - 4, more);  // before the sheet's EOF
    auto rs = read(s);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].text.size(), MaxFormulaTextChars);
}

// --- inside a compound file ---------------------------------------------------------

std::vector<FormulaResult> readFile(const QByteArray& file) {
    return formulaResults(reinterpret_cast<const unsigned char*>(file.constData()), size_t(file.size()));
}

TEST(FormulaResults, FoundInTheWorkbookStreamOfACompoundFile) {
    const QByteArray s = stream(formula(4, 1, number(0.25)) + formula(4, 2, textResult()) + string8("ok"));
    EXPECT_EQ(describe(readFile(compoundFile("Workbook", s))), "4,1:N0.25 4,2:Tok ");
    EXPECT_EQ(describe(readFile(compoundFile("Book", s))).substr(0, 9), "4,1:N0.25") << "an Excel 95 workbook";
    EXPECT_TRUE(readFile(compoundFile("Other", s)).empty());
}

TEST(FormulaResults, DamagedCompoundFilesGiveNothing) {
    const QByteArray good = compoundFile("Workbook", stream(formula(1, 0, number(1))));
    auto patched32 = [&](int at, unsigned v) {
        QByteArray f = good;
        const QByteArray b = u32(v);
        for (int k = 0; k < 4; ++k) f[at + k] = b[k];
        return f;
    };
    const int firstFatSector = 512 + 512 * int(std::uint8_t(good[0x4C]) | std::uint8_t(good[0x4D]) << 8);
    struct Case {
        const char* name;
        QByteArray file;
    };
    const std::vector<Case> cases = {
        {"Empty", {}},
        {"HeaderOnly", good.left(512)},
        {"CutInTheStream", good.left(good.size() / 2)},
        {"FatSectorCountTooLarge", patched32(0x2C, 0x7FFFFFFF)},
        {"DirectoryOutsideTheFile", patched32(0x30, 0x00FFFFFF)},
        {"ChainLoopsOnItself", patched32(firstFatSector + 4 * 0, 0)},
        {"BadSectorSize", patched32(0x1C, 0x000DFFFE)},
    };
    ASSERT_FALSE(readFile(good).empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(readFile(c.file).empty()) << describe(readFile(c.file));
    }
}

}  // namespace
}  // namespace rovozo::xls
