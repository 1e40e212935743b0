// The Save buttons: names, the choice by tab and mode, the ".txt" log file.
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

#include "files/files_fixture.h"
#include "logger/trend_plot.h"
#include "platform/codepage.h"

namespace rovozo::test {
namespace {

const QString kStamp = "071221_092705";

QString unit(std::uint8_t byte) { return QString(codepage::toChar(byte)); }

class SaveTest : public FilesFixture {
protected:
    std::vector<LogRowText> threeRows() {
        return {{"00001", "09:27:05", " 1.234" + unit(0x95) + " ", "DCV"},
                {"00002", "9:05:03", " 12.34mV", "DCV or ACV"},
                {"00003", "--EOD---", " 0.000k ", "OHM or BZ"}};
    }
};

TEST_F(SaveTest, ScopeSaveFillsAnEmptyNameOnceAndRequestsTheNextFrame) {
    form().txtFn[0].setText("");
    form().cmdSave[0].click();
    EXPECT_EQ(form().txtFn[0].text(), "Wfm_" + kStamp);
    EXPECT_TRUE(ctx->scope.WfmSavePending);
    EXPECT_TRUE(shown().empty());

    fakes.clock.time = fakes.clock.time.addSecs(30);
    form().cmdSave[0].click();
    EXPECT_EQ(form().txtFn[0].text(), "Wfm_" + kStamp) << "a second press keeps the name";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "the frame writes the file, not the button";
}

TEST_F(SaveTest, StampUsesTwoDigitsForEveryField) {
    fakes.clock.time = QDateTime(QDate(2031, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(ctx->files->stamp(), "310304_050607");
    fakes.clock.time = QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(ctx->files->stamp(), "001231_235959");
}

TEST_F(SaveTest, TrendModesSaveOnlyACompleteTrend) {
    showLoggerTab(true);
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        setMode(mode);
        form().txtFn[1].setText("");
        form().barTrd.setValue(118);
        form().cmdSave[1].click();
        EXPECT_EQ(form().txtFn[1].text(), "Trd_" + kStamp);
        EXPECT_FALSE(QFileInfo::exists(folderPath("Trd_" + kStamp + ".trd")));
        EXPECT_TRUE(shown().empty());
    }
    form().barTrd.setValue(TrendPlot::LastPoint);
    form().cmdSave[1].click();
    EXPECT_TRUE(QFileInfo::exists(folderPath("Trd_" + kStamp + ".trd")));
}

TEST_F(SaveTest, TextLogWithOnlyHeadingsIsRefused) {
    showLoggerTab();
    setMode(0);
    form().txtFn[1].setText("");
    form().StatusBar1.setPanel(1, "before");
    form().cmdSave[1].click();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "None Data. Please check again!! ");
    EXPECT_EQ(shown()[0].title, form().frmMain.caption());
    EXPECT_EQ(shown()[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(form().StatusBar1.panel(1), "before");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveTest, TextLogHasHeadingsAndRowsUpToTheFirstEmptyRecordNumber) {
    showLoggerTab();
    setMode(0);
    form().frmMain.setCaption("Meter 7");
    form().txtFn[1].setText("");
    fillLog(threeRows());
    form().grdLog.setTextMatrix(5, 2, "stray reading after the gap");
    form().cmdSave[1].click();

    QString path = folderPath("Log_" + kStamp + ".txt");
    QByteArray expected = "  R/No\tTime\tReading\t    Remarks\r\n"
                          "00001\t09:27:05\t 1.234\x95 \tDCV\r\n"
                          "00002\t09:05:03\t 12.34mV\tDCV or ACV\r\n"
                          "00003\t--EOD---\t 0.000k \tOHM or BZ\r\n";
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(form().txtFn[1].text(), "Log_" + kStamp);
    EXPECT_EQ(form().StatusBar1.panel(1), path);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "Complete Text file: \r\n" + path);
    EXPECT_EQ(shown()[0].title, "Meter 7");
}

TEST_F(SaveTest, TimeColumnIsNormalisedOnlyWhenItReadsAsATime) {
    struct Case { QString in, out; };
    const std::vector<Case> cases = {
        {"09:27:05", "09:27:05"}, {"9:05:03", "09:05:03"},     {" 9:05 ", "09:05:00"},
        {"2:05:03 PM", "14:05:03"}, {"2007-12-21 09:27:05", "09:27:05"},
        {"--EOD---", "--EOD---"}, {"--EOD--", "--EOD--"},      {"24:00:00", "24:00:00"},
        {"12:60:00", "12:60:00"}, {"", ""},                    {"Time", "Time"},
    };
    showLoggerTab();
    setMode(0);
    std::vector<LogRowText> rows;
    for (size_t i = 0; i < cases.size(); ++i) rows.push_back({QString::number(i + 1), cases[i].in, "1", ""});
    fillLog(rows);
    form().txtFn[1].setText("times");
    form().cmdSave[1].click();
    QList<QByteArray> lines = readAll(folderPath("times.txt")).split('\n');
    ASSERT_GE(lines.size(), static_cast<qsizetype>(cases.size() + 1));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(QString::fromLatin1(lines[static_cast<qsizetype>(i) + 1].split('\t')[1]), cases[i].out) << i;
}

TEST_F(SaveTest, SavingTwiceReplacesTheTextFileWithoutAsking) {
    showLoggerTab();
    setMode(0);
    form().txtFn[1].setText("same");
    fillLog(threeRows());
    form().cmdSave[1].click();
    fillLog({{"00009", "10:00:00", " 9.999V ", "DCV"}});
    form().cmdSave[1].click();
    EXPECT_TRUE(readAll(folderPath("same.txt")).contains("00009\t10:00:00"));
    for (const auto& m : shown()) EXPECT_NE(m.buttons, MsgButtons::YesNo);
}

TEST_F(SaveTest, FailedWriteKeepsThePreviousFileAndReportsTheError) {
    showLoggerTab();
    setMode(0);
    form().txtFn[1].setText("kept");
    const QByteArray good = "  R/No\tTime\tReading\t    Remarks\r\n00001\t09:27:05\t1\tDCV\r\n";
    writeFile(folderPath("kept.txt"), good);
    std::vector<LogRowText> many;
    for (int i = 1; i <= 400; ++i) many.push_back({QString::number(i), "09:00:00", " 1.000V ", "DCV"});
    fillLog(many);

    // Files may not grow past 256 bytes for the moment: the write fails midway.
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    form().cmdSave[1].click();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(readAll(folderPath("kept.txt")), good);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith("Error #: 61\r\nDescription : ")) << shown()[0].text.toStdString();
    EXPECT_TRUE(shown()[0].text.endsWith("\r\n\r\n"));
    QStringList leftovers = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(leftovers, QStringList{"kept.txt"}) << "no temporary file is left behind";
}

TEST_F(SaveTest, UnwritablePlacesAndNamesGiveTheErrorMessage) {
    showLoggerTab();
    setMode(0);
    fillLog({{"00001", "09:27:05", "1", "DCV"}});
    struct Case { QString folder, name; int number; };
    const std::vector<Case> cases = {
        {dir.path() + "/no/such/folder", "log", 75},
        {dir.path(), "../escape", 52},
        {dir.path(), "a\\b", 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        fakes.dialogs.shown.clear();
        ctx->link.ProgramFolder = c.folder;
        form().txtFn[1].setText(c.name);
        form().cmdSave[1].click();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_TRUE(shown()[0].text.startsWith(QString("Error #: %1\r\nDescription : ").arg(c.number)))
            << shown()[0].text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/../escape.txt"));
}

TEST_F(SaveTest, WorkbookWithAnEmptyNameIsNamedDotXlsAndRefusesToReplace) {
    showLoggerTab();
    setMode(0);
    selectFormat(1);
    form().txtFn[1].setText("");
    fillLog({{"00001", "09:27:05", " 1.000V ", "DCV"}});
    form().cmdSave[1].click();
    QString path = folderPath(".xls");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(form().txtFn[1].text(), "") << "the workbook branch does not fill the box";
    EXPECT_EQ(form().StatusBar1.panel(1), path);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "Complete Excel file: " + path);

    QByteArray before = readAll(path);
    form().StatusBar1.setPanel(1, "");
    fillLog({{"00002", "09:27:06", " 2.000V ", "DCV"}});
    form().cmdSave[1].click();
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, path + " is Exist.");
    EXPECT_EQ(shown()[1].title, "INFORMATION");
    EXPECT_EQ(shown()[1].icon, MsgIcon::Information);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(form().StatusBar1.panel(1), path) << "panel 1 shows the path whatever the outcome";
}

}  // namespace
}  // namespace rovozo::test
