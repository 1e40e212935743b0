#include "platform/safe_write.h"

#include <QFileInfo>
#include <QSaveFile>

namespace rovozo {

WriteFailure writeWholeFile(const QString& path, const QByteArray& bytes, QString* why) {
    // A new file is renamed over the target, so a device or a pipe of that name (or a
    // link to one) would be replaced by an ordinary file instead of being written to.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (why) *why = QStringLiteral("Cannot write %1: it is not an ordinary file").arg(path);
        return WriteFailure::Create;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (why) *why = QStringLiteral("Cannot create %1: %2").arg(path, file.errorString());
        return WriteFailure::Create;
    }
    qint64 written = file.write(bytes);
    if (written != bytes.size() || !file.commit()) {
        if (why)
            *why = QStringLiteral("Cannot write %1: %2")
                       .arg(path, written != bytes.size() ? QStringLiteral("the disk is full or the file is too large")
                                                          : file.errorString());
        file.cancelWriting();
        return WriteFailure::Write;
    }
    return WriteFailure::None;
}

}  // namespace rovozo
