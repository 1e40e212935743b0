#include "link/port_map.h"

namespace rovozo {

QString PortMap::defaultDevice(int port) {
    if (port < 1 || port > MaxPort) return {};
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

QString PortMap::device(const std::map<int, QString>& overrides, int port) {
    if (port < 1 || port > MaxPort) return {};
    auto it = overrides.find(port);
    if (it != overrides.end() && !it->second.isEmpty()) return it->second;
    return defaultDevice(port);
}

QString PortMap::deviceFor(const std::map<int, QString>& overrides, const QString& comPort) {
    bool ok = false;
    const int port = comPort.trimmed().toInt(&ok);
    if (!ok) return {};
    return device(overrides, port);
}

std::optional<std::pair<int, QString>> PortMap::parseOverride(const QString& spec) {
    const qsizetype eq = spec.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    bool ok = false;
    const int port = spec.left(eq).trimmed().toInt(&ok);
    const QString device = spec.mid(eq + 1).trimmed();
    if (!ok || port < 1 || port > MaxPort || device.isEmpty()) return std::nullopt;
    return std::make_pair(port, device);
}

}  // namespace rovozo
