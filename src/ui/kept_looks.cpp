#include "ui/kept_looks.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cmath>

namespace rovozo::ui {

bool wholeScale(const QWidget* w) {
    const qreal dpr = w->devicePixelRatioF();
    return dpr == std::floor(dpr);
}

void paintKept(QWidget* w, const QImage& look, const QRegion& region) {
    QPainter p(w);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) {
        p.setClipRect(r);
        p.drawImage(0, 0, look);
    }
}

ReadBack::ReadBack(const QWidget* w, const QPainter& p, const QRegion& region) {
    QPaintDevice* d = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (!d || d->devType() != QInternal::Image || region != QRegion(w->rect()) || !wholeScale(w) ||
        p.deviceTransform().type() > QTransform::TxTranslate)
        return;
    device_ = static_cast<QImage*>(d);
    painted_ = p.deviceTransform().mapRect(QRectF(w->rect())).toAlignedRect();
}

QImage ReadBack::take() const {
    if (!device_ || !device_->rect().contains(painted_)) return {};
    QImage picture = device_->copy(painted_);
    picture.setDevicePixelRatio(device_->devicePixelRatio());
    return picture;
}

}  // namespace rovozo::ui
