#pragma once
// Which device file each serial port number stands for.
//
// Ports 1..4 take the machine's serial devices in the order the platform lists them
// (USB-serial adapters first, then on-board UARTs: platform/serial_devices.h). Two
// things come before that order: a `--port N=DEVICE` override is port N's device
// whatever the machine has; and the device the instrument was last found on (kept in
// the INI file) stays at its port while it exists, so that adapters plugged in
// another order change nothing. The other ports take the remaining devices in order.
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace rovozo {

class PortMap {
public:
    static constexpr int Ports = 4;  // serial ports 1..4

    // The device of every port that has one. `remembered` (may be empty) belongs to
    // `rememberedPort`; `devices` are the machine's, in order, without `remembered`.
    // An override of the remembered port moves the remembered device to the front
    // of the others.
    static std::map<int, QString> assign(const std::map<int, QString>& overrides, int rememberedPort,
                                         const QString& remembered, std::vector<QString> devices);
    // The port number of a ComPort text ("1".."4"); nothing for anything else.
    static std::optional<int> portNumber(const QString& comPort);
    // Parses the value of `--port` ("N=DEVICE", N 1..4); nothing when malformed.
    static std::optional<std::pair<int, QString>> parseOverride(const QString& spec);
};

}  // namespace rovozo
