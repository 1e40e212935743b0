#include "ui/lamp_widget.h"

#include <QPaintEvent>
#include <QPainter>

#include "ui/view_support.h"

namespace rovozo::ui {

LampWidget::LampWidget(const Lamp& model, QWidget* parent) : QWidget(parent), model_(model) {
    Backdrop::makeOpaque(this);
}

void LampWidget::modelChanged() {
    if (checkQueued_) return;
    checkQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkQueued_ = false;
            if (looksChanged()) update();
        },
        Qt::QueuedConnection);
}

void LampWidget::repaintChanged() {
    if (looksChanged()) repaint();
}

QRect LampWidget::textRect() const { return QRect(diameter() + 4, 0, width() - diameter() - 4, height()); }

void LampWidget::paintEvent(QPaintEvent* e) {
    painted_ = model_.fillColor();
    paintedCaption_ = model_.caption;
    // It changes colour with every exchange, between two looks.
    const Look look{painted_,   paintedCaption_, Backdrop::keyOf(this), palette().cacheKey(),
                    font(),     isEnabled()};
    if (const QImage* kept = looks_.find(look)) {
        paintKept(this, *kept, e->region());
        return;
    }
    ReadBack readBack;
    {
        QPainter p(this);
        backdrop_.paint(this, p);
        readBack = ReadBack(this, p, e->region());
        p.setRenderHint(QPainter::Antialiasing, true);
        const int d = diameter();
        const QRectF circle(1, (height() - d) / 2.0, d, d);
        // A dark bezel, so an unlit (white) lamp does not pass for an option button.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(64, 64, 64));
        p.drawEllipse(circle);
        p.setBrush(toQColor(painted_, palette()));
        p.drawEllipse(circle.adjusted(2, 2, -2, -2));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, paintedCaption_);
    }
    if (QImage picture = readBack.take(); !picture.isNull()) looks_.keep(look, std::move(picture));
}

}  // namespace rovozo::ui
