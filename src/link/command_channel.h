#pragma once
// The command channel: the one road to the instrument. Frames a command, sends it
// over the active link (serial when ComPort is not "0", else USB) and routes each
// complete answer frame in ChannelState::RxBuf to its handler.
//
// Ownership: the channel owns no state of its own; RxBuf/RxCnt and the exchange
// flags live in AppContext::ch and are shared with the transports and the frame
// handlers (which read RxBuf directly while RxUpdate is set).
#include <QString>

#include <cstdint>
#include <functional>

#include "protocol/frame.h"

namespace rovozo {

class AppContext;

class CommandChannel {
public:
    static constexpr std::uint8_t STX = protocol::STX;
    static constexpr std::uint8_t ETX = protocol::ETX;
    static constexpr std::uint8_t ENQ = protocol::ENQ;  // status answer: not accepted
    static constexpr std::uint8_t ACK = protocol::ACK;  // status answer: accepted

    explicit CommandChannel(AppContext& ctx);

    // For control handlers: beeps, then sends at once, or (while a serial exchange is
    // running) parks `cmd` in the one-slot queue, replacing what waited there.
    void transKcmd(const QString& cmd);
    // One exchange on the active link; no beep, no queue. When it returns the answer,
    // if any, has been routed. Serial callers read ComTimeout/AckRcv/EnqRcv.
    void sendCmd(const QString& cmd);
    // Routes the frame in RxBuf[0..RxCnt-1]. Never throws: a failing handler is
    // skipped and RxUpdate is cleared all the same.
    void procRxd();
    // Splits a token frame at "," and hands each token to the interpreter, exactly as
    // received; the last token carries the closing ETX character.
    void dspRxd();

    // Where routed frames go; the constructor points them at the waveform handler,
    // the logger frame handler and the token interpreter.
    std::function<void()> onWaveformFrame;
    std::function<void()> onLoggerFrame;
    std::function<void(const QString&)> onToken;

private:
    AppContext& ctx_;
};

}  // namespace rovozo
