// Workbook export and import of the log grid, also against xlrd and xlwt.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/file_size_limit.h"

#include "files/files_fixture.h"
#include "files/python_runner.h"
#include "files/spreadsheet.h"
#include "files/xls_reader.h"
#include "formats/xls_writer.h"

namespace rovozo::test {
namespace {

class SpreadsheetTest : public FilesFixture {
protected:
    Spreadsheet& sheet() { return *ctx->spreadsheet; }
    bool save(const QString& path) {
        Grid& g = form().grdLog;
        return sheet().Save_ExcelFile(form(), "grdLog", path, 1, 0, g.rows() - 1, g.cols() - 1, false);
    }
    std::vector<LogRowText> sampleRows() {
        return {{"00001", "09:27:05", " 1.234V ", "DCV or ACV"},
                {"00002", "09:27:06", "  OL  k ", "OHM or BZ"},
                {"00003", "23:59:59", "   -5.5", "Check!!"},
                {"00004", "--EOD---", " 0.001V ", ""}};
    }
};

TEST_F(SpreadsheetTest, ExportIsReadByXlrdWithNumbersTimesAndBoldHeadings) {
    auto py = pythonWith("xlrd");
    if (!py) GTEST_SKIP() << "python3 with the xlrd module is not installed";
    fillLog(sampleRows());
    QString path = folderPath("log.xls");
    ASSERT_TRUE(save(path));
    auto r = runPython(*py, XlrdDump, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonArray rows = QJsonDocument::fromJson(r.out).object()["cells"].toArray();
    ASSERT_EQ(rows.size(), 5) << "heading row and four rows; the empty grid rows hold no cells";
    auto cell = [&](int row, int col) { return rows[row].toArray()[col].toArray(); };
    const char* headings[] = {"  R/No", "Time", "Reading", "    Remarks"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(cell(0, c)[1].toString(), headings[c]);
        EXPECT_TRUE(cell(0, c)[2].toBool());
    }
    struct Expect {
        int row, col, type;
        double number;
        const char* text;
    };
    const Expect cases[] = {
        {1, 0, 2, 1.0, nullptr},  {1, 1, 3, (9 * 3600 + 27 * 60 + 5) / 86400.0, nullptr},
        {1, 2, 1, 0, " 1.234V "}, {1, 3, 1, 0, "DCV or ACV"},
        {3, 2, 2, -5.5, nullptr}, {3, 1, 3, (86400 - 1) / 86400.0, nullptr},
        {4, 1, 1, 0, "--EOD---"}, {4, 3, 0, 0, ""},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(testing::Message() << e.row << "," << e.col);
        auto c = cell(e.row, e.col);
        EXPECT_EQ(c[0].toInt(), e.type);
        EXPECT_FALSE(c[2].toBool());
        if (e.text)
            EXPECT_EQ(c[1].toString(), e.text);
        else
            EXPECT_NEAR(c[1].toDouble(), e.number, 1e-9);
        if (e.type == 3) {
            EXPECT_EQ(c[3].toString(), "hh:mm:ss");
        }
    }
}

TEST_F(SpreadsheetTest, ExportThenImportRestoresTheGridTexts) {
    std::vector<LogRowText> rows = sampleRows();
    for (int i = 5; i <= 300; ++i)
        rows.push_back({QString("%1").arg(i, 5, 10, QChar('0')), QTime(0, 0).addSecs(i * 97).toString("HH:mm:ss"),
                        QString(" %1mV").arg(i), "DCV"});
    fillLog(rows);
    QString path = folderPath("round.xls");
    ASSERT_TRUE(save(path));
    form().grdLog.clear();
    ASSERT_TRUE(sheet().Load_ExcelFile(path, form().grdLog, 1, 4));
    rows[2].reading = "-5.5";  // a reading without a unit was stored as a number
    EXPECT_EQ(gridRows(1, static_cast<int>(rows.size())), rows);
    EXPECT_EQ(form().grdLog.textMatrix(0, 0), "  R/No");
    EXPECT_EQ(form().grdLog.textMatrix(0, 3), "    Remarks");
    EXPECT_EQ(form().grdLog.tag, "1");
    EXPECT_FALSE(form().frmMain.busyPointer());
}

TEST_F(SpreadsheetTest, WorkbookWrittenByXlwtImportsByTheImportRule) {
    auto py = pythonWith("xlwt");
    if (!py) GTEST_SKIP() << "python3 with the xlwt module is not installed";
    const char* script = R"(
import sys, datetime, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Log')
t = xlwt.easyxf(num_format_str='hh:mm:ss')
dt = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')
ws.write(0, 0, '  R/No'); ws.write(0, 1, 'Time'); ws.write(0, 2, 'Reading'); ws.write(0, 3, '    Remarks')
ws.write(1, 0, 12.6); ws.write(1, 1, datetime.time(9, 27, 5), t); ws.write(1, 2, 1.5); ws.write(1, 3, 'DCV')
ws.write(2, 0, 'abc'); ws.write(2, 1, '9:05:03'); ws.write(2, 2, ' 2.0mV'); ws.write(2, 3, u'\u00b5A')
ws.write(3, 0, -3); ws.write(3, 1, datetime.datetime(2007, 12, 21, 14, 1, 2), dt); ws.write(3, 2, 'x')
ws.write(4, 0, '00042'); ws.write(4, 1, 'later'); ws.write(4, 4, 'beyond D')
ws.write(6, 0, 'after the gap')
wb.save(sys.argv[1])
)";
    QString path = folderPath("xlwt.xls");
    auto r = runPython(*py, script, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(sheet().Load_ExcelFile(path, form().grdLog, 1, 4));
    ASSERT_EQ(shown().size(), 1u) << "the row after the gap is not imported, and the user is told";
    EXPECT_EQ(lastMessage(), "The import stopped early at row 6 of the sheet: its cell A6 is empty. The sheet goes "
                             "on down to row 7, which was not imported; 5 rows were imported.");
    EXPECT_EQ(shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(gridRows(0, 6), (std::vector<LogRowText>{{"  R/No", "Time", "Reading", "    Remarks"},
                                                       {"00013", "09:27:05", "1.5", "DCV"},
                                                       {"abc", "09:05:03", " 2.0mV", QString::fromUtf8("µA")},
                                                       {"-00003", "14:01:02", "x", ""},
                                                       {"00042", "later", "", ""},
                                                       {"", "", "", ""}}));
    EXPECT_EQ(form().grdLog.rows(), 6) << "rows start at 2 on the first import and grow one by one";
}

TEST_F(SpreadsheetTest, WorkbookWithEmptyA1FillsNothingButSetsFifteenRows) {
    xls::Workbook wb;
    wb.setText(0, 1, "B only");
    wb.setText(1, 0, "below");
    writeFile(folderPath("empty.xls"), wb.toBytes());
    fillLog({{"keep", "", "", ""}});
    ASSERT_TRUE(sheet().Load_ExcelFile(folderPath("empty.xls"), form().grdLog, 1, 4));
    EXPECT_TRUE(lastMessage().startsWith("The import stopped early at row 1 of the sheet: its cell A1 is empty."))
        << lastMessage().toStdString();
    EXPECT_EQ(form().grdLog.rows(), 15);
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "keep");
    EXPECT_EQ(form().grdLog.tag, "");
}

TEST_F(SpreadsheetTest, LaterImportsKeepFifteenRowsAsTheBase) {
    xls::Workbook wb;
    for (int r = 0; r < 3; ++r) wb.setNumber(r, 0, r + 1);
    writeFile(folderPath("three.xls"), wb.toBytes());
    form().grdLog.tag = "1";
    ASSERT_TRUE(sheet().Load_ExcelFile(folderPath("three.xls"), form().grdLog, 1, 4));
    EXPECT_EQ(form().grdLog.rows(), 15);
    EXPECT_EQ(form().grdLog.textMatrix(2, 0), "00003");
}

TEST_F(SpreadsheetTest, MissingOrDamagedWorkbookIsReported) {
    ASSERT_FALSE(sheet().Load_ExcelFile(folderPath("none.xls"), form().grdLog, 1, 4));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, folderPath("none.xls") + QString::fromUtf8("\r\n 파일이 존재하지 않습니다."));
    EXPECT_EQ(shown()[0].title, QString::fromUtf8("파일 찾기"));
    EXPECT_EQ(shown()[0].icon, MsgIcon::Exclamation);

    writeFile(folderPath("bad.xls"), QByteArray(3000, 'x'));
    fillLog({{"00001", "09:27:05", "1", "DCV"}});
    ASSERT_FALSE(sheet().Load_ExcelFile(folderPath("bad.xls"), form().grdLog, 1, 4));
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].title, "Error!!");
    EXPECT_EQ(shown()[1].icon, MsgIcon::Critical);
    EXPECT_FALSE(shown()[1].text.isEmpty());
    EXPECT_FALSE(form().frmMain.busyPointer());
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "00001");
}

