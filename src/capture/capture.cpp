#include "capture/capture.h"

#include "form/main_form.h"
#include "platform/services.h"

#include <QFileInfo>
#include <QTimer>

#include "capture/bitmap_file.h"
#include "capture/print_fit.h"
#include "platform/file_name.h"
#include "platform/printer.h"
#include "platform/safe_write.h"
#include "platform/screen_grabber.h"

namespace rovozo {

namespace {
const QString PrintTitle = QStringLiteral("Capture Active Window");
const QString WindowTitle = QStringLiteral("Capture Window");
}  // namespace

Capture::Capture(MainForm& form, Dialogs* dialogs, EventWait* wait, Printer* printer, ScreenGrabber* grabber)
    : form_(form), dialogs_(dialogs), wait_(wait), printer_(printer), grabber_(grabber) {
    form_.cmdSprint.onClick = [this] { cmdSprint_Click(); };
    pause = [this](int ms) { waitWhileProcessingEvents(ms); };
}

Capture::~Capture() { closeWindow(); }

void Capture::waitWhileProcessingEvents(int milliseconds) {
    if (!wait_) return;
    bool elapsed = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&elapsed] { elapsed = true; });
    timer.start(milliseconds);
    wait_->waitUntil([&elapsed] { return elapsed; });
}

void Capture::say(const QString& text, const QString& title, bool information) {
    if (dialogs_)
        dialogs_->message(text, title, information ? MsgIcon::Information : MsgIcon::Exclamation, MsgButtons::Ok);
}

CaptureWindow& Capture::frmCapture() {
    if (!window_) {
        window_ = std::make_unique<CaptureWindow>();
        CaptureWindow& w = *window_;
        w.mnuOpen.onClick = [this] { mnuOpen_Click(); };
        w.mnuFileSave.onClick = [this] { mnuFileSave_Click(); };
        w.mnuPrint.onClick = [this] { mnuPrint_Click(); };
        w.mnuFileExit.onClick = [this] { mnuFileExit_Click(); };
        w.mnuClear.onClick = [this] { mnuClear_Click(); };
        if (onWindowCreated) onWindowCreated(w);
    }
    return *window_;
}

void Capture::closeWindow() {
    if (!window_) return;
    // Release the instance only after the view let go of it.
    std::unique_ptr<CaptureWindow> closing = std::move(window_);
    if (closing->onUnload) closing->onUnload();
}

void Capture::cmdSprint_Click() {
    if (pause) pause(1000);
    const QImage shot = grabber_ ? grabber_->grabActiveWindow() : QImage();
    if (shot.isNull()) {
        say(QStringLiteral("The active window could not be captured."), PrintTitle);
        return;
    }
    CaptureWindow& w = frmCapture();
    w.setPicture(shot);
    w.Form_Resize();
    w.show();
}

void Capture::mnuOpen_Click() {
    if (!dialogs_) return;
    const auto path = dialogs_->openFile(QString::fromLatin1(BitmapFilter), QString::fromLatin1(BitmapExtension));
    if (!path) return;
    QString why;
    const QImage image = readBitmapFile(*path, &why);
    if (image.isNull()) {
        // The picture on show stays.
        say(QStringLiteral("The picture file could not be opened: %1\n%2").arg(*path, why), WindowTitle);
        return;
    }
    CaptureWindow& w = frmCapture();
    w.setPicture(image);
    w.Form_Resize();
}

void Capture::mnuFileSave_Click() {
    if (!dialogs_) return;
    const auto path = dialogs_->saveFile(QString::fromLatin1(BitmapFilter), QString::fromLatin1(BitmapExtension));
    if (!path) return;
    const QImage image = window_ ? window_->picture() : QImage();
    if (image.isNull()) {
        say(QStringLiteral("No Picture in Window."), WindowTitle, true);
        return;
    }
    auto failed = [&](const QString& why) {
        say(QStringLiteral("The picture could not be saved: %1\n%2").arg(*path, why), WindowTitle);
    };
    if (!isPlainFileName(QFileInfo(*path).fileName())) {
        failed(QStringLiteral("The name is not a valid file name."));
        return;
    }
    const QByteArray bytes = bitmapBytes(image);
    if (bytes.isEmpty()) {
        failed(QStringLiteral("The picture could not be encoded as a bitmap."));
        return;
    }
    // The old file is replaced only by a complete new one.
    QString why;
    if (writeWholeFile(*path, bytes, &why) != WriteFailure::None) failed(why);
}

bool Capture::PrintPictureFitted(Printer* printer, const QImage& picture) {
    if (picture.isNull() || picture.height() == 0) {
        say(QStringLiteral("No Picture in Window."), PrintTitle, true);
        return false;
    }
    if (!printer || !printer->available()) {
        say(QStringLiteral("No printer is available."), PrintTitle);
        return false;
    }
    const QSizeF size(picture.width(), picture.height());
    if (!printer->beginDocument(orientationFor(size))) {
        say(QStringLiteral("The printer could not be started.\n%1").arg(printer->lastError()), PrintTitle);
        return false;
    }
    const QSizeF printed = fitToPage(size, printer->printableSizeMm());
    printer->paintImage(picture, QRectF(QPointF(0, 0), printed));
    return true;
}

void Capture::mnuPrint_Click() {
    const QImage image = window_ ? window_->picture() : QImage();
    if (!PrintPictureFitted(printer_, image)) return;
    const PrintResult result = printer_->endDocument();
    if (!result.ok) say(QStringLiteral("The picture could not be printed.\n%1").arg(result.error), PrintTitle);
}

void Capture::mnuClear_Click() {
    if (window_) window_->setPicture(QImage());
}

}  // namespace rovozo
