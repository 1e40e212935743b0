#include "link/command_channel.h"

#include "link/link_state.h"
#include "platform/services.h"

namespace rovozo {

CommandChannel::CommandChannel(ChannelState& ch, const LinkSettings& link, Transport* serial, Transport* usb,
                               Beeper* beeper)
    : ch_(ch), link_(link), serial_(serial), usb_(usb), beeper_(beeper) {}

Outcome CommandChannel::transKcmd(const QString& cmd) {
    if (beeper_) beeper_->beep();
    if (ch_.TxBusy) {
        ch_.CmdQueued = true;
        ch_.QueuedCmd = cmd;
        return Outcome::Queued;
    }
    return sendCmd(cmd);
}

Outcome CommandChannel::sendCmd(const QString& cmd) {
    Transport* transport = link_.onUsb() ? usb_ : serial_;
    return transport ? transport->exchange(cmd) : Outcome::LinkLost;
}

}  // namespace rovozo
