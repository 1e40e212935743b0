#include "ui/picture_widget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "ui/trace_lines.h"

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

// Lines are written straight into the pixels only under a clip rectangle; without
// any clip they go through the general span blending, several times slower.
void clipToWindow(QPainter& p) {
    if (!p.hasClipping()) p.setClipRect(p.window());
}

// The image a painter draws into, when a trace can be drawn straight into its pixels:
// the painter moves by whole pixels at most and clips to one rectangle at most (then
// `clip`, in the image's pixels, and `shift`, from the painter's coordinates).
QImage* directTarget(QPainter& p, QRect& clip, QPoint& shift) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* img = static_cast<QImage*>(device);
    if (!traceDrawable(*img) || !img->isDetached() || img->devicePixelRatio() != 1.0) return nullptr;
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
        return nullptr;
    shift = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    clip = img->rect();
    if (p.hasClipping()) {
        const QRegion r = p.clipRegion();
        if (r.rectCount() > 1) return nullptr;
        clip &= r.boundingRect().translated(shift);
    }
    return img;
}

}  // namespace

std::vector<TraceChain> chainLines(const std::vector<PictureSurface::Line>& lines, const TwipScale& sc, QPoint o) {
    std::vector<TraceChain> chains;
    // Per colour, the chain the next segment of that colour may continue, and the point
    // (in twips) where that chain ends.
    struct Open {
        Color color;
        std::size_t chain;
        int x, y;
    };
    std::vector<Open> open;
    const auto pixel = [&](int x, int y) { return QPoint(sc.x(x - o.x()), sc.y(y - o.y())); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        const bool solid = l.style == PictureSurface::Style::Solid;
        auto it = std::find_if(open.begin(), open.end(), [&](const Open& c) { return c.color == l.color; });
        if (solid && it != open.end() && it->x == l.x1 && it->y == l.y1) {
            TraceChain& ch = chains[it->chain];
            ch.pixels.push_back(pixel(l.x2, l.y2));
            ++ch.count;
            it->x = l.x2;
            it->y = l.y2;
            continue;
        }
        TraceChain ch{l.color, i, 1, {}};
        ch.pixels.reserve(solid ? 256 : 2);
        ch.pixels.push_back(pixel(l.x1, l.y1));
        ch.pixels.push_back(pixel(l.x2, l.y2));
        chains.push_back(std::move(ch));
        if (it != open.end()) open.erase(it);
        if (solid) open.push_back({l.color, chains.size() - 1, l.x2, l.y2});
    }
    return chains;
}

void drawChains(QPainter& p, const std::vector<TraceChain>& chains, const std::vector<PictureSurface::Line>& lines,
                const TwipScale& scale, const QPalette& palette, QPoint originTwips) {
    QPen pen;
    pen.setCosmetic(true);
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    QRect clip;
    QPoint shift;
    QImage* direct = directTarget(p, clip, shift);
    for (const TraceChain& ch : chains) {
        if (ch.count == 1) {
            const auto first = lines.begin() + static_cast<std::ptrdiff_t>(ch.first);
            drawLines(p, {first, first + 1}, scale, palette, originTwips);
            continue;
        }
        const QColor color = toQColor(ch.color, palette);
        if (direct && color.alpha() == 255) {
            drawTrace(*direct, clip, ch.pixels, color.rgb(), shift);
            continue;
        }
        QPolygonF centres;
        centres.reserve(static_cast<qsizetype>(ch.pixels.size()));
        for (const QPoint& px : ch.pixels) centres.append(QPointF(px) + QPointF(0.5, 0.5));
        pen.setColor(color);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawPolyline(centres);
    }
}

void paintFixedLayer(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                     QPoint originTwips) {
    p.save();
    clipToWindow(p);
    p.fillRect(p.viewport(), toQColor(s.backColor, palette));
    drawLines(p, s.fixedLines(), scale, palette, originTwips);
    p.restore();
}

void paintDrawnLayer(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                     QPoint originTwips) {
    p.save();
    clipToWindow(p);
    drawChains(p, chainLines(s.lines(), scale, originTwips), s.lines(), scale, palette, originTwips);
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
    // A repaint already scheduled for this revision covers its lines.
    if (stale_ || (model_.revision() != composed_.first && model_.revision() != asked_)) modelChanged();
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
    asked_ = model_.revision();
    stale_ = false;
    const TwipScale scale = TwipScale::of(this);
    const bool fixedChanged = fixed_.isNull() || model_.fixedRevision() != fixedKey_.revision ||
                              model_.backColor != fixedKey_.back || size() != fixedKey_.size ||
                              scale.dpiX != fixedKey_.dpiX || scale.dpiY != fixedKey_.dpiY ||
                              palette().cacheKey() != fixedKey_.palette;
    if (fixedChanged) {
        update();
        return;
    }
    const QRect r = frameLines_ | linesRect();
    if (!r.isEmpty()) update(r | overlay_);
    overlay_ = {};
}

void PictureWidget::compose(const TwipScale& scale) {
    QPainter f(&frame_);
    if (composed_.second != fixedGeneration_) {
        f.setCompositionMode(QPainter::CompositionMode_Source);
        f.drawImage(0, 0, fixed_);
    } else if (!frameLines_.isEmpty()) {
        // Only where the last lines were does the fixed layer need to come back.
        f.setClipRect(frameLines_);
        f.setCompositionMode(QPainter::CompositionMode_Source);
        f.drawImage(0, 0, fixed_);
    }
    f.setCompositionMode(QPainter::CompositionMode_SourceOver);
    f.setClipRect(rect());  // see clipToWindow
    drawChains(f, chainLines(model_.lines(), scale, origin_), model_.lines(), scale, palette(), origin_);
    frameLines_ = linesRect();
    composed_ = {model_.revision(), fixedGeneration_};
}

void PictureWidget::paintEvent(QPaintEvent* event) {
    const TwipScale scale = TwipScale::of(this);
    QPainter p(this);
    // The layers are kept in the format of what they are painted into (the backing
    // store), so that putting them there is a copy rather than a conversion.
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
        frame_ = QImage(fixed_.size(), format);
        frame_.setDevicePixelRatio(key.dpr);
        ++fixedGeneration_;
    }
    // The screen is composed once per change of its lines, into an image of its own
    // where nothing clips them. A paint event, also one for a readout moving over the
    // screen, then only copies: one rectangle of the update at a time, since a copy
    // clipped to a rectangle is a plain blit, while a clip of several would send it
    // through the general span blending, its rows handed to worker threads.
    if (composed_ != std::pair(model_.revision(), fixedGeneration_)) compose(scale);
    p.setCompositionMode(QPainter::CompositionMode_Source);  // the screen is opaque
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.drawImage(0, 0, frame_);
    }
    overlay_ = {};
    ++paints_;
}

}  // namespace rovozo::ui
