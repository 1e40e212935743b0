#pragma once
// Printing a picture as large as the page allows without distortion.
#include <QSizeF>

#include "platform/printer.h"

namespace rovozo {

// Portrait when the picture is at least as tall as it is wide, landscape otherwise.
PageOrientation orientationFor(const QSizeF& picture);

// The printed size of `picture` inside `printable` (same units out as `printable`):
// the full printable width when the picture is relatively wider than the page, else
// the full printable height. An empty picture or page gives an empty size.
QSizeF fitToPage(const QSizeF& picture, const QSizeF& printable);

}  // namespace rovozo
