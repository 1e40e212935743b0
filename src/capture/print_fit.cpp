#include "capture/print_fit.h"

namespace rovozo {

PageOrientation orientationFor(const QSizeF& picture) {
    return picture.height() >= picture.width() ? PageOrientation::Portrait : PageOrientation::Landscape;
}

QSizeF fitToPage(const QSizeF& picture, const QSizeF& printable) {
    if (picture.width() <= 0 || picture.height() <= 0 || printable.width() <= 0 || printable.height() <= 0)
        return QSizeF(0, 0);
    const double pictureRatio = picture.width() / picture.height();
    const double pageRatio = printable.width() / printable.height();
    if (pictureRatio >= pageRatio) return {printable.width(), printable.width() / pictureRatio};
    return {printable.height() * pictureRatio, printable.height()};
}

}  // namespace rovozo
