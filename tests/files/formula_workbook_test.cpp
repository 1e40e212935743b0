// Workbooks edited in a spreadsheet program: formula cells bring the results stored
// with them, a time typed without a time format comes back as a time, and an import
// that ends early says so. The workbooks are written by xlwt, then given the formula
// results a spreadsheet program stores (xlwt itself stores none), and checked with
// xlrd, an independent reader, before the import reads them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "files/files_fixture.h"
#include "files/python_runner.h"
#include "files/spreadsheet.h"
#include "formats/xls_writer.h"

namespace rovozo::test {
namespace {

// argv[1]: the workbook to write. Rows: headings; plain values; formulas with number,
// time, text and boolean results; an error and FALSE; a text long enough to run on in
// a CONTINUE record (its second part in 8-bit characters) and a non-ASCII text; then
// a formula in column A with no stored result, and a row after it.
const char* const FormulaWorkbook = R"(
import sys, struct, xlwt
from xlwt import CompoundDoc
wb = xlwt.Workbook()
ws = wb.add_sheet('Log')
for c, h in enumerate(['  R/No', 'Time', 'Reading', '    Remarks']): ws.write(0, c, h)
ws.write(1, 0, 1); ws.write(1, 1, 0.39380787037037); ws.write(1, 2, ' 1.234V '); ws.write(1, 3, 'DCV')
ws.write(2, 0, xlwt.Formula('A2+1')); ws.write(2, 1, xlwt.Formula('B2+1/86400'))
ws.write(2, 2, xlwt.Formula('C2&"x"')); ws.write(2, 3, xlwt.Formula('1=1'))
ws.write(3, 0, xlwt.Formula('A3+1')); ws.write(3, 1, 0.0)
ws.write(3, 2, xlwt.Formula('1/0')); ws.write(3, 3, xlwt.Formula('1=2'))
ws.write(4, 0, 4); ws.write(4, 1, 0.5)
ws.write(4, 2, xlwt.Formula('REPT("a",5000)')); ws.write(4, 3, xlwt.Formula('"m"&"A"'))
ws.write(5, 0, xlwt.Formula('A5+1')); ws.write(5, 1, 0.75)
ws.write(6, 0, 7)
LONG = 'a' * 4110 + 'b' * 890
cached = {(2, 0): 2.0, (2, 1): 0.39380787037037 + 1 / 86400.0, (2, 2): ' 1.234V x', (2, 3): True,
          (3, 0): 3.0, (3, 2): ('error', 0x07), (3, 3): False, (4, 2): LONG, (4, 3): u'\u00b5A'}

def record(rid, body): return struct.pack('<HH', rid, len(body)) + body

def string_records(text):
    units = text.encode('utf-16-le')
    if len(units) <= 8200: return record(0x0207, struct.pack('<HB', len(text), 1) + units)
    first = units[:8220]                      # 4110 wide characters
    rest = text[4110:].encode('latin-1')      # the rest as 8-bit characters
    return record(0x0207, struct.pack('<HB', len(text), 1) + first) + record(0x003C, b'\x00' + rest)

data = wb.get_biff_data()
out = bytearray(); at = 0
while at < len(data):
    rid, ln = struct.unpack_from('<HH', data, at)
    body = bytearray(data[at + 4:at + 4 + ln]); at += 4 + ln
    follow = b''
    if rid == 0x0006:
        v = cached.get(struct.unpack_from('<HH', body, 0))
        if isinstance(v, bool): body[6:14] = bytes([1, 0, int(v), 0, 0, 0, 0xFF, 0xFF])
        elif isinstance(v, float): body[6:14] = struct.pack('<d', v)
        elif isinstance(v, tuple): body[6:14] = bytes([2, 0, v[1], 0, 0, 0, 0xFF, 0xFF])
        elif isinstance(v, str): body[6:14] = bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]); follow = string_records(v)
    out += record(rid, bytes(body)) + follow
CompoundDoc.XlsDoc().save(sys.argv[1], bytes(out))
)";

// The cells of the first sheet as xlrd reads them: [type, value] per cell.
const char* const XlrdValues = R"(
import sys, json, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[[c.ctype, c.value] for c in s.row(r)] for r in range(s.nrows)]))
)";

