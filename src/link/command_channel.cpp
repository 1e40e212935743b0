#include "link/command_channel.h"

#include <algorithm>

#include "app/app_context.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "logger/log_frames.h"
#include "platform/codepage.h"
#include "replies/reply_interpreter.h"
#include "scope/waveform.h"

namespace rovozo {

namespace {

// Runs one routing step; whatever it throws stays here so the next step still runs.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

CommandChannel::CommandChannel(AppContext& ctx) : ctx_(ctx) {
    // The subsystems are created after the channel; look them up at call time.
    onWaveformFrame = [this] { ctx_.waveform->frameArrived(); };
    onLoggerFrame = [this] { ctx_.logFrames->dspLog(); };
    onToken = [this](const QString& token) { ctx_.replies->dspSinf(token); };
}

void CommandChannel::transKcmd(const QString& cmd) {
    ctx_.beep();
    if (ctx_.ch.TxBusy) {
        ctx_.ch.CmdQueued = true;
        ctx_.ch.QueuedCmd = cmd;
        return;
    }
    sendCmd(cmd);
}

void CommandChannel::sendCmd(const QString& cmd) {
    if (ctx_.link.ComPort != QLatin1String("0")) {
        ctx_.serial->trans_rs2(cmd);
        return;
    }
    ctx_.usb->exchange(cmd);
}

void CommandChannel::procRxd() {
    auto& ch = ctx_.ch;
    const int count = std::clamp(ch.RxCnt, 0, ChannelState::RxBufSize);
    if (count < 2) return;  // nothing but (at most) the STX: nothing to route

    if (ch.RxBuf[1] == ACK) {
        ch.AckRcv = true;
        ch.AckSeen = true;
        return;
    }
    if (ch.RxBuf[1] == ENQ) {
        ch.EnqRcv = true;
        return;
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
            ctx_.form.panAfn.setCaption(protocol::functionName(frame));
        } else {
            dspRxd();
        }
    });
    ch.RxUpdate = false;
}

void CommandChannel::dspRxd() {
    auto& ch = ctx_.ch;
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
            guarded([&] { if (onToken) onToken(token); });
            token.clear();
        } else {
            token.append(c);
        }
    }
    ch.RxTok = token;
    guarded([&] { if (onToken) onToken(token); });
}

}  // namespace rovozo
