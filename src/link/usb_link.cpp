#include "link/usb_link.h"

#include "app/app_context.h"

namespace rovozo {

UsbLink::UsbLink(AppContext& ctx) : ctx_(ctx) {}

bool UsbLink::OpenHid() { return false; }

void UsbLink::CloseHid() {}

void UsbLink::WriteReport() {}

void UsbLink::ReadReport() {}

void UsbLink::exchange(const QString&) {}

}  // namespace rovozo
