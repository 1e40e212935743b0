// The print button: the printed lines, trend mode, printer failures, and the Qt
// printer's PDF output read back with pdftotext.
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "files/files_fixture.h"
#include "files/log_printer.h"
#include "platform/qt_printer.h"

namespace rovozo::test {
namespace {

class PrintTest : public FilesFixture {
protected:
    QStringList printed() {
        EXPECT_EQ(printer.documents.size(), 1u);
        if (printer.documents.empty()) return {};
        EXPECT_TRUE(printer.documents.back().ended);
        return printer.documents.back().lines;
    }
};

TEST_F(PrintTest, PrintsHeadingsAndReadingsUpToTheFirstRowWithoutAReading) {
    showLoggerTab();
    fillLog({{"00001", "9:05:03", " 1.000V ", "DCV"},
             {"00002", "09:05:04", " 1.001V ", "DCV"},
             {"00003", "09:05:05", " 1.002V ", ""},
             {"00004", "--EOD---", "", ""},
             {"00005", "09:05:07", " 1.004V ", "DCV"}});
    form().cmdLprt.click();
    EXPECT_EQ(printed(), (QStringList{"  R/No\tTime\tReading\t    Remarks", "00001\t09:05:03\t 1.000V \tDCV",
                                      "00002\t09:05:04\t 1.001V \tDCV", "00003\t09:05:05\t 1.002V \t"}));
    EXPECT_TRUE(shown().empty());
}

TEST_F(PrintTest, StopsRightAfterTheEndOfDataRecord) {
    showLoggerTab();
    fillLog({{"00001", "09:05:03", " 1.000V ", "DCV"},
             {"00002", "--EOD---", " 1.001V ", ""},
             {"00003", "09:05:05", " 1.002V ", "DCV"}});
    form().cmdLprt.click();
    QStringList lines = printed();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], "00002\t--EOD---\t 1.001V \t");
}

TEST_F(PrintTest, HeadingsOnlyPrintTheHeadingLine) {
    showLoggerTab();
    form().cmdLprt.click();
    EXPECT_EQ(printed(), QStringList{"  R/No\tTime\tReading\t    Remarks"});
}

TEST_F(PrintTest, TrendModeRestartsThePlotAndPrintsNothing) {
    showLoggerTab(true);
    form().picTrd.line(750, 1200, 780, 1230, colors::Red);
    form().barTrd.setValue(40);
    form().cmdLprt.click();
    EXPECT_TRUE(form().picTrd.lines().empty());
    EXPECT_EQ(form().barTrd.value(), 0);
    EXPECT_TRUE(printer.documents.empty());
}

TEST_F(PrintTest, PrinterProblemsGiveAClearMessage) {
    struct Case {
        const char* what;
        std::function<void(FakePrinter&)> arrange;
        bool noService;
    };
    const std::vector<Case> cases = {
        {"no printer service", [](FakePrinter&) {}, true},
        {"no printer installed", [](FakePrinter& p) { p.present = false; }, false},
        {"cannot open", [](FakePrinter& p) { p.failBegin = true; }, false},
        {"error at the end", [](FakePrinter& p) { p.failEnd = true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServices local;
        FakePrinter p;
        c.arrange(p);
        Services s = local.services();
        s.printer = c.noService ? nullptr : &p;
        WindowProgram app(s);
        app.form.panTrd.setVisible(false);
        app.form.grdLog.setTextMatrix(0, 2, "Reading");
        app.form.frmMain.setCaption("Meter 7");
        app.form.cmdLprt.click();
        ASSERT_EQ(local.dialogs.shown.size(), 1u);
        EXPECT_FALSE(local.dialogs.shown[0].text.isEmpty());
        EXPECT_EQ(local.dialogs.shown[0].title, "Meter 7");
        EXPECT_EQ(local.dialogs.shown[0].buttons, MsgButtons::Ok);
    }
}

QString pdfText(const QString& pdf, bool layout) {
    QProcess p;
    QStringList args;
    if (layout) args << "-layout";
    args << pdf << "-";
    p.start("pdftotext", args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(PrintTest, QtPrinterWritesTheLogIntoAPdfWithAlignedColumns) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QString pdf = folderPath("log.pdf");
    QtPrinter qt(pdf);
    Services s = fakes.services();
    s.printer = &qt;
    WindowProgram app(s);
    app.form.panTrd.setVisible(false);
    Grid& g = app.form.grdLog;
    const char* h[] = {"  R/No", "Time", "Reading", "    Remarks"};
    for (int c = 0; c < 4; ++c) g.setTextMatrix(0, c, h[c]);
    const int rows = 150;  // more than one page
    g.setRows(rows + 2);
    for (int r = 1; r <= rows; ++r) {
        g.setTextMatrix(r, 0, QString("%1").arg(r, 5, 10, QChar('0')));
        g.setTextMatrix(r, 1, QTime(9, 0).addSecs(r).toString("H:mm:ss"));
        g.setTextMatrix(r, 2, QString("%1mV").arg(r));
        g.setTextMatrix(r, 3, "DCV");
    }
    app.form.cmdLprt.click();
    EXPECT_TRUE(fakes.dialogs.shown.empty()) << fakes.dialogs.shown.back().text.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf));

    QString text = pdfText(pdf, true);
    EXPECT_GE(text.count(QChar('\f')), 2) << "the log runs onto a second page";
    QStringList lines;
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty() && !l.startsWith('\f'))
            lines << l;
        else if (l.startsWith('\f') && !l.trimmed().isEmpty())
            lines << l.mid(1);
    ASSERT_GE(lines.size(), rows + 1);
    EXPECT_TRUE(lines[0].contains("R/No")) << lines[0].toStdString();
    // Each row's fields come in order, and the columns line up at the same offsets.
    int timeCol = lines[1].indexOf("09:00:01");
    ASSERT_GT(timeCol, 0) << lines[1].toStdString();
    for (int r = 1; r <= rows; ++r) {
        const QString& l = lines[r];
        QString no = QString("%1").arg(r, 5, 10, QChar('0'));
        QString time = QTime(9, 0).addSecs(r).toString("HH:mm:ss");
        EXPECT_TRUE(l.trimmed().startsWith(no)) << l.toStdString();
        EXPECT_EQ(l.indexOf(time), timeCol) << l.toStdString();
        EXPECT_GT(l.indexOf(QString("%1mV").arg(r)), timeCol);
        EXPECT_TRUE(l.trimmed().endsWith("DCV")) << l.toStdString();
    }
}

TEST(QtPrinterPdf, PaintsAPictureAndReportsAnUnwritableFile) {
    QTemporaryDir dir;
    QtPrinter ok(dir.filePath("pic.pdf"));
    ASSERT_TRUE(ok.available());
    ASSERT_TRUE(ok.beginDocument(PageOrientation::Landscape));
    QSizeF page = ok.printableSizeMm();
    EXPECT_GT(page.width(), page.height()) << "landscape page";
    QImage img(64, 32, QImage::Format_RGB32);
    img.fill(Qt::red);
    ok.paintImage(img, QRectF(QPointF(0, 0), QSizeF(page.width(), page.width() / 2)));
    EXPECT_TRUE(ok.endDocument().ok);
    EXPECT_GT(QFileInfo(dir.filePath("pic.pdf")).size(), 0);

    QtPrinter bad(dir.filePath("no/such/folder/x.pdf"));
    EXPECT_FALSE(bad.beginDocument(PageOrientation::Portrait));
    EXPECT_FALSE(bad.lastError().isEmpty());
    PrintResult r = bad.endDocument();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

}  // namespace
}  // namespace rovozo::test
