// The workbook writer checked against independent readers (xlrd, FreeXL).
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "files/python_runner.h"
#include "files/qt_print.h"
#include "files/xls_reader.h"
#include "formats/xls_writer.h"

namespace rovozo::test {
namespace {

using xls::CellValue;

constexpr int kXlrdText = 1, kXlrdNumber = 2, kXlrdDate = 3, kXlrdEmpty = 0;

QString writeTemp(const QTemporaryDir& dir, const xls::Workbook& wb, const QString& name = "t.xls") {
    QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wb.toBytes());
    return path;
}

QString longText(int n, QChar base) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(base.unicode() + i % 26);
    return s;
}

// A sheet that exercises the string table: long strings split over CONTINUE
// records, characters beyond Latin-1, enough strings to need several buckets.
xls::Workbook sampleBook(std::vector<QString>& texts) {
    xls::Workbook wb;
    wb.setText(0, 0, "  R/No", true);
    wb.setText(0, 1, "Time", true);
    wb.setText(0, 2, "Reading", true);
    wb.setText(0, 3, "    Remarks", true);
    wb.setNumber(1, 0, 1);
    wb.setTime(1, 1, (9 * 3600 + 27 * 60 + 5) / 86400.0);
    wb.setText(1, 2, " 12.34mV");
    wb.setText(1, 3, "DCV");
    texts = {longText(9000, 'a'), QString::fromUtf8("파일 찾기 ") + longText(5000, 'A'), QString::fromUtf8("µV °C Ω")};
    for (size_t i = 0; i < texts.size(); ++i) wb.setText(2 + static_cast<int>(i), 3, texts[i]);
    for (int r = 0; r < 2000; ++r) wb.setText(10 + r, 2, QString("value %1").arg(r));
    return wb;
}

