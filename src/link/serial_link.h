#pragma once
// The serial transport on the Mcom port: open, one exchange, receive, port search.
#include <QString>

namespace rovozo {

class AppContext;

class SerialLink {
public:
    explicit SerialLink(AppContext& ctx);
    void com_open();
    void trans_rs2(const QString& cmd);
    void Mcom_OnComm();
    void tmrCom_Timer();
    void findCom();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
