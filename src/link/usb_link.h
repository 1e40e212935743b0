#pragma once
// The USB HID transport: find and open the instrument, write and read reports.
#include <QString>

namespace rovozo {

class AppContext;

class UsbLink {
public:
    explicit UsbLink(AppContext& ctx);
    bool OpenHid();
    void CloseHid();
    void WriteReport();
    void ReadReport();
    // One USB exchange of `cmd`; ends by routing the answer (channel procRxd).
    void exchange(const QString& cmd);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
