#pragma once
// The instrument's text is single bytes in the Windows-1252 code page (its unit
// symbols live in 0x80..0xFF). These map every byte to one character and back,
// losslessly: the five bytes 1252 leaves undefined map to U+0081 etc.
#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace rovozo::codepage {

QChar toChar(std::uint8_t byte);
// The byte for a character; characters outside the code page give '?'.
std::uint8_t toByte(QChar ch);

QString decode(const std::uint8_t* data, size_t length);
inline QString decode(const QByteArray& bytes) {
    return decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}
QByteArray encode(const QString& text);

}  // namespace rovozo::codepage
