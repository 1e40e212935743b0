// Printing a captured picture through the real printer adapter into a PDF file.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/window_program.h"
#include "capture/capture.h"
#include "platform/qt_printer.h"
#include "platform/screen_grabber.h"
#include "support/fakes.h"

namespace rovozo {
namespace {

class StillGrabber : public ScreenGrabber {
public:
    explicit StillGrabber(QImage i) : image(std::move(i)) {}
    QImage grabActiveWindow() override { return image; }
    QImage image;
};

// Page size in points of the PDF's first page, from pdfinfo.
QSizeF pageSize(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000)) return {};
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(out);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

struct PdfCase {
    const char* name;
    QSize picture;
    bool landscape;
};
class PdfPrintTest : public ::testing::TestWithParam<PdfCase> {};

TEST_P(PdfPrintTest, PageTurnsWithThePicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("capture.pdf");
    test::FakeServices fakes;
    QtPrinter printer(pdf);
    QImage img(GetParam().picture, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    StillGrabber grabber(img);
    Services s = fakes.services();
    s.printer = &printer;
    s.grabber = &grabber;
    WindowProgram ctx(s);
    ctx.capture->pause = nullptr;
    ctx.form.cmdSprint.userClick();
    ASSERT_NE(ctx.capture->existingWindow(), nullptr);
    ctx.capture->existingWindow()->mnuPrint.onClick();
    for (const auto& m : fakes.dialogs.shown) ADD_FAILURE() << m.text.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "pdfinfo not installed";
    const QSizeF page = pageSize(pdf);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(page.width() > page.height(), GetParam().landscape);
}

INSTANTIATE_TEST_SUITE_P(Capture, PdfPrintTest,
                         ::testing::Values(PdfCase{"WideWindow", {735, 386}, true},
                                           PdfCase{"Square", {300, 300}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo
