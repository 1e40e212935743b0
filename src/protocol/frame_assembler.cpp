#include "protocol/frame_assembler.h"

namespace rovozo::protocol {

FrameAssembler::FrameAssembler(std::span<std::uint8_t, FrameCapacity> buffer, int& count, bool& overflow, Start start)
    : buffer_(buffer), count_(count), overflow_(overflow), start_(start) {}

void FrameAssembler::clear() {
    open_ = false;
    count_ = 0;
    overflow_ = false;
}

FrameAssembler::Fed FrameAssembler::feed(std::span<const std::uint8_t> bytes) {
    Fed fed;
    for (const std::uint8_t byte : bytes) {
        ++fed.used;
        if (byte == STX && (start_ == Start::AtEveryStx || !open_)) {
            count_ = 0;
            overflow_ = false;
            open_ = true;
        } else if (!open_) {
            continue;
        }
        if (count_ < 0 || count_ >= FrameCapacity) {
            // Still no ETX with the buffer full: the frame is discarded, not truncated.
            overflow_ = true;
            count_ = 0;
            open_ = false;
            fed.outcome = Outcome::Overflow;
            return fed;
        }
        buffer_[static_cast<std::size_t>(count_++)] = byte;
        ++fed.stored;
        if (byte == ETX) {
            open_ = false;
            fed.outcome = Outcome::Complete;
            return fed;
        }
    }
    return fed;
}

}  // namespace rovozo::protocol
