#pragma once
// Names of a rig's own for its pseudo-terminals, as udev's /dev/serial links name an
// adapter. Qt locks a serial device by a file named after the path it is opened by.
// The kernel hands a freed pty number out again at once, to whichever process of a
// parallel test run asks next, and the process that closed it may not have removed
// its lock yet: opened by /dev/pts/N, the next rig's port could find the device
// locked. A private link keeps every lock name to one rig.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace rovozo::test {

class DeviceLinks {
public:
    // A new link to `device`; an empty string when it cannot be made.
    QString to(const QString& device) {
        const QString path = dir_.path() + QStringLiteral("/tty%1").arg(next_++);
        return dir_.isValid() && QFile::link(device, path) ? path : QString();
    }

private:
    QTemporaryDir dir_;
    int next_ = 0;
};

}  // namespace rovozo::test
