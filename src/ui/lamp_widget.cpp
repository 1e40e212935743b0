#include "ui/lamp_widget.h"

#include <QPainter>

#include "ui/view_support.h"

namespace rovozo::ui {

LampWidget::LampWidget(const Lamp& model, QWidget* parent) : QWidget(parent), model_(model) {}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int d = std::max(4, std::min(height(), width()) - 2);
    const QRectF circle(1.5, (height() - d) / 2.0 + 0.5, d - 1, d - 1);
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.setBrush(toQColor(model_.fillColor(), palette()));
    p.drawEllipse(circle);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(d + 4, 0, width() - d - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, model_.caption);
}

}  // namespace rovozo::ui
