#include "ui/backdrop.h"

#include <QPainter>
#include <QWidget>

namespace rovozo::ui {

void Backdrop::makeOpaque(QWidget* w) { w->setAttribute(Qt::WA_OpaquePaintEvent); }

Backdrop::Key Backdrop::keyOf(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    if (!parent) return {};
    return Key{w->geometry(),   parent->size(),      parent->palette().cacheKey(),
               parent->style(), parent->isEnabled(), w->devicePixelRatioF()};
}

void Backdrop::paint(QWidget* w, QPainter& p) {
    QWidget* parent = w->parentWidget();
    if (!parent) return;
    const Key key = keyOf(w);
    if (picture_.isNull() || !(key == key_)) {
        picture_ = QPixmap(w->size() * key.dpr);
        picture_.setDevicePixelRatio(key.dpr);
        picture_.fill(Qt::transparent);
        parent->render(&picture_, QPoint(), QRegion(w->geometry()), QWidget::DrawWindowBackground);
        key_ = key;
    }
    p.drawPixmap(0, 0, picture_);
}

}  // namespace rovozo::ui