TEST_F(SpreadsheetTest, SheetLongerThanTheGridLoadsNothing) {
    xls::Workbook wb;
    for (int r = 0; r < xls::MaxRows; ++r) wb.setNumber(r, 0, r);
    writeFile(folderPath("full.xls"), wb.toBytes());
    fillLog({{"00001", "09:27:05", "1", "DCV"}});
    const int rows = form().grdLog.rows();
    EXPECT_FALSE(sheet().Load_ExcelFile(folderPath("full.xls"), form().grdLog, 1, 4, Spreadsheet::ClearFirst::Yes));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Error!!");
    EXPECT_TRUE(lastMessage().contains(QString::number(FileCommands::MaxLoadedRows)));
    EXPECT_EQ(form().grdLog.rows(), rows);
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "00001");
    EXPECT_FALSE(form().frmMain.busyPointer());
}

TEST_F(SpreadsheetTest, ExportRefusals) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString grid;
        QString text, title;
    };
    QString path = folderPath("x.xls");
    const std::vector<Case> cases = {
        {"headings only", [] {}, "grdLog", "None Data. Please check again!! ", form().frmMain.caption()},
        {"unknown grid",
         [&] {
             fillLog({{"1", "", "", ""}});
         },
         "grdOther", "Can not find the file", "Error !!"},
        {"more rows than a sheet", [&] { form().grdLog.setRows(xls::MaxRows + 1); }, "grdLog",
         QString("The grid has more rows or columns than a workbook holds (%1 rows, 256 columns).").arg(xls::MaxRows),
         "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakes.dialogs.shown.clear();
        c.arrange();
        Grid& g = form().grdLog;
        EXPECT_FALSE(sheet().Save_ExcelFile(form(), c.grid, path, 1, 0, g.rows() - 1, g.cols() - 1, false));
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].text, c.text);
        EXPECT_EQ(shown()[0].title, c.title);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(SpreadsheetTest, FailedExportLeavesNoFile) {
    std::vector<LogRowText> many;
    for (int i = 1; i <= 500; ++i) many.push_back({QString::number(i), "09:00:00", QString(" %1V").arg(i), "DCV"});
    fillLog(many);
    bool ok;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        ok = save(folderPath("big.xls"));
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "61");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace rovozo::test

namespace rovozo::test {
namespace {

// A workbook found by fuzzing that makes FreeXL 1.0.6 read past a stack buffer:
// the import reports it as damaged and the program goes on.
TEST_F(SpreadsheetTest, WorkbookThatBreaksTheLibraryIsReportedAsDamaged) {
    QByteArray fixtures = qgetenv("ROVOZO_FIXTURES");
    if (fixtures.isEmpty()) GTEST_SKIP() << "ROVOZO_FIXTURES is not set (run through ctest)";
    QString path = QString::fromLocal8Bit(fixtures) + "/files/freexl_overread.xls";
    ASSERT_TRUE(QFileInfo::exists(path));
    xls::Reader rd;
    EXPECT_FALSE(rd.open(path));
    EXPECT_FALSE(rd.error().isEmpty());
    fillLog({{"00001", "09:27:05", "1", "DCV"}});
    EXPECT_FALSE(sheet().Load_ExcelFile(path, form().grdLog, 1, 4));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Error!!");
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "00001");
}

}  // namespace
}  // namespace rovozo::test
