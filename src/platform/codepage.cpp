#include "platform/codepage.h"

#include <array>

namespace rovozo::codepage {

namespace {

// 0x80..0x9F of Windows-1252; undefined bytes keep their own code point.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QChar toChar(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return QChar(kHigh[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

std::uint8_t toByte(QChar ch) {
    char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<std::uint8_t>(u);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u) return static_cast<std::uint8_t>(0x80 + i);
    return '?';
}

QString decode(const std::uint8_t* data, size_t length) {
    QString s;
    s.resize(static_cast<qsizetype>(length));
    QChar* out = s.data();
    for (size_t i = 0; i < length; ++i) out[i] = toChar(data[i]);
    return s;
}

QByteArray encode(const QString& text) {
    QByteArray b;
    b.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) b[i] = static_cast<char>(toByte(text[i]));
    return b;
}

}  // namespace rovozo::codepage
