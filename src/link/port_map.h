#pragma once
// Which device file a serial port number stands for.
//
// Default rule: port N (1..99) is /dev/ttyS<N-1>, so port 1 is /dev/ttyS0, the
// first on-board serial port. Any port can be pointed elsewhere without code
// changes: the program's `--port N=DEVICE` option fills LinkSettings::PortDevices,
// which wins over the default (e.g. `--port 1=/dev/ttyUSB0` for a USB adapter, or
// a pseudo-terminal of the virtual instrument).
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace rovozo {

class PortMap {
public:
    static constexpr int MaxPort = 99;

    // The default device for `port`, empty when the number is out of range.
    static QString defaultDevice(int port);
    // The device for `port`: the override when there is one, else the default.
    static QString device(const std::map<int, QString>& overrides, int port);
    // The device for a ComPort text ("1".."4"); empty when it is not a port number.
    static QString deviceFor(const std::map<int, QString>& overrides, const QString& comPort);
    // Parses the value of `--port` ("N=DEVICE"); nothing when malformed.
    static std::optional<std::pair<int, QString>> parseOverride(const QString& spec);
};

}  // namespace rovozo
