#pragma once
// What a widget's parent paints under it, kept as a picture. A caption that changes
// with every record (a readout, a lamp) and paints this first is opaque: its change
// repaints only itself, not the group box, frames and page beneath it.
#include <QPixmap>
#include <QRect>

class QPainter;
class QWidget;

namespace rovozo::ui {

class Backdrop {
public:
    // Paints the parent's picture under `w` (taken again when the widget moved or was
    // resized, or the parent changed size, palette, style or enabled state). The
    // parent is drawn by itself with its window background: this suits a widget over
    // a panel whose own children do not reach under it.
    void paint(QWidget* w, QPainter& p);
    // Makes `w` paint itself opaquely (it must call paint() first in its paintEvent).
    static void makeOpaque(QWidget* w);

    // What the picture under `w` depends on: equal stamps, equal pictures.
    struct Key {
        QRect geometry;
        QSize parentSize;
        qint64 palette = 0;
        const void* style = nullptr;
        bool enabled = false;
        qreal dpr = 0;
        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const QWidget* w);

private:
    Key key_;
    QPixmap picture_;
};

}  // namespace rovozo::ui
