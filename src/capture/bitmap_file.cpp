#include "capture/bitmap_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>

namespace rovozo {

namespace {

constexpr qsizetype FileHeaderBytes = 14;

std::uint32_t u32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

std::optional<QString> bitmapDamage(const QByteArray& bytes) {
    const qint64 size = bytes.size();
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return QStringLiteral("The file is not a bitmap (BMP) picture.");
    if (size < FileHeaderBytes + 4) return QStringLiteral("The bitmap file is cut short in its header.");
    const std::uint32_t pixelsAt = u32(bytes, 10);
    const std::uint32_t infoSize = u32(bytes, 14);
    // The header kinds in use: the old 12-byte core header and the 40-byte one with its
    // later extensions.
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return QStringLiteral("The bitmap has a header of an unknown kind (%1 bytes).").arg(infoSize);
    if (size < FileHeaderBytes + qint64(infoSize)) return QStringLiteral("The bitmap file is cut short in its header.");
    qint64 width, height;
    std::uint16_t bits;
    std::uint32_t compression = 0, imageBytes = 0;
    if (infoSize == 12) {
        width = u16(bytes, 18);
        height = u16(bytes, 20);
        bits = u16(bytes, 24);
    } else {
        width = static_cast<std::int32_t>(u32(bytes, 18));
        height = static_cast<std::int32_t>(u32(bytes, 22));
        bits = u16(bytes, 28);
        compression = u32(bytes, 30);
        imageBytes = u32(bytes, 34);
    }
    if (height < 0) height = -height;  // rows stored top-down
    if (width <= 0 || height <= 0)
        return QStringLiteral("The bitmap has no picture (%1 x %2 pixels).").arg(width).arg(height);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return QStringLiteral("The bitmap has %1 bits per pixel, which no bitmap has.").arg(bits);
    if (pixelsAt < FileHeaderBytes + infoSize || pixelsAt > size)
        return QStringLiteral("The bitmap's pixels would lie outside the file.");
    qint64 needed;
    if (compression == 1 || compression == 2) {
        // Run-length coded: only the stored size says how much must follow.
        needed = imageBytes;
    } else {
        const qint64 rowBytes = (width * bits + 31) / 32 * 4;
        if (rowBytes > MaxBitmapFileBytes || height > MaxBitmapFileBytes / rowBytes)
            return QStringLiteral("The bitmap is too large (%1 x %2 pixels).").arg(width).arg(height);
        needed = rowBytes * height;
    }
    const qint64 present = size - pixelsAt;
    if (present < needed)
        return QStringLiteral("The bitmap file is cut short: it holds %1 of the %2 bytes of its picture.")
            .arg(present)
            .arg(needed);
    return std::nullopt;
}

QImage readBitmapFile(const QString& path, QString* why) {
    auto fail = [&](const QString& text) {
        if (why) *why = text;
        return QImage();
    };
    const QFileInfo info(path);
    if (!info.exists()) return fail(QStringLiteral("The file does not exist."));
    // A folder, a pipe or a device would fail later or never end the read.
    if (!info.isFile()) return fail(QStringLiteral("It is not an ordinary file."));
    if (info.size() > MaxBitmapFileBytes)
        return fail(QStringLiteral("The file is too large for a picture (more than %1 MiB).")
                        .arg(MaxBitmapFileBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    const QByteArray bytes = file.read(MaxBitmapFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return fail(file.errorString());
    if (auto damage = bitmapDamage(bytes)) return fail(*damage);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull()) return fail(reader.errorString());
    if (why) why->clear();
    return image;
}

QByteArray bitmapBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image)) return {};
    return bytes;
}

}  // namespace rovozo
