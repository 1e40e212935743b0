// Where the program keeps its INI and data files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/program_folder.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo {
namespace {

struct FolderArgs {
    QStringList args;
    QString folder;
    bool error;
};

TEST(ProgramFolder, FolderOption) {
    const std::vector<FolderArgs> cases{
        {{"rovozo"}, "", false},
        {{"rovozo", "--folder", "/data/x"}, "/data/x", false},
        {{"rovozo", "--folder=/data/y"}, "/data/y", false},
        {{"rovozo", "--simulate", "--folder", "rel dir"}, "rel dir", false},
        {{"rovozo", "--folder"}, "", true},
        {{"rovozo", "--folder="}, "", true},
        {{"--folder", "/ignored-program-name"}, "", false},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(explicitFolderArgument(c.args, &error), c.folder) << c.args.join(' ').toStdString();
        EXPECT_EQ(!error.isEmpty(), c.error) << c.args.join(' ').toStdString();
    }
}

TEST(ProgramFolder, ExplicitFolderIsCreatedAndHasNoTrailingSeparator) {
    QTemporaryDir tmp;
    const ProgramFolder f = chooseProgramFolder(tmp.path() + "/a/b/", tmp.path(), tmp.path() + "/user");
    EXPECT_EQ(f.path, tmp.path() + "/a/b");
    EXPECT_TRUE(f.error.isEmpty());
    EXPECT_TRUE(QFileInfo(f.path).isDir());
}

TEST(ProgramFolder, ExplicitFolderThatCannotBeAFolderIsAnError) {
    QTemporaryDir tmp;
    QFile file(tmp.path() + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const ProgramFolder f = chooseProgramFolder(tmp.path() + "/plain", tmp.path(), tmp.path() + "/user");
    EXPECT_TRUE(f.path.isEmpty());
    EXPECT_FALSE(f.error.isEmpty());
}

// A scratch prefix laid out as an install leaves it: PREFIX/bin beside
// PREFIX/share/applications/<desktop entry>.
QString makePrefix(const QString& root, const QString& entryName) {
    QDir().mkpath(root + "/bin");
    QDir().mkpath(root + "/share/applications");
    QFile entry(root + "/share/applications/" + entryName);
    if (entry.open(QIODevice::WriteOnly)) entry.write("[Desktop Entry]\n");
    return root + "/bin";
}

TEST(ProgramFolder, InstalledLocations) {
    QTemporaryDir tmp;
    const QString own = QString::fromLatin1(DesktopId) + ".desktop";
    const QString installedPrefix = makePrefix(tmp.path() + "/prefix", own);
    const QString otherProgram = makePrefix(tmp.path() + "/other", "org.example.other.desktop");
    QDir().mkpath(tmp.path() + "/build/src");
    ASSERT_TRUE(QFile::link(installedPrefix, tmp.path() + "/link-to-prefix-bin"));
    ASSERT_TRUE(QFile::link("/usr/bin", tmp.path() + "/link-to-usr-bin"));
    const struct {
        QString folder;
        bool installed;
    } cases[]{
        {"/usr/bin", true},
        {"/usr/bin/", true},
        {"/usr/local/bin", true},
        {"/usr/lib/rovozo", true},
        {"/opt/rovozo/bin", true},
        {"/bin", true},
        {"/sbin", true},
        {"/usrlocal/bin", false},
        {"/optional/rovozo", false},
        {"/home/user/opt/bin", false},
        {"/home/user/usr/bin", false},
        {installedPrefix, true},
        {tmp.path() + "/link-to-prefix-bin", true},
        {tmp.path() + "/link-to-usr-bin", true},
        {otherProgram, false},
        {tmp.path() + "/build/src", false},
        {tmp.path(), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isInstalledLocation(c.folder), c.installed) << c.folder.toStdString();
}

TEST(ProgramFolder, ExecutableFolderOnlyForAWritableProgramThatIsNotInstalled) {
    QTemporaryDir tmp;
    const QString installed = makePrefix(tmp.path() + "/prefix", QString::fromLatin1(DesktopId) + ".desktop");
    const QString buildTree = tmp.path() + "/build";
    QDir().mkpath(buildTree);
    const QString user = tmp.path() + "/home/.local/share/rovozo";
    const QString chosen = tmp.path() + "/chosen";
    const struct {
        const char* what;
        QString explicitFolder;
        QString executableFolder;
        QString expected;
    } cases[]{
        {"build tree", "", buildTree + "/", buildTree},
        {"installed, writable (as root)", "", installed, user},
        {"system prefix", "", "/usr/bin", user},
        {"executable folder gone", "", tmp.path() + "/no-such-folder", user},
        {"--folder beats the build tree", chosen, buildTree, chosen},
        {"--folder beats the installed program", chosen, installed, chosen},
    };
    for (const auto& c : cases) {
        const ProgramFolder f = chooseProgramFolder(c.explicitFolder, c.executableFolder, user);
        EXPECT_EQ(f.path, c.expected) << c.what;
        EXPECT_TRUE(f.error.isEmpty()) << c.what;
        EXPECT_TRUE(QFileInfo(f.path).isDir()) << c.what;
    }
    // Choosing a folder creates nothing beside an installed executable.
    EXPECT_EQ(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_FALSE(chooseProgramFolder("", "", "").error.isEmpty());
}

}  // namespace
}  // namespace rovozo