TEST(XlsWriter, IndependentReaderSeesCellsTypesAndBoldHeadings) {
    auto py = pythonWith("xlrd");
    if (!py) GTEST_SKIP() << "python3 with the xlrd module is not installed";
    QTemporaryDir dir;
    std::vector<QString> texts;
    QString path = writeTemp(dir, sampleBook(texts));
    auto r = runPython(*py, XlrdDump, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto doc = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(doc["name"].toString(), "Sheet1");
    auto rows = doc["cells"].toArray();
    ASSERT_EQ(rows.size(), 10 + 2000);
    auto cell = [&](int row, int col) { return rows[row].toArray()[col].toArray(); };

    const char* headings[] = {"  R/No", "Time", "Reading", "    Remarks"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(cell(0, c)[0].toInt(), kXlrdText);
        EXPECT_EQ(cell(0, c)[1].toString(), headings[c]);
        EXPECT_TRUE(cell(0, c)[2].toBool()) << "heading " << c << " not bold";
    }
    EXPECT_EQ(cell(1, 0)[0].toInt(), kXlrdNumber);
    EXPECT_DOUBLE_EQ(cell(1, 0)[1].toDouble(), 1.0);
    EXPECT_FALSE(cell(1, 0)[2].toBool());
    EXPECT_EQ(cell(1, 1)[0].toInt(), kXlrdDate);
    EXPECT_NEAR(cell(1, 1)[1].toDouble() * 86400.0, 9 * 3600 + 27 * 60 + 5, 1e-6);
    EXPECT_EQ(cell(1, 1)[3].toString(), "hh:mm:ss");
    EXPECT_EQ(cell(1, 2)[1].toString(), " 12.34mV");
    EXPECT_EQ(cell(1, 3)[1].toString(), "DCV");
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(cell(2 + static_cast<int>(i), 3)[1].toString(), texts[i]) << "text " << i;
    EXPECT_EQ(cell(5, 0)[0].toInt(), kXlrdEmpty);
    EXPECT_EQ(cell(2009, 2)[1].toString(), "value 1999");
}

TEST(XlsWriter, FreeXlReadsBackWhatWasWritten) {
    QTemporaryDir dir;
    std::vector<QString> texts;
    QString path = writeTemp(dir, sampleBook(texts));
    xls::Reader rd;
    ASSERT_TRUE(rd.open(path)) << rd.error().toStdString();
    EXPECT_EQ(rd.cell(0, 0).text, "  R/No");
    EXPECT_EQ(rd.cell(1, 0).kind, CellValue::Kind::Number);
    EXPECT_DOUBLE_EQ(rd.cell(1, 0).number, 1.0);
    EXPECT_EQ(rd.cell(1, 1).kind, CellValue::Kind::Time);
    EXPECT_EQ(rd.cell(1, 1).text, "09:27:05");
    EXPECT_EQ(rd.cell(1, 2).text, " 12.34mV");
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(rd.cell(2 + static_cast<unsigned>(i), 3).text, texts[i]);
    EXPECT_EQ(rd.cell(5, 0).kind, CellValue::Kind::Empty);
    EXPECT_EQ(rd.cell(2009, 2).text, "value 1999");
    EXPECT_EQ(rd.cell(100000, 0).kind, CellValue::Kind::Empty);
}

TEST(XlsWriter, FullHeightSheetNeedsExtendedFatAndStillReads) {
    // 65 536 rows of numbers and distinct texts make a file whose FAT does not fit
    // the header's table alone.
    xls::Workbook wb;
    for (int r = 0; r < xls::MaxRows; ++r) {
        wb.setNumber(r, 0, r);
        wb.setText(r, 1, QString("reading number %1 with some more padding text to fill sectors").arg(r));
        wb.setTime(r, 2, (r % 86400) / 86400.0);
    }
    QByteArray bytes = wb.toBytes();
    ASSERT_GT(bytes.size(), 109 * 128 * 512);
    QTemporaryDir dir;
    QString path = dir.filePath("big.xls");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    xls::Reader rd;
    ASSERT_TRUE(rd.open(path)) << rd.error().toStdString();
    EXPECT_EQ(rd.rows(), static_cast<unsigned>(xls::MaxRows));
    EXPECT_DOUBLE_EQ(rd.cell(65535, 0).number, 65535.0);
    EXPECT_EQ(rd.cell(65535, 1).text, "reading number 65535 with some more padding text to fill sectors");
    EXPECT_EQ(rd.cell(3661, 2).text, "01:01:01");
}

TEST(XlsWriter, EmptySheetAndLimits) {
    xls::Workbook empty;
    QTemporaryDir dir;
    xls::Reader rd;
    ASSERT_TRUE(rd.open(writeTemp(dir, empty)));
    EXPECT_EQ(rd.cell(0, 0).kind, CellValue::Kind::Empty);

    xls::Workbook wb;
    EXPECT_THROW(wb.setNumber(xls::MaxRows, 0, 1), xls::XlsError);
    EXPECT_THROW(wb.setNumber(0, xls::MaxCols, 1), xls::XlsError);
    EXPECT_THROW(wb.setText(-1, 0, "x"), xls::XlsError);
    EXPECT_THROW(wb.setText(0, 0, QString(40000, 'x')), xls::XlsError);
}

TEST(XlsReader, RejectsWhatIsNotAWorkbook) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray goodHeader = xls::compoundFile("Workbook", QByteArray(10, 'x')).left(512);
    std::vector<Case> cases = {
        {"empty", {}},
        {"text", "  R/No\tTime\tReading\t    Remarks\r\n"},
        {"header only", goodHeader},
        {"no workbook stream", xls::compoundFile("Other", QByteArray(5000, '\0'))},
        {"garbage stream", xls::compoundFile("Workbook", QByteArray(5000, '\x55'))},
    };
    for (const auto& c : cases) {
        QString path = dir.filePath(QString(c.name) + ".xls");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        xls::Reader rd;
        EXPECT_FALSE(rd.open(path)) << c.name;
        EXPECT_FALSE(rd.error().isEmpty()) << c.name;
        EXPECT_FALSE(rd.isOpen());
    }
    xls::Reader rd;
    EXPECT_FALSE(rd.open(dir.filePath("missing.xls")));
}

}  // namespace
}  // namespace rovozo::test
