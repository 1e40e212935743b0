#include "platform/safe_write.h"

#include <QSaveFile>

namespace rovozo {

WriteFailure writeWholeFile(const QString& path, const QByteArray& bytes, QString* why) {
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