class FormulaWorkbookTest : public FilesFixture {};

TEST_F(FormulaWorkbookTest, ImportsStoredResultsAndSaysWhereItStopped) {
    auto writer = pythonWith("xlwt");
    auto reader = pythonWith("xlrd");
    if (!writer || !reader) GTEST_SKIP() << "python3 with the xlwt and xlrd modules is not installed";
    const QString path = folderPath("edited.xls");
    auto w = runPython(*writer, FormulaWorkbook, {path});
    ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();

    // The independent reader sees the stored results the import is to take.
    auto r = runPython(*reader, XlrdValues, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(rows.size(), 7);
    auto xlrdCell = [&](int row, int col) { return rows[row].toArray()[col].toArray(); };
    EXPECT_EQ(xlrdCell(2, 0)[1].toDouble(), 2.0);
    EXPECT_EQ(xlrdCell(2, 2)[1].toString(), " 1.234V x");
    EXPECT_EQ(xlrdCell(2, 3)[0].toInt(), 4) << "boolean";
    EXPECT_EQ(xlrdCell(3, 2)[0].toInt(), 5) << "error";
    EXPECT_EQ(xlrdCell(4, 2)[1].toString().size(), 5000);
    EXPECT_EQ(xlrdCell(4, 3)[1].toString(), QString::fromUtf8("µA"));
    EXPECT_EQ(xlrdCell(5, 0)[1].toString(), "") << "no stored result";

    fillLog({{"old", "", "", ""}});
    showLoggerTab();
    selectFormat(1);
    chooseFile("edited.xls");
    const int beeps = fakes.beeper.count;
    form().cmdLoad[1].click();
    const QString longText = QString(4110, 'a') + QString(890, 'b');
    ASSERT_EQ(form().grdLog.rows(), 6);
    EXPECT_EQ(gridRows(0, 6), (std::vector<LogRowText>{{"  R/No", "Time", "Reading", "    Remarks"},
                                                       {"00001", "09:27:05", " 1.234V ", "DCV"},
                                                       {"00002", "09:27:06", " 1.234V x", "TRUE"},
                                                       {"00003", "00:00:00", "#DIV/0!", "FALSE"},
                                                       {"00004", "12:00:00", longText, QString::fromUtf8("µA")},
                                                       {"", "", "", ""}}));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(lastMessage(), "The import stopped early at row 6 of the sheet: its cell A6 holds a formula without a "
                             "stored result. The sheet goes on down to row 7, which was not imported; 5 rows were "
                             "imported.");
    EXPECT_EQ(shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(fakes.beeper.count, beeps + 1) << "the rows before the stop were loaded";
}

// Column B as a spreadsheet stores a time typed without a time format: a plain
// number, a fraction of a day.
TEST_F(FormulaWorkbookTest, ColumnBNumbersBetweenZeroAndOneAreTimesOfDay) {
    struct Case {
        double value;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0.39380787037037, "09:27:05"},
        {0.0, "00:00:00"},
        {0.5, "12:00:00"},
        {0.99999, "23:59:59"},
        {0.9999999, "00:00:00"},
        {5.8e-6, "00:00:01"},
        {1.0, "1"},
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {45000.5, "45000.5"},
    };
    xls::Workbook wb;
    for (size_t i = 0; i < cases.size(); ++i) {
        wb.setNumber(static_cast<int>(i), 0, static_cast<double>(i + 1));
        wb.setNumber(static_cast<int>(i), 1, cases[i].value);
        wb.setNumber(static_cast<int>(i), 2, cases[i].value);
    }
    writeFile(folderPath("times.xls"), wb.toBytes());
    ASSERT_TRUE(ctx->spreadsheet->Load_ExcelFile(folderPath("times.xls"), form().grdLog, 1, 4));
    EXPECT_TRUE(shown().empty()) << lastMessage().toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(form().grdLog.textMatrix(static_cast<int>(i), 1), cases[i].expected);
        EXPECT_EQ(form().grdLog.textMatrix(static_cast<int>(i), 2), QString::number(cases[i].value, 'g', 15))
            << "only column B reads a number as a time";
    }
}

}  // namespace
}  // namespace rovozo::test
