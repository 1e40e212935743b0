#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace rovozo {

namespace {

QString normalized(const QString& folder) {
    QString p = QDir::cleanPath(QDir(folder).absolutePath());
    while (p.size() > 1 && p.endsWith(QChar('/'))) p.chop(1);
    return p;
}

bool ensureWritableFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    if (!QDir().mkpath(folder)) return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool isUnder(const QString& path, const QString& prefix) {
    return path == prefix || path.startsWith(prefix + QChar('/'));
}

}  // namespace

QString explicitFolderArgument(const QStringList& arguments, QString* error) {
    const QString option = QStringLiteral("--folder");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == option) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                if (error) *error = QStringLiteral("--folder needs a folder name");
                return {};
            }
            return arguments[i + 1];
        }
        if (a.startsWith(option + QChar('='))) {
            QString value = a.mid(option.size() + 1);
            if (value.isEmpty() && error) *error = QStringLiteral("--folder needs a folder name");
            return value;
        }
    }
    return {};
}

bool isInstalledLocation(const QString& executableFolder) {
    if (executableFolder.isEmpty()) return false;
    QString folder = QFileInfo(executableFolder).canonicalFilePath();
    if (folder.isEmpty()) folder = normalized(executableFolder);
    for (const char* prefix : {"/usr", "/opt", "/bin", "/sbin"})
        if (isUnder(folder, QString::fromLatin1(prefix))) return true;
    const QString entry =
        QStringLiteral("/../share/applications/") + QLatin1String(DesktopId) + QStringLiteral(".desktop");
    return QFileInfo(folder + entry).isFile();
}

ProgramFolder chooseProgramFolder(const QString& explicitFolder, const QString& executableFolder,
                                  const QString& userDataFolder) {
    if (!explicitFolder.isEmpty()) {
        const QString p = normalized(explicitFolder);
        if (ensureWritableFolder(p)) return {p, {}};
        return {{}, QStringLiteral("The folder %1 cannot be created or written.").arg(p)};
    }
    if (!executableFolder.isEmpty() && !isInstalledLocation(executableFolder)) {
        const QFileInfo exe(executableFolder);
        if (exe.isDir() && exe.isWritable()) return {normalized(executableFolder), {}};
    }
    const QString p = userDataFolder.isEmpty() ? QString() : normalized(userDataFolder);
    if (ensureWritableFolder(p)) return {p, {}};
    return {{}, QStringLiteral("No writable folder for the settings and data files was found.")};
}

ProgramFolder programFolder(const QStringList& arguments) {
    QString error;
    const QString explicitFolder = explicitFolderArgument(arguments, &error);
    if (!error.isEmpty()) return {{}, error};
    return chooseProgramFolder(explicitFolder, QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

}  // namespace rovozo
