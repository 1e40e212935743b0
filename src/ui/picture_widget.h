#pragma once
// Paints a PictureSurface's display list: back colour, the fixed layer, then what the
// program drew, twips scaled by the widget's logical DPI. Labels over the surface are
// ordinary child widgets.
#include <QWidget>

#include <cstdint>

#include "platform/controls.h"
#include "ui/view_support.h"

class QPainter;

namespace rovozo::ui {

// Paints the whole surface into a painter whose device is the surface's pixel area.
// Axis-aligned lines are drawn aliased on whole pixels (crisp graticule); slanted ones
// antialiased. Pens are cosmetic, one device pixel wide; dotted lines use Qt::DotLine.
void paintSurface(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                  QPoint originTwips = QPoint());

class PictureWidget : public QWidget {
    Q_OBJECT
public:
    // `originTwips` is the point of the surface shown at the widget's top-left corner.
    PictureWidget(const PictureSurface& model, QWidget* parent, QPoint originTwips = QPoint());
    const PictureSurface& model() const { return model_; }
    // Schedules a repaint when the display list changed since the last paint.
    void pollRevision();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const PictureSurface& model_;
    QPoint origin_;
    std::uint64_t paintedRevision_ = ~std::uint64_t{0};
};

}  // namespace rovozo::ui
