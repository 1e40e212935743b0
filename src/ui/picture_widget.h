#pragma once
// Paints a PictureSurface's display list: back colour, the fixed layer, then what the
// program drew, twips scaled by the widget's logical DPI. Labels over the surface are
// ordinary child widgets.
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "ui/view_support.h"

class QPainter;

namespace rovozo::ui {

// Paints the back colour and the fixed layer.
void paintFixedLayer(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                     QPoint originTwips = QPoint());
// Paints what the program drew over them.
void paintDrawnLayer(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                     QPoint originTwips = QPoint());
// A run of the program's lines that each start where the one before of their colour
// ended (a trace: the two channels' segments interleave), in pixels of a scale.
struct TraceChain {
    Color color;
    std::size_t first, count;    // the first line and how many lines the chain holds
    std::vector<QPoint> pixels;  // the pixels whose centres it runs through
};
std::vector<TraceChain> chainLines(const std::vector<PictureSurface::Line>& lines, const TwipScale& scale,
                                   QPoint originTwips = QPoint());
// Draws each chain of more than one line as one antialiased polyline (on pixel centres,
// flat stretches are as crisp as the graticule), a lone line as paintSurface does. Into
// an opaque 32-bit image that the painter moves by whole pixels at most, under at most
// one clip rectangle, a chain is drawn straight into the pixels (drawTrace, the same
// look). Painting into a device without a clip rectangle, set one (the whole device will
// do): QPainter's lines are then written straight into its pixels instead of through
// the general span blending, several times slower.
void drawChains(QPainter& p, const std::vector<TraceChain>& chains, const std::vector<PictureSurface::Line>& lines,
                const TwipScale& scale, const QPalette& palette, QPoint originTwips = QPoint());
// Paints the whole surface into a painter whose device is the surface's pixel area.
// Lone axis-aligned lines are drawn aliased on whole pixels (crisp graticule), lone
// slanted ones antialiased, traces as drawChains draws them. Pens are cosmetic, one
// device pixel wide; dotted lines use Qt::DotLine.
void paintSurface(QPainter& p, const PictureSurface& s, const TwipScale& scale, const QPalette& palette,
                  QPoint originTwips = QPoint());

class PictureWidget : public QWidget {
    Q_OBJECT
public:
    // `originTwips` is the point of the surface shown at the widget's top-left corner.
    PictureWidget(const PictureSurface& model, QWidget* parent, QPoint originTwips = QPoint());
    const PictureSurface& model() const { return model_; }
    // Schedules a repaint when the display list changed since the last paint, or when
    // markStale said something else it shows may have.
    void pollRevision();
    // Leaves the repaint to the next pollRevision (the window's next refresh).
    void markStale() { stale_ = true; }
    // A child over the screen that repaints with the next refresh. Its place joins the
    // screen's next repaint: Qt paints a widget's region apart from the rest of the window
    // when the two do not meet, so a readout clear of the lines would have the screen
    // painted twice, once for the lines and once under the readout.
    void overlayChanged(const QRect& r) { overlay_ |= r; }
    // Schedules a repaint of what changed: the region of the lines painted last and of
    // those drawn now (labels over the rest of the surface are not repainted), or all of
    // it when the back colour or the fixed layer changed.
    void modelChanged();
    // Paint events handled so far (the load report counts them).
    std::uint64_t paints() const { return paints_; }
    // Whether the last paint showed the display list as it is now.
    bool showsLatest() const { return composed_.first == model_.revision(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const PictureSurface& model_;
    QPoint origin_;
    std::uint64_t paints_ = 0;
    // The fixed layer with the program's lines over it, and the lines' pixels in it.
    QImage frame_;
    QRect frameLines_;
    QRect overlay_;
    std::uint64_t asked_ = ~std::uint64_t{0};  // the revision whose repaint was last scheduled
    bool stale_ = false;
    std::uint64_t fixedGeneration_ = 0;  // counts rebuilds of the fixed layer
    std::pair<std::uint64_t, std::uint64_t> composed_{~std::uint64_t{0}, ~std::uint64_t{0}};  // revision, generation
    void compose(const TwipScale& scale);
    QRect linesRect() const;
    // The back colour and fixed layer as last painted (a graticule changes only with the
    // size or the scale), and what they were painted for.
    QImage fixed_;
    struct FixedKey {
        std::uint64_t revision = ~std::uint64_t{0};
        Color back = 0;
        QSize size;
        qreal dpr = 0;
        double dpiX = 0, dpiY = 0;
        qint64 palette = 0;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const FixedKey&) const = default;
    } fixedKey_;
};

}  // namespace rovozo::ui
