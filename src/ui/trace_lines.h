#pragma once
// A trace drawn straight into the pixels of an opaque image: what QPainter draws for a
// polyline through pixel centres with a one-pixel cosmetic pen, antialiased, flat caps,
// for a fraction of its cost (the screen draws two such traces with every refresh).
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <span>

namespace rovozo::ui {

// Whether `img` is an image drawTrace can draw into: 32-bit RGB, opaque or premultiplied.
bool traceDrawable(const QImage& img);

// Draws the polyline through the centres of the pixels `points`, each moved by `offset`,
// in colour `color` (opaque), touching only pixels inside `clip` (clipped to the image).
// Each segment is drawn as Xiaolin Wu's line: along its major axis one step per pixel,
// the coverage split between the two pixels nearest the line across it; its two end
// pixels are half covered (a flat cap at a pixel centre), so a joint, drawn by both its
// segments, is blended twice as QPainter does it. A segment of no length draws nothing.
void drawTrace(QImage& img, const QRect& clip, std::span<const QPoint> points, QRgb color, QPoint offset = QPoint());

}  // namespace rovozo::ui
