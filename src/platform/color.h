#pragma once
// Colours as the instrument program has always stored them: 0x00BBGGRR, so that
// 255 is red and 0xFFFF yellow. Values with the top bit set name system colours;
// only ui/ turns them into real colours.
#include <cstdint>

namespace rovozo {

using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(Color c) { return c & 0xFF; }
constexpr int greenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(Color c) { return (c >> 16) & 0xFF; }
constexpr bool isSystemColor(Color c) { return (c & 0x80000000u) != 0; }

namespace colors {
constexpr Color Red = 255;
constexpr Color Green = rgb(0, 255, 0);
constexpr Color White = rgb(255, 255, 255);
constexpr Color Black = 0;
constexpr Color Yellow = 0xFFFF;
constexpr Color LightGreen = rgb(128, 255, 128);
constexpr Color ButtonFace = 0x8000000Fu;
constexpr Color ButtonText = 0x80000012u;
}  // namespace colors

}  // namespace rovozo
