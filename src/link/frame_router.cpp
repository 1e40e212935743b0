#include "link/frame_router.h"

#include <algorithm>

#include "link/link_state.h"
#include "platform/codepage.h"

namespace rovozo {

namespace {

// Runs one routing step; whatever it throws stays here so the next step still runs.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (...) {}
}

}  // namespace

FrameRouter::FrameRouter(ChannelState& ch) : ch_(ch) {}

Outcome FrameRouter::procRxd() {
    auto& ch = ch_;
    const int count = std::clamp(ch.RxCnt, 0, ChannelState::RxBufSize);
    if (count < 2) return Outcome::Answered;  // nothing but (at most) the STX: nothing to route

    if (ch.RxBuf[1] == protocol::ACK) {
        ch.AckRcv = true;
        ch.AckSeen = true;
        return Outcome::Accepted;
    }
    if (ch.RxBuf[1] == protocol::ENQ) {
        ch.EnqRcv = true;
        return Outcome::Refused;
    }

    const std::span<const std::uint8_t> frame(ch.RxBuf.data(), static_cast<std::size_t>(count));
    ch.RxUpdate = true;
    guarded([&] {
        // A key needs three content bytes before the ETX; a shorter frame is tokens.
        const QString key = protocol::frameKey(frame);
        if (key == QLatin1String("drs") || key == QLatin1String("mem")) {
            if (onWaveformFrame) onWaveformFrame();
        } else if (key == QLatin1String("lgd")) {
            if (onLoggerFrame) onLoggerFrame();
        } else if (key == QLatin1String("afn")) {
            if (onFunctionName) onFunctionName(protocol::functionName(frame));
        } else {
            dspRxd();
        }
    });
    ch.RxUpdate = false;
    return Outcome::Answered;
}

void FrameRouter::dspRxd() {
    auto& ch = ch_;
    const int count = std::clamp(ch.RxCnt, 0, ChannelState::RxBufSize);
    // Decode the frame once up front: a handler that starts another exchange may
    // overwrite RxBuf while the tokens are still being handed out.
    const QString content =
        count > 1 ? codepage::decode(ch.RxBuf.data() + 1, static_cast<size_t>(count - 1)) : QString();

    // A local accumulator for the same reason; RxTok mirrors it for readers.
    QString token;
    for (QChar c : content) {
        if (c == u',') {
            ch.RxTok = token;
            guarded([&] {
                if (onToken) onToken(token);
            });
            token.clear();
        } else {
            token.append(c);
        }
    }
    ch.RxTok = token;
    guarded([&] {
        if (onToken) onToken(token);
    });
}

}  // namespace rovozo
