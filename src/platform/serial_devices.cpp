#include "platform/serial_devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace rovozo {

namespace {

// The device a name finally stands for, when that is a character device.
QString characterDevice(const QString& path) {
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty()) return {};
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
    return target;
}

// Entries of `dir` whose name matches `pattern`, sorted by their number (ttyUSB2
// before ttyUSB10) when the pattern captures one, else by name.
QStringList entries(const QString& dir, const QRegularExpression& pattern) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.erase(
        std::remove_if(names.begin(), names.end(), [&](const QString& n) { return !pattern.match(n).hasMatch(); }),
        names.end());
    if (pattern.captureCount() > 0) {
        std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            return pattern.match(a).captured(1).toULongLong() < pattern.match(b).captured(1).toULongLong();
        });
    }
    return names;
}

}  // namespace

bool hasUart(const QString& device) {
    // O_NONBLOCK: a port without carrier would otherwise wait in open().
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

std::vector<QString> scanSerialDevices(const SerialDeviceDirs& dirs) {
    std::vector<QString> found;
    std::set<QString> taken;  // the devices already listed, by what they finally are
    auto add = [&](const QString& path, bool needsUart) {
        const QString target = characterDevice(path);
        if (target.isEmpty() || taken.count(target) || (needsUart && !hasUart(path))) return;
        taken.insert(target);
        found.push_back(path);
    };

    static const QRegularExpression anyName(QStringLiteral("^[^.].*$"));
    for (const QString& dir : {dirs.byId, dirs.byPath})
        for (const QString& name : entries(dir, anyName)) add(dir + QChar('/') + name, false);

    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const QRegularExpression numbered(QStringLiteral("^%1(\\d+)$").arg(QLatin1String(prefix)));
        for (const QString& name : entries(dirs.dev, numbered)) add(dirs.dev + QChar('/') + name, false);
    }

    static const QRegularExpression onBoard(QStringLiteral("^ttyS(\\d+)$"));
    for (const QString& name : entries(dirs.dev, onBoard)) add(dirs.dev + QChar('/') + name, true);
    return found;
}

}  // namespace rovozo
