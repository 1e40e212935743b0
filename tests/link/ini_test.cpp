// The INI access routines: lookups as the file has always been read, and writes that
// never leave a broken or half-written file behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/ini.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::ini {
namespace {

struct IniDir {
    QTemporaryDir dir;
    QString path(const QString& name = "rovozo.ini") const { return dir.path() + "/" + name; }
    void write(const QByteArray& text, const QString& name = "rovozo.ini") const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const QString& name = "rovozo.ini") const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(FileExist, OnlyOrdinaryFiles) {
    IniDir d;
    d.write("x");
    QDir(d.dir.path()).mkdir("sub");
    EXPECT_TRUE(FileExist(d.path()));
    EXPECT_FALSE(FileExist(""));
    EXPECT_FALSE(FileExist(d.path("missing.ini")));
    EXPECT_FALSE(FileExist(d.path("sub")));
    EXPECT_FALSE(FileExist(d.path("rovozo.ini/inside")));
}

struct Lookup {
    const char* name;
    QByteArray file;
    QString section, key, expected;
};

class GetIniTest : public ::testing::TestWithParam<Lookup> {};

TEST_P(GetIniTest, ReadsOneValue) {
    IniDir d;
    d.write(GetParam().file);
    EXPECT_EQ(GetIni(GetParam().section, GetParam().key, d.path()), GetParam().expected);
}

const QByteArray Sample = "[Caption]\nCaption=Handheld Scope Meter\n[System ID]\nSystem ID=R7710\n[Tabs]\nTabs=2\n";

INSTANTIATE_TEST_SUITE_P(
    Files, GetIniTest,
    ::testing::Values(Lookup{"BlanksInNames", Sample, "System ID", "System ID", "R7710"},
                      Lookup{"CaseOfNamesIgnored", Sample, "system id", "SYSTEM ID", "R7710"},
                      Lookup{"MissingKey", Sample, "Tabs", "Other", ""},
                      Lookup{"MissingSection", Sample, "ComPort", "ComPort", ""},
                      Lookup{"KeyOnlyInItsSection", Sample, "Caption", "Tabs", ""},
                      Lookup{"WindowsLineEnds", "[ComPort]\r\nComPort=3\r\n[BaudRate]\r\nBaudRate=4800\r\n", "BaudRate",
                             "BaudRate", "4800"},
                      Lookup{"ByteOrderMark", "\xEF\xBB\xBF[ComPort]\nComPort=2\n", "ComPort", "ComPort", "2"},
                      Lookup{"BlanksAroundValue", "[Tabs]\nTabs =  2  \n", "Tabs", "Tabs", "2"},
                      Lookup{"EmptyValue", "[BaudRate]\nBaudRate=\n", "BaudRate", "BaudRate", ""},
                      Lookup{"Utf8Value", "[Caption]\nCaption=Scope \xC2\xB5V\n", "Caption", "Caption",
                             QString::fromUtf8("Scope \u00B5V")},
                      Lookup{"NotAnIniAtAll", QByteArray("\x00\x01\x02garbage", 10), "Tabs", "Tabs", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetIni, MissingFileReadsEmpty) {
    IniDir d;
    EXPECT_EQ(GetIni("Tabs", "Tabs", d.path()), "");
    EXPECT_EQ(GetIni("Tabs", "Tabs", ""), "");
}

TEST(GetIni, LongValuesAreCutAt1023Characters) {
    IniDir d;
    d.write("[Caption]\nCaption=" + QByteArray(3000, 'c') + "\n");
    EXPECT_EQ(GetIni("Caption", "Caption", d.path()), QString(1023, 'c'));
}

TEST(PutIni, CreatesFileSectionAndKeyInTheUsualForm) {
    IniDir d;
    ASSERT_TRUE(PutIni("System ID", "System ID", "R7710", d.path()));
    ASSERT_TRUE(PutIni("ComPort", "ComPort", "0", d.path()));
    const QByteArray text = d.read();
    EXPECT_TRUE(text.startsWith("[System ID]\nSystem ID=R7710\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n[ComPort]\nComPort=0\n")) << text.toStdString();
    EXPECT_EQ(GetIni("System ID", "System ID", d.path()), "R7710");
}

TEST(PutIni, RewritingTheSameValuesDoesNotGrowTheFile) {
    IniDir d;
    for (const char* s : {"Caption", "System ID", "ProductId", "Tabs", "ComPort", "BaudRate"})
        ASSERT_TRUE(PutIni(s, s, "1", d.path()));
    const qsizetype size = d.read().size();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(PutIni("ComPort", "ComPort", "1", d.path()));
    EXPECT_LE(d.read().size(), size + 8);
}

TEST(PutIni, ChangesOneValueAndKeepsTheRest) {
    IniDir d;
    d.write("; written by hand\n[ComPort]\nComPort=1\n[BaudRate]\nBaudRate=9600\n[Other]\nkeep=me\n");
    ASSERT_TRUE(PutIni("comport", "ComPort", "3", d.path()));
    EXPECT_EQ(GetIni("ComPort", "ComPort", d.path()), "3");
    EXPECT_EQ(GetIni("BaudRate", "BaudRate", d.path()), "9600");
    EXPECT_EQ(GetIni("Other", "keep", d.path()), "me");
    EXPECT_TRUE(d.read().contains("; written by hand"));
    EXPECT_EQ(d.read().count("ComPort="), 1);
}

TEST(PutIni, ValuesCannotAddLinesOfTheirOwn) {
    IniDir d;
    ASSERT_TRUE(PutIni("ComPort", "ComPort", "1", d.path()));
    ASSERT_TRUE(PutIni("Caption", "Caption", "Evil\n[ComPort]\r\nComPort=4", d.path()));
    EXPECT_EQ(GetIni("ComPort", "ComPort", d.path()), "1");
    EXPECT_EQ(GetIni("Caption", "Caption", d.path()), "Evil [ComPort]  ComPort=4");
}

TEST(PutIni, LeavesNoTemporaryFilesBehind) {
    IniDir d;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PutIni("Tabs", "Tabs", QString::number(i), d.path()));
    EXPECT_EQ(QDir(d.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rovozo.ini"});
}

TEST(PutIni, WhatCannotBeReadIsNotReplaced) {
    IniDir d;
    QDir(d.dir.path()).mkdir("rovozo.ini");  // a folder where the file should be
    EXPECT_FALSE(PutIni("Tabs", "Tabs", "2", d.path()));
    EXPECT_TRUE(QFileInfo(d.path()).isDir());
}

TEST(PutIni, ReportsAFolderThatDoesNotExist) {
    IniDir d;
    EXPECT_FALSE(PutIni("Tabs", "Tabs", "2", d.path("missing/rovozo.ini")));
    EXPECT_FALSE(PutIni("Tabs", "Tabs", "2", ""));
}

}  // namespace
}  // namespace rovozo::ini
