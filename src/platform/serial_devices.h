#pragma once
// Which serial devices this machine has, in the order serial ports 1..4 take them:
//   1. USB-serial adapters under their stable names: the links in /dev/serial/by-id
//      (sorted by name), then the links in /dev/serial/by-path to adapters that have
//      no id link (sorted by name);
//   2. /dev/ttyUSB*, then /dev/ttyACM*, that no such link names (no udev), by number;
//   3. /dev/ttyS* with a UART behind them (the kernel's TIOCGSERIAL type is not
//      PORT_UNKNOWN), by number. Most PCs list 4 or 32 of these whether or not a
//      chip is there; the ones without a chip are left out.
// Only character devices count (after following links), each device once. The
// stable names are kept as they are, so that a device remembered by such a name is
// found again when adapters are plugged in another order.
#include <QString>

#include <vector>

#include "platform/services.h"

namespace rovozo {

// Where the scan looks; tests point it at a folder of their own.
struct SerialDeviceDirs {
    QString byId = QStringLiteral("/dev/serial/by-id");
    QString byPath = QStringLiteral("/dev/serial/by-path");
    QString dev = QStringLiteral("/dev");
};

std::vector<QString> scanSerialDevices(const SerialDeviceDirs& dirs = {});

// True when `device` is a serial port whose UART the kernel knows: it opens, answers
// TIOCGSERIAL, and its type is not PORT_UNKNOWN. A pseudo-terminal, a USB adapter
// (no TIOCGSERIAL on some drivers) or a port the user may not open gives false.
bool hasUart(const QString& device);

// The production list: a fresh scan at every call.
class SystemSerialDevices : public SerialDevices {
public:
    explicit SystemSerialDevices(SerialDeviceDirs dirs = {}) : dirs_(std::move(dirs)) {}
    std::vector<QString> list() override { return scanSerialDevices(dirs_); }

private:
    SerialDeviceDirs dirs_;
};

}  // namespace rovozo
