#pragma once
// A view of the waveform record: the first 289 bytes of a "drs" or "mem" answer frame
// (STX at offset 0) and the whole content of a ".wfm" file. This is the one place
// that knows where its fields lie:
//
//   0 STX, 1..3 tag, 4..6 carried, 7..26 header codes (two characters each, 23..24
//   carried), 27 flag, 28 carried, 29..153 channel A samples, 154..278 channel B
//   samples, 279..288 meter text.
//
// The view reads the caller's bytes and owns nothing; what the samples mean on the
// screen is the display's business.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace rovozo::protocol {

class WaveformRecord {
public:
    static constexpr int Size = 289;
    // A frame that carries a whole record: its 289 bytes and the ETX behind them.
    static constexpr int FrameLength = Size + 1;
    // FrameLength for the start of a frame (STX and tag) that carries a record; nothing
    // for another frame, or too short a start to tell.
    static std::optional<int> frameLengthOf(std::span<const std::uint8_t> frameStart);
    static constexpr int Points = 125;  // samples per channel
    static constexpr int MeterTextLength = 10;

    // The header codes, each read exactly as the reply token with its key, in the
    // order a record applies them (dfn first: it switches the view).
    enum class Code { Dfn, Vda, Vdb, Hdv, Vpa, Vpb, Trg, Tlv, Hpo };
    static constexpr int CodeCount = 9;
    static constexpr std::array<Code, CodeCount> Codes = {Code::Dfn, Code::Vda, Code::Vdb, Code::Hdv, Code::Vpa,
                                                          Code::Vpb, Code::Trg, Code::Tlv, Code::Hpo};
    // The reply key of a code: "dfn", "vda" ...
    static const char* key(Code code);

    // `record` holds at least Size bytes.
    explicit WaveformRecord(const std::uint8_t* record) : bytes_(record, Size) {}
    explicit WaveformRecord(std::span<const std::uint8_t, Size> record) : bytes_(record) {}

    std::span<const std::uint8_t, Size> bytes() const { return bytes_; }

    // A code's two bytes as received.
    std::span<const std::uint8_t, 2> codeBytes(Code code) const;
    // The two characters as received, one per byte in the instrument's code page.
    QString codeText(Code code) const;
    // Both characters hexadecimal digits: their value, 0..255; else nothing.
    std::optional<int> codeValue(Code code) const;
    // The hexadecimal digits at the code's start, up to the first that is not one; none gives 0.
    int leadingCodeValue(Code code) const;

    // The flag character; bit value 2 set: channel B holds a stored reference waveform.
    std::uint8_t flag() const { return bytes_[FlagOffset]; }
    bool referenceOnB() const { return (flag() & ReferenceBit) != 0; }
    // The byte `distance` places after the flag character (0 is the flag itself).
    // Every distance a code byte can give, 0..255, stays inside the record.
    std::uint8_t afterFlag(int distance) const;

    // The 125 samples of channel 0 (A) or 1 (B), point 0 first.
    std::span<const std::uint8_t, Points> samples(int channel) const;

    // The meter text, ten characters in the instrument's code page.
    QString meterText() const;

private:
    static constexpr int FlagOffset = 27;
    static constexpr int ReferenceBit = 2;
    std::span<const std::uint8_t, Size> bytes_;
};

}  // namespace rovozo::protocol
