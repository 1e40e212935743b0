// Window capture, the capture window and printing a picture fitted to the page.
#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "app/window_program.h"
#include "capture/bitmap_file.h"
#include "capture/capture.h"
#include "capture/print_fit.h"
#include "platform/printer.h"
#include "platform/screen_grabber.h"
#include "support/fakes.h"
#include "support/file_size_limit.h"
#include "ui/capture_view.h"

namespace rovozo {
namespace {

// --- fitting arithmetic -------------------------------------------------------------

struct FitCase {
    const char* name;
    QSizeF picture;
    PageOrientation orientation;
    QSizeF printable;  // of the page in that orientation, mm
    QSizeF expected;
};
class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, AsLargeAsThePageAllowsWithoutDistortion) {
    const auto& c = GetParam();
    EXPECT_EQ(orientationFor(c.picture), c.orientation);
    const QSizeF got = fitToPage(c.picture, c.printable);
    EXPECT_NEAR(got.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(got.height(), c.expected.height(), 1e-9);
    EXPECT_LE(got.width(), c.printable.width() + 1e-9);
    EXPECT_LE(got.height(), c.printable.height() + 1e-9);
    if (!got.isEmpty()) {
        EXPECT_NEAR(got.width() / got.height(), c.picture.width() / c.picture.height(), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Print, FitTest,
    ::testing::Values(
        // The main window (wider than a landscape page): landscape, full printable width.
        FitCase{
            "WideLandscapeFullWidth", {735, 386}, PageOrientation::Landscape, {277, 190}, {277, 277 / (735.0 / 386)}},
        // Square on a portrait page: full width, height equal to it.
        FitCase{"SquarePortraitFullWidth", {400, 400}, PageOrientation::Portrait, {190, 277}, {190, 190}},
        // Taller than the page: full height.
        FitCase{"TallFullHeight", {100, 400}, PageOrientation::Portrait, {190, 277}, {277 * 0.25, 277}},
        // Exactly the page's ratio: both edges meet.
        FitCase{"SameRatio", {190, 277}, PageOrientation::Portrait, {190, 277}, {190, 277}},
        // Slightly wide but not as wide as the landscape page: full height.
        FitCase{"WideButNarrowerThanPage", {300, 250}, PageOrientation::Landscape, {277, 190}, {190 * 1.2, 190}},
        FitCase{"EmptyPage", {300, 200}, PageOrientation::Landscape, {0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- fakes ----------------------------------------------------------------------------

class FakePrinter : public Printer {
public:
    bool available() const override { return present; }
    bool beginDocument(PageOrientation o) override {
        orientation = o;
        ++begun;
        return startOk;
    }
    QSizeF printableSizeMm() const override {
        return orientation == PageOrientation::Portrait ? QSizeF(190, 277) : QSizeF(277, 190);
    }
    void printLine(const QString&) override {}
    void paintImage(const QImage& image, const QRectF& target) override { painted.push_back({image.size(), target}); }
    PrintResult endDocument() override {
        ++ended;
        return endResult;
    }
    QString lastError() const override { return "device busy"; }

    bool present = true, startOk = true;
    PageOrientation orientation = PageOrientation::Portrait;
    int begun = 0, ended = 0;
    struct Painted {
        QSize size;
        QRectF target;
    };
    std::vector<Painted> painted;
    PrintResult endResult{true, {}};
};

class FakeGrabber : public ScreenGrabber {
public:
    QImage grabActiveWindow() override {
        ++grabs;
        return image;
    }
    QImage image;
    int grabs = 0;
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage picture(int w, int h, QColor c = Qt::darkCyan) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services s = fakes.services();
        s.printer = &printer;
        s.grabber = &grabber;
        ctx = std::make_unique<WindowProgram>(s);
        cap().pause = [this](int ms) { pauses.push_back(ms); };
        ASSERT_TRUE(dir.isValid());
    }
    Capture& cap() { return *ctx->capture; }
    const std::vector<test::ShownMessage>& shown() { return fakes.dialogs.shown; }

    test::FakeServices fakes;
    FakePrinter printer;
    FakeGrabber grabber;
    std::unique_ptr<WindowProgram> ctx;
    std::vector<int> pauses;
    QTemporaryDir dir;
};

// --- screen print ---------------------------------------------------------------------

TEST_F(CaptureTest, ScreenPrintWaitsThenShowsTheGrabbedWindowSizedToIt) {
    grabber.image = picture(735, 386);
    ctx->form.cmdSprint.userClick();
    EXPECT_EQ(pauses, std::vector<int>{1000});
    ASSERT_NE(cap().existingWindow(), nullptr);
    CaptureWindow& w = *cap().existingWindow();
    EXPECT_EQ(w.frmCapture.caption(), "Capture Window");
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(w.picture().size(), QSize(735, 386));
    EXPECT_EQ(w.Picture1.width(), 735 * 15);
    EXPECT_EQ(w.Picture1.height(), 386 * 15);
    EXPECT_EQ(w.frmCapture.width(), 735 * 15 + 100);
    EXPECT_EQ(w.frmCapture.height(), 386 * 15 + 800);
}

TEST_F(CaptureTest, FailedGrabSaysSoAndShowsNothing) {
    ctx->form.cmdSprint.userClick();  // the grabber returns a null image
    EXPECT_EQ(cap().existingWindow(), nullptr);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Capture Active Window");
}

TEST_F(CaptureTest, MenusCarryTheirCaptionsAndShortcuts) {
    CaptureWindow& w = cap().frmCapture();
    EXPECT_EQ(w.mnuFile.caption, "&File");
    EXPECT_EQ(w.mnuTool.caption, "&Tool");
    const std::vector<std::pair<QString, QString>> expected = {
        {"&Open", "Ctrl+O"}, {"&Save As", "Ctrl+S"}, {"&Print", "Ctrl+P"}, {"E&xit", "Ctrl+X"}};
    ASSERT_EQ(w.mnuFile.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(w.mnuFile.items[i]->caption, expected[i].first);
        EXPECT_EQ(w.mnuFile.items[i]->shortcut, expected[i].second);
    }
    ASSERT_EQ(w.mnuTool.items.size(), 1u);
    EXPECT_EQ(w.mnuTool.items[0]->caption, "C&lear");
    EXPECT_EQ(w.mnuTool.items[0]->shortcut, "Ctrl+L");
}

TEST_F(CaptureTest, ExitReleasesTheWindowAndTheNextUseMakesAFreshOne) {
    grabber.image = picture(20, 10);
    ctx->form.cmdSprint.userClick();
    cap().existingWindow()->mnuFileExit.onClick();
    EXPECT_EQ(cap().existingWindow(), nullptr);
    CaptureWindow& fresh = cap().frmCapture();
    EXPECT_TRUE(fresh.picture().isNull());
    EXPECT_FALSE(fresh.shown());
}

// --- printing -------------------------------------------------------------------------

TEST_F(CaptureTest, PrintAfterClearSaysNoPictureAndPrintsNothing) {
    grabber.image = picture(300, 200);
    ctx->form.cmdSprint.userClick();
    CaptureWindow& w = *cap().existingWindow();
    w.mnuClear.onClick();
    EXPECT_TRUE(w.picture().isNull());
    w.mnuPrint.onClick();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "No Picture in Window.");
    EXPECT_EQ(shown()[0].title, "Capture Active Window");
    EXPECT_EQ(shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(printer.begun, 0);
    EXPECT_EQ(printer.ended, 0);
}

struct PrintCase {
    const char* name;
    QSize picture;
    PageOrientation orientation;
    QRectF target;
};
class PrintTest : public CaptureTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintTest, PrintsFittedAtTheTopLeftAndEndsTheDocument) {
    const auto& c = GetParam();
    grabber.image = picture(c.picture.width(), c.picture.height());
    ctx->form.cmdSprint.userClick();
    cap().existingWindow()->mnuPrint.onClick();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(printer.orientation, c.orientation);
    ASSERT_EQ(printer.painted.size(), 1u);
    EXPECT_EQ(printer.painted[0].size, c.picture);
    EXPECT_NEAR(printer.painted[0].target.x(), 0, 1e-9);
    EXPECT_NEAR(printer.painted[0].target.y(), 0, 1e-9);
    EXPECT_NEAR(printer.painted[0].target.width(), c.target.width(), 1e-9);
    EXPECT_NEAR(printer.painted[0].target.height(), c.target.height(), 1e-9);
    EXPECT_EQ(printer.ended, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Print, PrintTest,
    ::testing::Values(PrintCase{"Wide", {740, 370}, PageOrientation::Landscape, {0, 0, 277, 138.5}},
                      PrintCase{"Square", {300, 300}, PageOrientation::Portrait, {0, 0, 190, 190}},
                      PrintCase{"Tall", {100, 554}, PageOrientation::Portrait, {0, 0, 50, 277}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, PrinterFailuresAreReported) {
    grabber.image = picture(300, 200);
    ctx->form.cmdSprint.userClick();
    CaptureWindow& w = *cap().existingWindow();
    printer.present = false;
    w.mnuPrint.onClick();
    printer.present = true;
    printer.startOk = false;
    w.mnuPrint.onClick();
    printer.startOk = true;
    printer.endResult = {false, "paper jam"};
    w.mnuPrint.onClick();
    ASSERT_EQ(shown().size(), 3u);
    EXPECT_TRUE(shown()[0].text.contains("No printer"));
    EXPECT_TRUE(shown()[1].text.contains("device busy"));
    EXPECT_TRUE(shown()[2].text.contains("paper jam"));
    EXPECT_EQ(printer.ended, 1);  // only the document that was begun is ended
}

TEST_F(CaptureTest, PrintWithoutPrinterServiceSaysSo) {
    Services s = fakes.services();
    WindowProgram bare(s);
    bare.capture->pause = nullptr;
    EXPECT_FALSE(bare.capture->PrintPictureFitted(nullptr, picture(10, 10)));
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
}

// --- files ----------------------------------------------------------------------------

TEST_F(CaptureTest, SaveAndOpenABitmapRoundTrip) {
    grabber.image = picture(64, 32, Qt::red);
    ctx->form.cmdSprint.userClick();
    const QString path = dir.filePath("shot.bmp");
    fakes.dialogs.files = {path};
    cap().existingWindow()->mnuFileSave.onClick();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(fakes.dialogs.filters.back(), "Bitmap Image (*.bmp)|*.bmp");
    cap().existingWindow()->mnuClear.onClick();
    fakes.dialogs.files = {path};
    cap().existingWindow()->mnuOpen.onClick();
    CaptureWindow& w = *cap().existingWindow();
    EXPECT_EQ(w.picture().size(), QSize(64, 32));
    EXPECT_EQ(w.picture().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(w.frmCapture.width(), 64 * 15 + 100);
    EXPECT_EQ(w.frmCapture.height(), 32 * 15 + 800);
}

TEST_F(CaptureTest, CancelledDialogsChangeNothing) {
    grabber.image = picture(50, 40);
    ctx->form.cmdSprint.userClick();
    CaptureWindow& w = *cap().existingWindow();
    const int width = w.frmCapture.width();
    fakes.dialogs.files = {std::nullopt, std::nullopt};
    w.mnuOpen.onClick();
    w.mnuFileSave.onClick();
    EXPECT_EQ(w.picture().size(), QSize(50, 40));
    EXPECT_EQ(w.frmCapture.width(), width);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// --- opening a file that is no whole bitmap ------------------------------------------

// A bitmap file written by hand, independent of Qt's writer: `bits` per pixel,
// uncompressed, bottom-up unless `topDown`.
QByteArray handBitmap(int width, int height, int bits, bool topDown = false) {
    const int paletteEntries = bits <= 8 ? 1 << bits : 0;
    const int rowBytes = (width * bits + 31) / 32 * 4;
    const int pixelsAt = 14 + 40 + paletteEntries * 4;
    QByteArray b;
    auto put16 = [&](int v) {
        b += char(v & 0xFF);
        b += char((v >> 8) & 0xFF);
    };
    auto put32 = [&](qint64 v) {
        for (int k = 0; k < 4; ++k) b += char((v >> (8 * k)) & 0xFF);
    };
    b += "BM";
    put32(pixelsAt + rowBytes * height);
    put32(0);
    put32(pixelsAt);
    put32(40);
    put32(width);
    put32(topDown ? -height : height);
    put16(1);
    put16(bits);
    put32(0);  // uncompressed
    put32(rowBytes * height);
    put32(2835);
    put32(2835);
    put32(paletteEntries);
    put32(0);
    for (int i = 0; i < paletteEntries; ++i) put32(i == 0 ? 0x0000FF : 0x00FF00);  // blue, then green
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < rowBytes; ++x) b += char(bits == 24 ? (x % 3 == 2 ? 0xFF : 0) : 0);  // red / colour 0
    return b;
}

// A red picture encoded by Qt in `format`.
QByteArray qtEncoded(int w, int h, const char* format = "BMP") {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    picture(w, h, Qt::red).save(&buf, format);
    return b;
}
// `bytes` with the little-endian 32-bit value at `at` replaced.
QByteArray patched(QByteArray bytes, int at, qint32 value) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = char((value >> (8 * k)) & 0xFF);
    return bytes;
}

struct GoodBitmapCase {
    const char* name;
    QByteArray bytes;
    QSize size;
    QColor pixel;  // at (0, 0)
};
class OpenGoodBitmap : public CaptureTest, public ::testing::WithParamInterface<GoodBitmapCase> {};

TEST_P(OpenGoodBitmap, ReplacesThePictureAndSizesTheWindow) {
    const auto& c = GetParam();
    const QString path = dir.filePath("good.bmp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    grabber.image = picture(50, 40);
    ctx->form.cmdSprint.userClick();
    fakes.dialogs.files = {path};
    cap().existingWindow()->mnuOpen.onClick();
    EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0].text.toStdString());
    CaptureWindow& w = *cap().existingWindow();
    EXPECT_EQ(w.picture().size(), c.size);
    EXPECT_EQ(w.picture().pixelColor(0, 0), c.pixel);
    EXPECT_EQ(w.frmCapture.width(), c.size.width() * 15 + 100);
    EXPECT_EQ(w.frmCapture.height(), c.size.height() * 15 + 800);
}

INSTANTIATE_TEST_SUITE_P(
    Open, OpenGoodBitmap,
    ::testing::Values(GoodBitmapCase{"QtWritten", qtEncoded(64, 32), {64, 32}, Qt::red},
                      GoodBitmapCase{"HandWritten24Bit", handBitmap(3, 2, 24), {3, 2}, Qt::red},
                      GoodBitmapCase{"HandWrittenTopDown", handBitmap(5, 4, 24, true), {5, 4}, Qt::red},
                      GoodBitmapCase{"HandWritten8BitPalette", handBitmap(7, 3, 8), {7, 3}, Qt::blue},
                      GoodBitmapCase{"HandWritten1Bit", handBitmap(33, 2, 1), {33, 2}, Qt::blue}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadBitmapCase {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* reason;  // a part of the message that says why
};
void PrintTo(const BadBitmapCase& c, std::ostream* os) { *os << c.name; }

std::function<void(const QString&)> fileOf(QByteArray bytes) {
    return [bytes](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
}

class OpenBadBitmap : public CaptureTest, public ::testing::WithParamInterface<BadBitmapCase> {};

TEST_P(OpenBadBitmap, KeepsTheOldPictureAndSaysWhy) {
    const auto& c = GetParam();
    grabber.image = picture(50, 40, Qt::green);
    ctx->form.cmdSprint.userClick();
    CaptureWindow& w = *cap().existingWindow();
    const int width = w.frmCapture.width(), height = w.frmCapture.height();
    const QString path = dir.filePath("bad.bmp");
    c.make(path);
    fakes.dialogs.files = {path};
    w.mnuOpen.onClick();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Capture Window");
    EXPECT_TRUE(shown()[0].text.contains(path)) << shown()[0].text.toStdString();
    EXPECT_TRUE(shown()[0].text.contains(QString::fromUtf8(c.reason))) << shown()[0].text.toStdString();
    EXPECT_EQ(w.picture().size(), QSize(50, 40));
    EXPECT_EQ(w.picture().pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(w.frmCapture.width(), width);
    EXPECT_EQ(w.frmCapture.height(), height);
}

const QByteArray Whole = qtEncoded(64, 32);
INSTANTIATE_TEST_SUITE_P(
    Open, OpenBadBitmap,
    ::testing::Values(
        BadBitmapCase{"Missing", [](const QString&) {}, "does not exist"},
        BadBitmapCase{"Empty", fileOf({}), "not a bitmap"},
        BadBitmapCase{"Text", fileOf("This is a text file, not a picture.\n"), "not a bitmap"},
        BadBitmapCase{"TextAfterBM", fileOf("BM this is not a bitmap"), "unknown kind"},
        BadBitmapCase{"Png", fileOf(qtEncoded(20, 10, "PNG")), "not a bitmap"},
        BadBitmapCase{"CutInTheFileHeader", fileOf(Whole.left(10)), "cut short in its header"},
        BadBitmapCase{"CutInTheInfoHeader", fileOf(Whole.left(40)), "cut short in its header"},
        BadBitmapCase{"CutBeforeThePixels", fileOf(Whole.left(54)), "cut short: it holds 0 of"},
        BadBitmapCase{"CutInThePixels", fileOf(Whole.left(1000)), "cut short"},
        BadBitmapCase{"LastByteMissing", fileOf(Whole.chopped(1)), "cut short"},
        BadBitmapCase{"PixelsPastTheEnd", fileOf(patched(Whole, 10, Whole.size() + 1)), "outside the file"},
        BadBitmapCase{"HugeClaimedSize", fileOf(patched(patched(Whole, 18, 1 << 30), 22, 1 << 30)), "too large"},
        BadBitmapCase{"ZeroWidth", fileOf(patched(Whole, 18, 0)), "no picture"},
        BadBitmapCase{"UnknownHeader", fileOf(patched(Whole, 14, 77)), "unknown kind"},
        BadBitmapCase{"Folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, "not an ordinary file"},
        BadBitmapCase{"Pipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
                      "not an ordinary file"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- saving ---------------------------------------------------------------------------

TEST_F(CaptureTest, SaveWithoutAPictureSaysSoAndKeepsTheFile) {
    const QString path = dir.filePath("keep.bmp");
    ASSERT_TRUE(picture(8, 8, Qt::blue).save(path, "BMP"));
    const QByteArray before = readFile(path);
    cap().frmCapture();
    fakes.dialogs.files = {path};
    cap().existingWindow()->mnuFileSave.onClick();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "No Picture in Window.");
    EXPECT_EQ(readFile(path), before);
}

struct FailedSaveCase {
    const char* name;
    const char* file;  // in the temporary folder
    bool oldFile;      // a good bitmap is there before
    bool fifo;         // a named pipe is there before
    rlim_t sizeLimit;  // 0: none
    const char* reason;
};
void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }
class FailedSave : public CaptureTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSave, KeepsWhatWasThereAndSaysWhy) {
    const auto& c = GetParam();
    const QString path = dir.filePath(QString::fromUtf8(c.file));
    QByteArray before;
    if (c.oldFile) {
        ASSERT_TRUE(picture(8, 8, Qt::blue).save(path, "BMP"));
        before = readFile(path);
    }
    if (c.fifo) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    const QStringList present = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    grabber.image = picture(200, 100);  // a bitmap of some 80 kB
    ctx->form.cmdSprint.userClick();
    fakes.dialogs.files = {path};
    {
        std::optional<test::FileSizeLimit> limit;
        if (c.sizeLimit) {
            limit.emplace(c.sizeLimit);
            ASSERT_TRUE(limit->ok());
        }
        cap().existingWindow()->mnuFileSave.onClick();
    }
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Capture Window");
    EXPECT_TRUE(shown()[0].text.contains(path)) << shown()[0].text.toStdString();
    EXPECT_TRUE(shown()[0].text.contains(QString::fromUtf8(c.reason))) << shown()[0].text.toStdString();
    if (c.oldFile) {
        EXPECT_EQ(readFile(path), before) << "the old bitmap is intact";
    }
    if (c.fifo) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.exists() && !info.isFile()) << "the pipe is still a pipe";
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), present)
        << "nothing is left behind";
    EXPECT_EQ(cap().existingWindow()->picture().size(), QSize(200, 100)) << "the picture on show stays";
}

INSTANTIATE_TEST_SUITE_P(Save, FailedSave,
                         ::testing::Values(
                             // A real short write: the file may not grow past 4 kB, as on a full disk.
                             FailedSaveCase{"FullDisk", "keep.bmp", true, false, 4096, "disk is full"},
                             FailedSaveCase{"MissingFolder", "no/such/folder/x.bmp", false, false, 0, "Cannot create"},
                             FailedSaveCase{"NamedPipe", "pipe.bmp", false, true, 0, "not an ordinary file"},
                             FailedSaveCase{"BackslashInTheName", "a\\b.bmp", false, false, 0,
                                            "not a valid file name"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, SaveReplacesAnOldBitmapWithTheWholeNewOne) {
    const QString path = dir.filePath("shot.bmp");
    ASSERT_TRUE(picture(8, 8, Qt::blue).save(path, "BMP"));
    grabber.image = picture(200, 100, Qt::red);
    ctx->form.cmdSprint.userClick();
    fakes.dialogs.files = {path};
    cap().existingWindow()->mnuFileSave.onClick();
    EXPECT_TRUE(shown().empty());
    QString why;
    const QImage back = readBitmapFile(path, &why);
    EXPECT_EQ(back.size(), QSize(200, 100)) << why.toStdString();
    EXPECT_EQ(back.pixelColor(199, 99), QColor(Qt::red));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"shot.bmp"});
}

// --- the Qt view ----------------------------------------------------------------------

TEST_F(CaptureTest, ViewMirrorsTheWindowAndGoesAwayWithIt) {
    QWidget owner;
    ui::CaptureView::attach(cap(), &owner);
    grabber.image = picture(120, 60);
    ctx->form.cmdSprint.userClick();
    auto views = owner.findChildren<ui::CaptureView*>();
    ASSERT_EQ(views.size(), 1);
    ui::CaptureView* view = views[0];
    EXPECT_EQ(view->windowTitle(), "Capture Window");
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->pictureLabel()->pixmap().size(), QSize(120, 60));
    QStringList shortcuts;
    for (QAction* a : view->findChildren<QAction*>())
        if (!a->shortcut().isEmpty()) shortcuts << a->shortcut().toString();
    shortcuts.sort();
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+L", "Ctrl+O", "Ctrl+P", "Ctrl+S", "Ctrl+X"}));
    // Clear from the menu reaches the model through the action.
    for (QAction* a : view->findChildren<QAction*>())
        if (a->objectName() == "mnuClear") a->trigger();
    EXPECT_TRUE(cap().existingWindow()->picture().isNull());
    EXPECT_TRUE(view->pictureLabel()->pixmap().isNull());
    // Closing the view releases the window.
    view->close();
    EXPECT_EQ(cap().existingWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(owner.findChildren<ui::CaptureView*>().isEmpty());
}

}  // namespace
}  // namespace rovozo

namespace rovozo {
namespace {

TEST(ScreenGrabberTest, GrabsTheActiveWindow) {
    QWidget window;
    window.resize(200, 120);
    window.show();
    QtScreenGrabber grabber;
    QWindow* asked = nullptr;
    grabber.fallback = [&](QWindow* w) {
        asked = w;
        return window.grab().toImage();
    };
    const QImage img = grabber.grabActiveWindow();
    ASSERT_FALSE(img.isNull());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Read from the screen: the frame's size, border and title bar included.
        EXPECT_EQ(asked, nullptr);
        EXPECT_EQ(img.size(), window.frameGeometry().size() * window.devicePixelRatio());
    } else {
        EXPECT_EQ(asked, window.windowHandle());
        EXPECT_EQ(img.size(), QSize(200, 120) * window.devicePixelRatio());
    }
}

TEST(ScreenGrabberTest, NothingToGrabGivesANullPicture) {
    QtScreenGrabber grabber;
    grabber.fallback = [](QWindow*) { return QImage(); };
    EXPECT_TRUE(grabber.grabActiveWindow().isNull());
}

}  // namespace
}  // namespace rovozo
