#pragma once
// The command channel: the one road to the instrument. Sends a command over the
// active link (serial when ComPort is not "0", else USB) and says how the exchange
// ended; the answer, if any, has been routed by the transport's FrameRouter.
#include <QString>

#include "link/transport.h"

namespace rovozo {

class Beeper;
struct ChannelState;
struct LinkSettings;

class CommandChannel {
public:
    // `serial` and `usb` may be null: a link without its transport is lost at once.
    // `beeper` may be null.
    CommandChannel(ChannelState& ch, const LinkSettings& link, Transport* serial, Transport* usb, Beeper* beeper);

    // For control handlers: beeps, then sends at once, or (while a serial exchange is
    // running) parks `cmd` in the one-slot queue, replacing what waited there
    // (Queued).
    Outcome transKcmd(const QString& cmd);
    // One exchange on the active link; no beep, no queue. When it returns the answer,
    // if any, has been routed.
    Outcome sendCmd(const QString& cmd);

private:
    ChannelState& ch_;
    const LinkSettings& link_;
    Transport* serial_;
    Transport* usb_;
    Beeper* beeper_;
};

}  // namespace rovozo
