#pragma once
// The command channel: framing, sending over the active link, routing answers.
#include <QString>

namespace rovozo {

class AppContext;

class CommandChannel {
public:
    explicit CommandChannel(AppContext& ctx);
    void transKcmd(const QString& cmd);
    void sendCmd(const QString& cmd);
    void procRxd();
    void dspRxd();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
