#pragma once
// Takes a picture of the active window. QtScreenGrabber reads the screen inside the
// window's frame where the display server allows it (X11), so the title bar and
// border are in the picture; elsewhere (Wayland, offscreen) it asks `fallback` for
// the window's own rendering, without the frame.
#include <QImage>

#include <functional>

class QWindow;

namespace rovozo {

class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // A null image when there is no window to grab or the grab failed.
    virtual QImage grabActiveWindow() = 0;
};

class QtScreenGrabber : public ScreenGrabber {
public:
    QImage grabActiveWindow() override;
    // Renders a window by itself (the widget layer sets it: QWidget::grab).
    std::function<QImage(QWindow*)> fallback;

    // The window to grab: the focus window, else the first visible top-level window.
    static QWindow* activeWindow();
};

}  // namespace rovozo
