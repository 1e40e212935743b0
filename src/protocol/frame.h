#pragma once
// The frame bytes and what the first bytes of an answer frame say. Every command and
// answer is STX, content, ETX, with no length and no checksum; an answer frame is at
// most FrameCapacity bytes, STX and ETX included.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace rovozo::protocol {

constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t ENQ = 0x05;  // status answer: not accepted
constexpr std::uint8_t ACK = 0x06;  // status answer: accepted

constexpr int FrameCapacity = 601;

enum class Status { Accepted, Refused, Unknown };

// A frame of exactly three bytes is a status answer: STX 0x06 ETX accepted, STX 0x05
// ETX refused, any other middle byte one that raises nothing. Longer or shorter
// frames are no status answer.
std::optional<Status> statusAnswer(std::span<const std::uint8_t> frame);

// The three-letter key of a data answer ("drs", "lgd", "vda" ...): bytes 1..3, when
// the frame has room for them before its ETX (five bytes at least); else empty.
QString frameKey(std::span<const std::uint8_t> frame);

// The function name of an "afn" frame: at most 15 characters from byte 5, never
// reaching the frame's last byte (its ETX), blanks trimmed at both ends.
QString functionName(std::span<const std::uint8_t> frame);

}  // namespace rovozo::protocol
