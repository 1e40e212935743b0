// The Save buttons: names, the choice by tab and mode, the ".txt" log file.
#include <QDir>
#include <QFileInfo>

#include "support/file_size_limit.h"

#include "files/files_fixture.h"
#include "logger/trend_plot.h"
#include "platform/codepage.h"
#include "link/frame_router.h"
#include "scope/waveform.h"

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
    struct Case {
        QString in, out;
    };
    const std::vector<Case> cases = {
        {"09:27:05", "09:27:05"},
        {"9:05:03", "09:05:03"},
        {" 9:05 ", "09:05:00"},
        {"2:05:03 PM", "14:05:03"},
        {"2007-12-21 09:27:05", "09:27:05"},
        {"--EOD---", "--EOD---"},
        {"--EOD--", "--EOD--"},
        {"24:00:00", "24:00:00"},
        {"12:60:00", "12:60:00"},
        {"", ""},
        {"Time", "Time"},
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
    {
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.ok());
        form().cmdSave[1].click();
    }

    EXPECT_EQ(readAll(folderPath("kept.txt")), good);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith("Error #: 61\r\nDescription : ")) << shown()[0].text.toStdString();
    EXPECT_TRUE(shown()[0].text.endsWith("\r\n\r\n"));
    QStringList leftovers = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(leftovers, QStringList{"kept.txt"}) << "no temporary file is left behind";
}

TEST_F(SaveTest, AMissingFolderGivesTheErrorMessage) {
    showLoggerTab();
    setMode(0);
    fillLog({{"00001", "09:27:05", "1", "DCV"}});
    ctx->link.ProgramFolder = dir.path() + "/no/such/folder";
    form().txtFn[1].setText("log");
    form().cmdSave[1].click();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith("Error #: 75\r\nDescription : ")) << shown()[0].text.toStdString();
}

// Every file type goes by one name rule: a name that holds a folder separator is
// refused with a message, and nothing is written anywhere.
enum class SaveKind { Text, Workbook, Waveform, Trend };
struct BadNameCase {
    SaveKind kind;
    const char* name;
};
void PrintTo(const BadNameCase& c, std::ostream* os) { *os << int(c.kind) << " " << c.name; }

class SaveBadName : public SaveTest, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(SaveBadName, IsRefusedAndWritesNothing) {
    const auto& c = GetParam();
    // The program folder lies one level down, so "../x" would land in dir itself.
    ASSERT_TRUE(QDir(dir.path()).mkdir("prog"));
    ctx->link.ProgramFolder = folderPath("prog");
    ASSERT_TRUE(QDir(folderPath("prog")).mkdir("sub"));
    const int box = c.kind == SaveKind::Waveform ? 0 : 1;
    form().txtFn[box].setText(c.name);
    fillLog({{"00001", "09:27:05", " 1.000V ", "DCV"}});
    switch (c.kind) {
    case SaveKind::Text:
        showLoggerTab();
        setMode(0);
        selectFormat(0);
        break;
    case SaveKind::Workbook:
        showLoggerTab();
        setMode(0);
        selectFormat(1);
        break;
    case SaveKind::Trend:
        showLoggerTab(true);
        setMode(4);
        form().barTrd.setValue(TrendPlot::LastPoint);
        break;
    case SaveKind::Waveform: break;
    }
    form().cmdSave[box].click();
    if (c.kind == SaveKind::Waveform) {
        EXPECT_FALSE(ctx->scope.WfmSavePending) << "no frame is waited for under a refused name";
        // Even when the box is changed after Save, the frame is not written there.
        ctx->scope.WfmSavePending = true;
        ctx->ch.RxCnt = protocol::WaveformRecord::FrameLength;
        ctx->router->onWaveformFrame();
    }
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith("Error #: ")) << shown()[0].text.toStdString();
    EXPECT_TRUE(shown()[0].text.contains(c.name)) << shown()[0].text.toStdString();
    EXPECT_EQ(form().StatusBar1.panel(1), "") << "no path of a refused file is shown";
    QStringList written;
    for (const QString& folder : {dir.path(), folderPath("prog"), folderPath("prog/sub")})
        for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden)) written << folder + "/" + f;
    EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveBadName,
    ::testing::Values(BadNameCase{SaveKind::Text, "../escape"}, BadNameCase{SaveKind::Text, "a\\b"},
                      BadNameCase{SaveKind::Workbook, "../escape"}, BadNameCase{SaveKind::Workbook, "sub/x"},
                      BadNameCase{SaveKind::Workbook, "a\\b"}, BadNameCase{SaveKind::Waveform, "../escape"},
                      BadNameCase{SaveKind::Waveform, "sub/x"}, BadNameCase{SaveKind::Waveform, "a\\b"},
                      BadNameCase{SaveKind::Trend, "../escape"}, BadNameCase{SaveKind::Trend, "a\\b"}));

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
