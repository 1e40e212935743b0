#pragma once
// Where the INI file and the data files live: the folder named by `--folder DIR`,
// else the executable's folder when it is writable, else the per-user data folder.
// The result has no trailing separator; a folder that does not exist yet is created.
#include <QString>
#include <QStringList>

namespace rovozo {

struct ProgramFolder {
    QString path;   // empty when no usable folder was found
    QString error;  // why, when path is empty
};

// The value of `--folder DIR` or `--folder=DIR` in the arguments (program name
// first, as QCoreApplication::arguments gives them); empty when absent. A trailing
// `--folder` without a value gives an error text in `error`.
QString explicitFolderArgument(const QStringList& arguments, QString* error = nullptr);

// The decision itself, with the inputs named: testable without a real executable.
// `userDataFolder` is used when `executableFolder` is not writable.
ProgramFolder chooseProgramFolder(const QString& explicitFolder, const QString& executableFolder,
                                  const QString& userDataFolder);

// For the running program: arguments, QCoreApplication::applicationDirPath() and
// QStandardPaths::AppDataLocation.
ProgramFolder programFolder(const QStringList& arguments);

}  // namespace rovozo
