#pragma once
// Routes each complete answer frame in ChannelState::RxBuf[0..RxCnt-1] to its handler:
// status answers raise their flag, waveform ("drs", "mem") and logger ("lgd") frames
// and the function name ("afn") go to their handlers, anything else is split into
// tokens for the reply interpreter. The transports call procRxd for every frame.
//
// Ownership: the router owns no state of its own; RxBuf/RxCnt and the flags are the
// channel's (ChannelState), and the handlers read RxBuf directly while RxUpdate is set.
#include <QString>

#include <cstdint>
#include <functional>

#include "link/transport.h"
#include "protocol/frame.h"

namespace rovozo {

struct ChannelState;

class FrameRouter {
public:
    explicit FrameRouter(ChannelState& ch);

    // Routes the frame in RxBuf[0..RxCnt-1]. Never throws: a failing handler is
    // skipped and RxUpdate is cleared all the same. Returns Accepted or Refused for a
    // frame whose first content byte is ACK or ENQ (AckRcv or EnqRcv set, nothing
    // routed), else Answered.
    Outcome procRxd();
    // Splits a token frame at "," and hands each token to onToken, exactly as
    // received; the last token carries the closing ETX character.
    void dspRxd();

    // The handlers; whoever builds the link sets them. Unset ones drop their frames.
    std::function<void()> onWaveformFrame;
    std::function<void()> onLoggerFrame;
    std::function<void(const QString& name)> onFunctionName;
    std::function<void(const QString& token)> onToken;

private:
    ChannelState& ch_;
};

}  // namespace rovozo
