#pragma once
// Helpers shared by the widgets of the view: twips to device-independent pixels,
// model colours to QColor, captions to display text and fonts that fit them.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

#include <cmath>

#include "platform/color.h"
#include "platform/controls.h"

class QWidget;

namespace rovozo::ui {

constexpr double TwipsPerInch = 1440.0;

// std::lround's rounding, halves away from zero, without its library call: every
// point of every trace goes through it. v - trunc(v) is exact, so halves are found
// exactly. For |v| within int's range.
constexpr int roundToInt(double v) {
    const double a = v < 0 ? -v : v;
    int i = static_cast<int>(a);
    if (a - i >= 0.5) ++i;
    return v < 0 ? -i : i;
}

// Twips -> device-independent pixels at a logical DPI (96 dpi: 15 twips per pixel).
struct TwipScale {
    double dpiX = 96.0, dpiY = 96.0;
    double fx(double twips) const { return twips * dpiX / TwipsPerInch; }
    double fy(double twips) const { return twips * dpiY / TwipsPerInch; }
    int x(int twips) const { return roundToInt(fx(twips)); }
    int y(int twips) const { return roundToInt(fy(twips)); }
    QRect rect(const Rect& r) const {
        // Convert the edges, not the size, so neighbouring controls never overlap by rounding.
        const int l = x(r.left), t = y(r.top);
        return QRect(l, t, x(r.left + r.width) - l, y(r.top + r.height) - t);
    }
    static TwipScale of(const QWidget* w);
};

// 0x00BBGGRR to QColor; the two system colours come from the palette.
QColor toQColor(Color c, const QPalette& palette = QPalette());

// A caption as shown: "&&" is a literal ampersand, a single "&" marks a mnemonic and
// is not shown (the labels of the window show "DMM && Logger" as "DMM & Logger").
QString displayText(const QString& caption);

// Captions are never shrunk below this; smaller text stops being legible.
constexpr double MinCaptionPointSize = 5.0;

// `base`, or the largest smaller size of it (in quarter points) at which every text is
// at most `room` pixels wide (measured with the QFontMetrics text `flags`);
// MinCaptionPointSize when even that is too wide.
QFont fittedFont(const QFont& base, const QStringList& texts, int room, int flags = 0);

// What a widget's caption has to fit: the texts its style lays out on one line (a
// label's or button's text, a group box's title, every item of a combo box) and the
// pixels the style leaves them: the width less the frame, margins, indent, indicator
// and text margins the widget's size hint counts. `font` is the unshrunk font. A widget
// without a caption has no texts; a kind that has none at all also no room.
struct CaptionSpace {
    QStringList texts;
    int room = 0;
    int flags = 0;  // QFontMetrics text flags of the widget's own drawing
};
CaptionSpace captionSpace(const QWidget* w, const QFont& font);

// Gives the widget `base`, or the size of it at which its caption fits. Measures only
// when the caption, its room or `base` changed since the last fit of the widget.
void fitCaption(QWidget* w, const QFont& base);

// Sets the widget's accessible name when it differs: each setting is announced on the
// accessibility bus, also one that changes nothing.
void setName(QWidget* w, const QString& name);

}  // namespace rovozo::ui
