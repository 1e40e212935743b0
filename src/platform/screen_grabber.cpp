#include "platform/screen_grabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace rovozo {

QWindow* QtScreenGrabber::activeWindow() {
    if (QWindow* w = QGuiApplication::focusWindow()) {
        // A menu or tool tip has focus only briefly; grab the window it belongs to.
        while (w->transientParent()) w = w->transientParent();
        return w;
    }
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->type() == Qt::Window) return w;
    return nullptr;
}

QImage QtScreenGrabber::grabActiveWindow() {
    QWindow* w = activeWindow();
    if (!w) return {};
    // Only X11 lets a client read the screen; the frame is the window manager's.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QScreen* screen = w->screen();
        const QRect frame = w->frameGeometry();
        if (screen && frame.isValid()) {
            const QRect onScreen = frame.translated(-screen->geometry().topLeft());
            QPixmap shot = screen->grabWindow(0, onScreen.x(), onScreen.y(), frame.width(), frame.height());
            if (!shot.isNull()) return shot.toImage();
        }
    }
    return fallback ? fallback(w) : QImage();
}

}  // namespace rovozo
