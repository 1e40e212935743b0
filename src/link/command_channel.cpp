#include "link/command_channel.h"

#include "app/app_context.h"

namespace rovozo {

CommandChannel::CommandChannel(AppContext& ctx) : ctx_(ctx) {}

void CommandChannel::transKcmd(const QString&) {}

void CommandChannel::sendCmd(const QString&) {}

void CommandChannel::procRxd() {}

void CommandChannel::dspRxd() {}

}  // namespace rovozo
