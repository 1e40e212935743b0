// The whole-file writer: a failed write leaves what was there, and only ordinary
// files are ever replaced.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/safe_write.h"
#include "support/file_size_limit.h"

namespace rovozo {
namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum class Before { Nothing, OldFile, Pipe, LinkToPipe, LinkToOldFile, Folder };
struct WriteCase {
    const char* name;
    Before before;
    rlim_t sizeLimit;  // 0: none
    WriteFailure expected;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
class WholeFileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WholeFileWrite, ReplacesOnlyAnOrdinaryFileAndOnlyWhenComplete) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("target");
    const QString other = dir.filePath("other");
    const QByteArray old = "the old content\n";
    auto pipeAt = [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; };
    auto writeOld = [&](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(old) == old.size();
    };
    switch (c.before) {
    case Before::Nothing: break;
    case Before::OldFile: ASSERT_TRUE(writeOld(path)); break;
    case Before::Pipe: ASSERT_TRUE(pipeAt(path)); break;
    case Before::LinkToPipe: ASSERT_TRUE(pipeAt(other) && QFile::link(other, path)); break;
    case Before::LinkToOldFile: ASSERT_TRUE(writeOld(other) && QFile::link(other, path)); break;
    case Before::Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
    }
    QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    if (c.before == Before::Nothing && c.expected == WriteFailure::None) {
        entries << "target";
        entries.sort();
    }
    const QByteArray fresh(100000, 'n');

    QString why;
    WriteFailure got;
    {
        std::optional<test::FileSizeLimit> limit;
        if (c.sizeLimit) {
            limit.emplace(c.sizeLimit);
            ASSERT_TRUE(limit->ok());
        }
        got = writeWholeFile(path, fresh, &why);
    }
    EXPECT_EQ(got, c.expected) << why.toStdString();
    EXPECT_EQ(why.isEmpty(), c.expected == WriteFailure::None) << why.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entries)
        << "no temporary file is left, nothing else appears";
    const QFileInfo after(path);
    switch (c.before) {
    case Before::Nothing: EXPECT_EQ(readAll(path), c.expected == WriteFailure::None ? fresh : QByteArray()); break;
    case Before::OldFile: EXPECT_EQ(readAll(path), c.expected == WriteFailure::None ? fresh : old); break;
    case Before::LinkToOldFile:
        EXPECT_TRUE(after.isSymLink()) << "the link stays a link";
        EXPECT_EQ(readAll(other), c.expected == WriteFailure::None ? fresh : old);
        break;
    case Before::Pipe:
    case Before::LinkToPipe: {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
        break;
    }
    case Before::Folder: EXPECT_TRUE(after.isDir()); break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, WholeFileWrite,
    ::testing::Values(WriteCase{"NewFile", Before::Nothing, 0, WriteFailure::None},
                      WriteCase{"ReplacesAnOldFile", Before::OldFile, 0, WriteFailure::None},
                      WriteCase{"WritesThroughALink", Before::LinkToOldFile, 0, WriteFailure::None},
                      WriteCase{"FullDiskKeepsTheOldFile", Before::OldFile, 4096, WriteFailure::Write},
                      WriteCase{"FullDiskLeavesNoNewFile", Before::Nothing, 4096, WriteFailure::Write},
                      WriteCase{"FullDiskKeepsTheLinkedFile", Before::LinkToOldFile, 4096, WriteFailure::Write},
                      WriteCase{"RefusesAPipe", Before::Pipe, 0, WriteFailure::Create},
                      WriteCase{"RefusesALinkToAPipe", Before::LinkToPipe, 0, WriteFailure::Create},
                      WriteCase{"RefusesAFolder", Before::Folder, 0, WriteFailure::Create}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo
