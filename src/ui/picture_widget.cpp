#include "ui/picture_widget.h"

#include <QPainter>
#include <QPen>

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
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawLine(QPoint(sc.x(x1), sc.y(y1)), QPoint(sc.x(x2), sc.y(y2)));
        } else {
            // Pixel centres, so a slanted trace lines up with the aliased graticule.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawLine(QPointF(sc.fx(x1) + 0.5, sc.fy(y1) + 0.5), QPointF(sc.fx(x2) + 0.5, sc.fy(y2) + 0.5));
        }
    }
}

}  // namespace

void paintSurface(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                  QPoint originTwips) {
    p.save();
    p.fillRect(p.viewport(), toQColor(s.backColor, palette));
    drawLines(p, s.fixedLines(), scale, palette, originTwips);
    drawLines(p, s.lines(), scale, palette, originTwips);
    p.restore();
}

PictureWidget::PictureWidget(const PictureSurface& model, QWidget* parent, QPoint originTwips)
    : QWidget(parent), model_(model), origin_(originTwips) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::pollRevision() {
    if (model_.revision() != paintedRevision_) update();
}

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSurface(p, model_, TwipScale::of(this), palette(), origin_);
    paintedRevision_ = model_.revision();
}

}  // namespace rovozo::ui
