#include "link/serial_link.h"

#include "app/app_context.h"

namespace rovozo {

SerialLink::SerialLink(AppContext& ctx) : ctx_(ctx) {}

void SerialLink::com_open() {}

void SerialLink::trans_rs2(const QString&) {}

void SerialLink::Mcom_OnComm() {}

void SerialLink::tmrCom_Timer() {}

void SerialLink::findCom() {}

}  // namespace rovozo
