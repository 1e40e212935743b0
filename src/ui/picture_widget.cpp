#include "ui/picture_widget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace rovozo::ui {

namespace {

void drawLines(QPainter& p, const std::vector<PictureSurface::Line>& lines, const TwipScale& sc,
               const QPalette& palette, QPoint o) {
    QPen pen;
    pen.setCosmetic(true);
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    Color lastColor = ~Color{0};
    PictureSurface::Style lastStyle = PictureSurface::Style::Solid;
    bool first = true;
    int antialiased = -1;  // set only on a change: each setting flushes the engine's state
    const auto setAntialiased = [&p, &antialiased](bool on) {
        if (antialiased == int(on)) return;
        p.setRenderHint(QPainter::Antialiasing, on);
        antialiased = on;
    };
    for (const auto& l : lines) {
        if (first || l.color != lastColor || l.style != lastStyle) {
            pen.setColor(toQColor(l.color, palette));
            pen.setStyle(l.style == PictureSurface::Style::Dot ? Qt::DotLine : Qt::SolidLine);
            p.setPen(pen);
            lastColor = l.color;
            lastStyle = l.style;
            first = false;
        }
        const int x1 = l.x1 - o.x(), y1 = l.y1 - o.y(), x2 = l.x2 - o.x(), y2 = l.y2 - o.y();
        if (x1 == x2 || y1 == y2) {
            setAntialiased(false);
            p.drawLine(QPoint(sc.x(x1), sc.y(y1)), QPoint(sc.x(x2), sc.y(y2)));
        } else {
            // Pixel centres, so a slanted trace lines up with the aliased graticule.
            setAntialiased(true);
            p.drawLine(QPointF(sc.fx(x1) + 0.5, sc.fy(y1) + 0.5), QPointF(sc.fx(x2) + 0.5, sc.fy(y2) + 0.5));
        }
    }
}

}  // namespace

void paintFixedLayer(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                     QPoint originTwips) {
    p.save();
    p.fillRect(p.viewport(), toQColor(s.backColor, palette));
    drawLines(p, s.fixedLines(), scale, palette, originTwips);
    p.restore();
}

void paintDrawnLayer(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                     QPoint originTwips) {
    p.save();
    drawLines(p, s.lines(), scale, palette, originTwips);
    p.restore();
}

void paintSurface(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                  QPoint originTwips) {
    paintFixedLayer(p, s, scale, palette, originTwips);
    paintDrawnLayer(p, s, scale, palette, originTwips);
}

PictureWidget::PictureWidget(const PictureSurface& model, QWidget* parent, QPoint originTwips)
    : QWidget(parent), model_(model), origin_(originTwips) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::pollRevision() {
    if (model_.revision() != paintedRevision_) modelChanged();
}

QRect PictureWidget::linesRect() const {
    const auto& lines = model_.lines();
    if (lines.empty()) return {};
    int left = lines.front().x1, right = left, top = lines.front().y1, bottom = top;
    for (const auto& l : lines) {
        left = std::min({left, l.x1, l.x2});
        right = std::max({right, l.x1, l.x2});
        top = std::min({top, l.y1, l.y2});
        bottom = std::max({bottom, l.y1, l.y2});
    }
    const TwipScale sc = TwipScale::of(this);
    // A pixel of margin each side for rounding and the antialiased edges.
    return QRect(QPoint(sc.x(left - origin_.x()), sc.y(top - origin_.y())),
                 QPoint(sc.x(right - origin_.x()), sc.y(bottom - origin_.y())))
        .adjusted(-2, -2, 2, 2);
}

void PictureWidget::modelChanged() {
    const TwipScale scale = TwipScale::of(this);
    const bool fixedChanged = fixed_.isNull() || model_.fixedRevision() != fixedKey_.revision ||
                              model_.backColor != fixedKey_.back || size() != fixedKey_.size ||
                              scale.dpiX != fixedKey_.dpiX || scale.dpiY != fixedKey_.dpiY ||
                              palette().cacheKey() != fixedKey_.palette;
    if (fixedChanged) {
        update();
        return;
    }
    const QRect r = paintedLines_ | linesRect();
    if (!r.isEmpty()) update(r);
}

void PictureWidget::paintEvent(QPaintEvent*) {
    const TwipScale scale = TwipScale::of(this);
    QPainter p(this);
    // The layer is kept in the format of what it is painted into (the backing store),
    // so that putting it there is a copy rather than a conversion.
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const QImage::Format format = target && target->devType() == QInternal::Image
                                      ? static_cast<const QImage*>(target)->format()
                                      : QImage::Format_RGB32;
    const FixedKey key{model_.fixedRevision(),
                       model_.backColor,
                       size(),
                       devicePixelRatioF(),
                       scale.dpiX,
                       scale.dpiY,
                       palette().cacheKey(),
                       format};
    if (!(key == fixedKey_) || fixed_.isNull()) {
        fixed_ = QImage(size() * key.dpr, format);
        fixed_.setDevicePixelRatio(key.dpr);
        QPainter f(&fixed_);
        paintFixedLayer(f, model_, scale, palette(), origin_);
        fixedKey_ = key;
    }
    // The layer is opaque: copied, not blended.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, fixed_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintDrawnLayer(p, model_, scale, palette(), origin_);
    paintedLines_ = linesRect();
    paintedRevision_ = model_.revision();
    ++paints_;
}

}  // namespace rovozo::ui
