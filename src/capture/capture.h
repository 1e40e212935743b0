#pragma once
// Window capture ("Screen Print") and the capture window: grab the active window,
// show it in frmCapture, open and save it as a bitmap file, print it fitted to the
// page, clear it. At most one capture window exists; closing it releases it.
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

#include "capture/capture_window.h"

namespace rovozo {

class Dialogs;
class EventWait;
class Printer;
class ScreenGrabber;
struct MainForm;
class Printer;

class Capture {
public:
    // Every service may be null: the pause then does not wait, and a missing
    // grabber, printer or dialog service makes its command report failure or do nothing.
    Capture(MainForm& form, Dialogs* dialogs, EventWait* wait, Printer* printer, ScreenGrabber* grabber);
    ~Capture();

    // Waits one second (events keep flowing, so the pressed button repaints), then
    // captures the active window into the capture window and shows it.
    void cmdSprint_Click();

    // The capture window, created on first use.
    CaptureWindow& frmCapture();
    CaptureWindow* existingWindow() const { return window_.get(); }
    // Unloads the capture window (Exit, or the user closed it).
    void closeWindow();

    void mnuOpen_Click();
    void mnuFileSave_Click();
    void mnuPrint_Click();
    void mnuFileExit_Click() { closeWindow(); }
    void mnuClear_Click();

    // Prints `picture` as large as the printable area allows without distortion.
    // False when nothing was printed (no picture, no printer, device refused); the
    // user has been told why. On true a document is open: the caller ends it.
    bool PrintPictureFitted(Printer* printer, const QImage& picture);

    // Called with every new capture window, so the view can show it.
    std::function<void(CaptureWindow&)> onWindowCreated;
    // The pause before the grab; waits on the event loop by default. Tests replace it.
    std::function<void(int milliseconds)> pause;

    static constexpr const char* BitmapFilter = "Bitmap Image (*.bmp)|*.bmp";
    static constexpr const char* BitmapExtension = ".BMP";

private:
    void waitWhileProcessingEvents(int milliseconds);
    void say(const QString& text, const QString& title, bool information = false);

    MainForm& form_;
    Dialogs* dialogs_;
    EventWait* wait_;
    Printer* printer_;
    ScreenGrabber* grabber_;
    std::unique_ptr<CaptureWindow> window_;
};

}  // namespace rovozo
