#pragma once
// Assembles answer frames from received bytes into the caller's receive buffer, for
// both links. A frame starts at an STX and ends at its ETX; the buffer then holds it
// at 0..count-1.
//
// The one difference between the links is where a frame may start:
//  - AtEveryStx (serial): every STX starts the frame again at index 0, so a line that
//    lost the end of one answer resynchronises on the next.
//  - AtFirstStx (USB): only bytes before the first STX are skipped; from there every
//    byte up to the ETX is the answer's, a 0x02 among them too (waveform samples take
//    any value but the ETX).
// Outside a frame bytes are dropped and the buffer keeps what it held.
//
// Guarantees: nothing is ever stored beyond the buffer. A frame that has filled all
// FrameCapacity bytes without its ETX is discarded when its next byte comes: count
// goes back to 0, the overflow flag is set (until the next frame starts) and nothing
// more is stored until an STX starts a new frame.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/frame.h"

namespace rovozo::protocol {

class FrameAssembler {
public:
    enum class Start { AtEveryStx, AtFirstStx };
    enum class Outcome {
        Incomplete,  // every byte taken; the frame (if one started) goes on with the next bytes
        Complete,    // a frame ended at its ETX
        Overflow,    // the frame ran past the buffer and was discarded
    };
    struct Fed {
        Outcome outcome = Outcome::Incomplete;
        std::size_t used = 0;  // bytes taken, up to and including the one that ended the frame
        int stored = 0;        // of those, bytes stored in the buffer
    };

    // `buffer`, `count` and `overflow` are the caller's and outlive the assembler.
    FrameAssembler(std::span<std::uint8_t, FrameCapacity> buffer, int& count, bool& overflow, Start start);

    // Takes bytes in order until a frame ends (Complete) or is discarded (Overflow);
    // the bytes after that one are not taken.
    Fed feed(std::span<const std::uint8_t> bytes);

    // Forgets a frame under way; the buffer keeps its bytes and count.
    void abandon() { open_ = false; }
    // Forgets a frame under way and empties the buffer: count 0, no overflow.
    void clear();
    // A frame has started and not yet ended.
    bool inFrame() const { return open_; }

private:
    std::span<std::uint8_t, FrameCapacity> buffer_;
    int& count_;
    bool& overflow_;
    Start start_;
    bool open_ = false;
};

}  // namespace rovozo::protocol
