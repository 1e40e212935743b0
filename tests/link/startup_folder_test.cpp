// Where the program keeps its INI and data files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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

TEST(ProgramFolder, ExecutableFolderWhenWritableElseUserFolder) {
    QTemporaryDir tmp;
    EXPECT_EQ(chooseProgramFolder("", tmp.path() + "/", tmp.path() + "/user").path, tmp.path());
    const ProgramFolder f = chooseProgramFolder("", tmp.path() + "/no-such-folder", tmp.path() + "/user/data");
    EXPECT_EQ(f.path, tmp.path() + "/user/data");
    EXPECT_TRUE(QFileInfo(f.path).isDir());
    EXPECT_FALSE(chooseProgramFolder("", "", "").error.isEmpty());
}

}  // namespace
}  // namespace rovozo
