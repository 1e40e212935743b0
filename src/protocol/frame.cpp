#include "protocol/frame.h"

#include <algorithm>

#include "platform/codepage.h"
#include "protocol/token_fields.h"

namespace rovozo::protocol {

std::optional<Status> statusAnswer(std::span<const std::uint8_t> frame) {
    if (frame.size() != 3) return std::nullopt;
    if (frame[1] == ACK) return Status::Accepted;
    if (frame[1] == ENQ) return Status::Refused;
    return Status::Unknown;
}

QString frameKey(std::span<const std::uint8_t> frame) {
    if (frame.size() < 5) return {};
    return codepage::decode(frame.data() + 1, 3);
}

QString functionName(std::span<const std::uint8_t> frame) {
    // The name sits at 5..19; a short frame ends earlier, and its ETX (and whatever an
    // older frame left behind it) is not part of the name.
    const std::size_t end = std::min<std::size_t>(20, frame.size() - std::min<std::size_t>(frame.size(), 1));
    if (end <= 5) return {};
    return tokens::trimBlanks(codepage::decode(frame.data() + 5, end - 5)).toString();
}

}  // namespace rovozo::protocol
