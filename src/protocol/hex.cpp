#include "protocol/hex.h"

namespace rovozo::protocol {

namespace {

template <typename Chars, typename Code>
std::optional<int> oneOrTwoDigits(const Chars& chars, Code code) {
    if (chars.empty() || chars.size() > 2) return std::nullopt;
    int value = 0;
    for (auto c : chars) {
        const int d = hexDigit(code(c));
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

std::optional<int> hexByte(QStringView text) {
    return oneOrTwoDigits(text, [](QChar c) { return char32_t(c.unicode()); });
}

std::optional<int> hexByte(std::span<const std::uint8_t> bytes) {
    return oneOrTwoDigits(bytes, [](std::uint8_t b) { return char32_t(b); });
}

int leadingHexByte(std::span<const std::uint8_t> bytes) {
    int value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 2; ++i) {
        const int d = hexDigit(bytes[i]);
        if (d < 0) break;
        value = value * 16 + d;
    }
    return value;
}

QString hexDigits(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

}  // namespace rovozo::protocol
