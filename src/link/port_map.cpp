#include "link/port_map.h"

namespace rovozo {

std::map<int, QString> PortMap::assign(const std::map<int, QString>& overrides, int rememberedPort,
                                       const QString& remembered, std::vector<QString> devices) {
    std::map<int, QString> ports;
    for (const auto& [port, device] : overrides)
        if (port >= 1 && port <= Ports && !device.isEmpty()) ports[port] = device;
    if (!remembered.isEmpty() && rememberedPort >= 1 && rememberedPort <= Ports) {
        if (ports.count(rememberedPort))
            devices.insert(devices.begin(), remembered);
        else
            ports[rememberedPort] = remembered;
    }
    auto next = devices.begin();
    for (int port = 1; port <= Ports && next != devices.end(); ++port)
        if (!ports.count(port)) ports[port] = *next++;
    return ports;
}

std::optional<int> PortMap::portNumber(const QString& comPort) {
    if (comPort.size() != 1 || comPort[0] < QChar('1') || comPort[0] > QChar('0' + Ports)) return std::nullopt;
    return comPort[0].unicode() - '0';
}

std::optional<std::pair<int, QString>> PortMap::parseOverride(const QString& spec) {
    const qsizetype eq = spec.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    bool ok = false;
    const int port = spec.left(eq).trimmed().toInt(&ok);
    const QString device = spec.mid(eq + 1).trimmed();
    if (!ok || port < 1 || port > Ports || device.isEmpty()) return std::nullopt;
    return std::make_pair(port, device);
}

}  // namespace rovozo
