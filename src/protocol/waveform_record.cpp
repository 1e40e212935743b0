#include "protocol/waveform_record.h"

#include <algorithm>

#include "platform/codepage.h"
#include "protocol/frame.h"
#include "protocol/hex.h"

namespace rovozo::protocol {

namespace {

struct CodeField {
    const char* key;
    int offset;
};
// Indexed by WaveformRecord::Code.
constexpr std::array<CodeField, WaveformRecord::CodeCount> CodeFields = {{
    {"dfn", 7},
    {"vda", 9},
    {"vdb", 11},
    {"hdv", 13},
    {"vpa", 15},
    {"vpb", 17},
    {"trg", 19},
    {"tlv", 21},
    {"hpo", 25},
}};

constexpr int ChannelAOffset = 29;
constexpr int ChannelBOffset = 154;
constexpr int MeterTextOffset = 279;

const CodeField& fieldOf(WaveformRecord::Code code) { return CodeFields[static_cast<std::size_t>(code)]; }

}  // namespace

const char* WaveformRecord::key(Code code) { return fieldOf(code).key; }

std::span<const std::uint8_t, 2> WaveformRecord::codeBytes(Code code) const {
    return bytes_.subspan(static_cast<std::size_t>(fieldOf(code).offset)).first<2>();
}

QString WaveformRecord::codeText(Code code) const {
    const auto b = codeBytes(code);
    QString text;
    text.reserve(2);
    text.append(codepage::toChar(b[0]));
    text.append(codepage::toChar(b[1]));
    return text;
}

std::optional<int> WaveformRecord::codeValue(Code code) const { return hexByte(codeBytes(code)); }

int WaveformRecord::leadingCodeValue(Code code) const { return leadingHexByte(codeBytes(code)); }

std::uint8_t WaveformRecord::afterFlag(int distance) const {
    return bytes_[static_cast<std::size_t>(std::clamp(FlagOffset + distance, 0, Size - 1))];
}

std::span<const std::uint8_t, WaveformRecord::Points> WaveformRecord::samples(int channel) const {
    return bytes_.subspan(channel == 0 ? ChannelAOffset : ChannelBOffset).first<Points>();
}

QString WaveformRecord::meterText() const { return codepage::decode(bytes_.data() + MeterTextOffset, MeterTextLength); }

std::optional<int> WaveformRecord::frameLengthOf(std::span<const std::uint8_t> frameStart) {
    if (frameStart.size() < 4 || frameStart[0] != STX) return std::nullopt;
    const auto tag = [&](const char* t) {
        return frameStart[1] == std::uint8_t(t[0]) && frameStart[2] == std::uint8_t(t[1]) &&
               frameStart[3] == std::uint8_t(t[2]);
    };
    if (tag("drs") || tag("mem")) return FrameLength;
    return std::nullopt;
}

}  // namespace rovozo::protocol
