#pragma once
// Where the INI file and the data files live, first match wins:
//  1. the folder named by `--folder DIR`;
//  2. the executable's folder, when it is writable and the program is not installed (a build
//     tree, or a portable copy unpacked into a folder of its own);
//  3. the per-user data folder ($XDG_DATA_HOME/rovozo, by default ~/.local/share/rovozo), for
//     root too, so that an installed program never writes beside its executable.
// The program counts as installed when its executable's folder (symbolic links resolved) lies
// under /usr, /opt, /bin or /sbin, or when the installed tree lies beside it:
// ../share/applications/<DesktopId>.desktop, which every install of the program carries, into
// whichever prefix.
// The result has no trailing separator; a folder that does not exist yet is created.
#include <QString>
#include <QStringList>

namespace rovozo {

// The name of the installed desktop entry without ".desktop"; the window reports it to the
// desktop so that its windows group with the launcher.
inline constexpr char DesktopId[] = ROVOZO_DESKTOP_ID;

struct ProgramFolder {
    QString path;   // empty when no usable folder was found
    QString error;  // why, when path is empty
};

// The value of `--folder DIR` or `--folder=DIR` in the arguments (program name
// first, as QCoreApplication::arguments gives them); empty when absent. A trailing
// `--folder` without a value gives an error text in `error`.
QString explicitFolderArgument(const QStringList& arguments, QString* error = nullptr);

// Whether an executable in `executableFolder` is an installed copy of the program (see above).
bool isInstalledLocation(const QString& executableFolder);

// The decision itself, with the inputs named: testable without a real executable.
ProgramFolder chooseProgramFolder(const QString& explicitFolder, const QString& executableFolder,
                                  const QString& userDataFolder);

// For the running program: arguments, QCoreApplication::applicationDirPath() and
// QStandardPaths::AppDataLocation.
ProgramFolder programFolder(const QStringList& arguments);

}  // namespace rovozo
