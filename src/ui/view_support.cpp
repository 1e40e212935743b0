#include "ui/view_support.h"

#include <QWidget>

namespace rovozo::ui {

TwipScale TwipScale::of(const QWidget* w) {
    TwipScale s;
    if (w) {
        s.dpiX = w->logicalDpiX();
        s.dpiY = w->logicalDpiY();
    }
    if (s.dpiX <= 0) s.dpiX = 96.0;
    if (s.dpiY <= 0) s.dpiY = 96.0;
    return s;
}

QColor toQColor(Color c, const QPalette& palette) {
    if (c == colors::ButtonFace) return palette.color(QPalette::Button);
    if (c == colors::ButtonText) return palette.color(QPalette::ButtonText);
    if (isSystemColor(c)) return palette.color(QPalette::Window);
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

QString displayText(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

}  // namespace rovozo::ui
