#pragma once
// Hexadecimal digits as the instrument writes them: the code bytes of reply tokens and
// of the waveform record's header, the trend values, and the arguments of commands.
// Only the ASCII digits and letters count; either letter case is read, upper case is
// written.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

namespace rovozo::protocol {

// 0..15 for '0'..'9', 'a'..'f' and 'A'..'F'; -1 for any other character or byte.
constexpr int hexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

// A code byte: one or two hexadecimal digits and nothing else, 0..255. Empty text,
// a third character, a blank or any other character gives nothing.
std::optional<int> hexByte(QStringView text);
std::optional<int> hexByte(std::span<const std::uint8_t> bytes);

// The hexadecimal digits at the start of `bytes` (at most two), reading up to the
// first byte that is not one; none gives 0.
int leadingHexByte(std::span<const std::uint8_t> bytes);

// `value` (not negative) as upper-case hexadecimal digits, zero-padded to `width`
// ("0A" for 10 and width 2); a value that needs more digits gets them all.
QString hexDigits(int value, int width);

}  // namespace rovozo::protocol
