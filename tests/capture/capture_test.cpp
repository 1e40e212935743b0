// Window capture, the capture window and printing a picture fitted to the page.
#include <QAction>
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

#include "capture/capture.h"
#include "capture/print_fit.h"
#include "platform/printer.h"
#include "platform/screen_grabber.h"
#include "support/fakes.h"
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
    if (!got.isEmpty()) { EXPECT_NEAR(got.width() / got.height(), c.picture.width() / c.picture.height(), 1e-9); }
}

INSTANTIATE_TEST_SUITE_P(
    Print, FitTest,
    ::testing::Values(
        // The main window (wider than a landscape page): landscape, full printable width.
        FitCase{"WideLandscapeFullWidth", {735, 386}, PageOrientation::Landscape, {277, 190}, {277, 277 / (735.0 / 386)}},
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
    void paintImage(const QImage& image, const QRectF& target) override {
        painted.push_back({image.size(), target});
    }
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
        ctx = std::make_unique<AppContext>(s);
        cap().pause = [this](int ms) { pauses.push_back(ms); };
        ASSERT_TRUE(dir.isValid());
    }
    Capture& cap() { return *ctx->capture; }
    const std::vector<test::ShownMessage>& shown() { return fakes.dialogs.shown; }

    test::FakeServices fakes;
    FakePrinter printer;
    FakeGrabber grabber;
    std::unique_ptr<AppContext> ctx;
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
    AppContext bare(s);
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

TEST_F(CaptureTest, UnreadableFileIsReportedAndKeepsThePicture) {
    grabber.image = picture(50, 40);
    ctx->form.cmdSprint.userClick();
    const QString bad = dir.filePath("notapicture.bmp");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM this is not a bitmap");
    f.close();
    fakes.dialogs.files = {bad, dir.filePath("missing.bmp")};
    cap().existingWindow()->mnuOpen.onClick();
    cap().existingWindow()->mnuOpen.onClick();
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_TRUE(shown()[0].text.contains("notapicture.bmp"));
    EXPECT_EQ(cap().existingWindow()->picture().size(), QSize(50, 40));
}

TEST_F(CaptureTest, FailedSaveKeepsTheOldFile) {
    const QString path = dir.filePath("keep.bmp");
    ASSERT_TRUE(picture(8, 8, Qt::blue).save(path, "BMP"));
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // No picture: nothing replaces the file.
    cap().frmCapture();
    fakes.dialogs.files = {path, dir.filePath("no/such/folder/x.bmp")};
    cap().existingWindow()->mnuFileSave.onClick();
    grabber.image = picture(8, 8);
    ctx->form.cmdSprint.userClick();
    cap().existingWindow()->mnuFileSave.onClick();
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].text, "No Picture in Window.");
    EXPECT_TRUE(shown()[1].text.contains("x.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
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
