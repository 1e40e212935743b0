#pragma once
// Bitmap (".bmp") files of the capture window. A picture is taken only from a whole
// bitmap: the image decoder shows a file cut short as a picture with a blank rest,
// so the header's own sizes are checked against the file first.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace rovozo {

// Largest bitmap file opened; a capture of a large screen is a few tens of MiB.
constexpr qint64 MaxBitmapFileBytes = 256LL * 1024 * 1024;

// Why `bytes` are not a whole bitmap file (not one at all, a header that does not
// hold together, pixels missing at the end), or nothing when they are.
std::optional<QString> bitmapDamage(const QByteArray& bytes);

// The picture of the bitmap file at `path`, or a null image with *why saying what is
// wrong (missing, not an ordinary file, too large, not a whole bitmap, undecodable).
QImage readBitmapFile(const QString& path, QString* why);

// `image` encoded as a bitmap file; empty when it cannot be encoded.
QByteArray bitmapBytes(const QImage& image);

}  // namespace rovozo
