#include "capture/capture_window.h"

namespace rovozo {

CaptureWindow::CaptureWindow() {
    frmCapture.name = "frmCapture";
    frmCapture.setCaption("Capture Window");
    Picture1.name = "Picture1";
    mnuOpen = {"mnuOpen", "&Open", "Ctrl+O", {}};
    mnuFileSave = {"mnuFileSave", "&Save As", "Ctrl+S", {}};
    mnuPrint = {"mnuPrint", "&Print", "Ctrl+P", {}};
    mnuFileExit = {"mnuFileExit", "E&xit", "Ctrl+X", {}};
    mnuClear = {"mnuClear", "C&lear", "Ctrl+L", {}};
    mnuFile = {"&File", {&mnuOpen, &mnuFileSave, &mnuPrint, &mnuFileExit}};
    mnuTool = {"&Tool", {&mnuClear}};
    // Form_Load: the picture box sizes itself to its picture from now on.
    autoSize = true;
    Form_Resize();
}

void CaptureWindow::setPicture(const QImage& image) {
    picture_ = image;
    if (autoSize && !image.isNull()) {
        const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
        Picture1.setGeometry(0, 0, static_cast<int>(image.width() / dpr * TwipsPerPixel),
                             static_cast<int>(image.height() / dpr * TwipsPerPixel));
    }
    notify();
}

void CaptureWindow::Form_Resize() {
    frmCapture.setGeometry(frmCapture.left(), frmCapture.top(), Picture1.width() + ExtraWidth,
                           Picture1.height() + ExtraHeight);
    notify();
}

void CaptureWindow::show() {
    ++shows_;
    notify();
}

}  // namespace rovozo
