#include "capture/capture.h"

#include <QFileInfo>
#include <QTimer>

#include "app/app_context.h"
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

Capture::Capture(AppContext& ctx) : ctx_(ctx) {
    ctx_.form.cmdSprint.onClick = [this] { cmdSprint_Click(); };
    pause = [this](int ms) { waitWhileProcessingEvents(ms); };
}

Capture::~Capture() { closeWindow(); }

void Capture::waitWhileProcessingEvents(int milliseconds) {
    if (!ctx_.svc.wait) return;
    bool elapsed = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&elapsed] { elapsed = true; });
    timer.start(milliseconds);
    ctx_.svc.wait->waitUntil([&elapsed] { return elapsed; });
}

void Capture::say(const QString& text, const QString& title, bool information) {
    if (ctx_.svc.dialogs)
        ctx_.svc.dialogs->message(text, title, information ? MsgIcon::Information : MsgIcon::Exclamation,
                                  MsgButtons::Ok);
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
    const QImage shot = ctx_.svc.grabber ? ctx_.svc.grabber->grabActiveWindow() : QImage();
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
    if (!ctx_.svc.dialogs) return;
    const auto path = ctx_.svc.dialogs->openFile(QString::fromLatin1(BitmapFilter), QString::fromLatin1(BitmapExtension));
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
    if (!ctx_.svc.dialogs) return;
    const auto path = ctx_.svc.dialogs->saveFile(QString::fromLatin1(BitmapFilter), QString::fromLatin1(BitmapExtension));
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
    if (!PrintPictureFitted(ctx_.svc.printer, image)) return;
    const PrintResult result = ctx_.svc.printer->endDocument();
    if (!result.ok) say(QStringLiteral("The picture could not be printed.\n%1").arg(result.error), PrintTitle);
}

void Capture::mnuClear_Click() {
    if (window_) window_->setPicture(QImage());
}

}  // namespace rovozo
