// The Load buttons: filters, base names, and the four kinds of file.
#include <QFileInfo>

#include "files/files_fixture.h"
#include "logger/trend_plot.h"
#include "platform/codepage.h"
#include "link/frame_router.h"
#include "protocol/waveform_record.h"
#include "scope/scope_measurements.h"
#include "scope/waveform.h"
#include "formats/wfm_file.h"

namespace rovozo::test {
namespace {

class LoadTest : public FilesFixture {
protected:
    wfm::Record record() {
        wfm::Record r{};
        r[0] = 2;
        r[1] = 'd';
        r[2] = 'r';
        r[3] = 's';
        for (int i = 4; i < 279; ++i) r[i] = static_cast<std::uint8_t>((i * 7) % 240);
        const char* meter = " 12.34 mV ";
        for (int i = 0; i < 10; ++i) r[279 + i] = static_cast<std::uint8_t>(meter[i]);
        return r;
    }
    QString trendFile(const std::vector<QString>& entries) {
        QString text = "+5\r\n+20mV\r\n1Min\r\n";
        for (int i = 0; i < 120; ++i) text += (i < static_cast<int>(entries.size()) ? entries[i] : QString()) + "\r\n";
        return text;
    }
    void expectError(int number) {
        ASSERT_FALSE(shown().empty());
        EXPECT_TRUE(lastMessage().startsWith(QString("Error #: %1\r\nDescription : ").arg(number)))
            << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().endsWith("\r\n\r\n"));
        EXPECT_EQ(shown().back().buttons, MsgButtons::Ok);
        EXPECT_EQ(shown().back().title, form().frmMain.caption());
    }
};

TEST_F(LoadTest, FilterFollowsWhatIsOnScreen) {
    struct Case {
        bool scope, trend;
        int format;
        const char* filter;
    };
    const Case cases[] = {
        {true, true, 0, "Scope Data File(*.wfm)|*.wfm"},
        {false, true, 1, "Trend Data File(*.trd)|*.trd"},
        {false, false, 0, "Logger Data Text File(*.txt)|*.txt"},
        {false, false, 1, "Logger Data Excel File(*.xls)|*.xls"},
    };
    for (const auto& c : cases) {
        form().panScon.setVisible(c.scope);
        form().panTrd.setVisible(c.trend);
        selectFormat(c.format);
        fakes.dialogs.files.push_back(std::nullopt);
        form().cmdLoad[c.scope ? 0 : 1].click();
        EXPECT_EQ(fakes.dialogs.filters.back(), c.filter);
    }
}

TEST_F(LoadTest, CancelChangesNothing) {
    showLoggerTab();
    fillLog({{"00001", "09:27:05", "1", "DCV"}});
    form().txtFn[1].setText("typed");
    fakes.dialogs.files.push_back(std::nullopt);
    int beeps = fakes.beeper.count;
    form().cmdLoad[1].click();
    EXPECT_EQ(form().txtFn[1].text(), "typed");
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "00001");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(fakes.beeper.count, beeps);
}

TEST(LoadBaseName, LastSeparatorThenFirstDot) {
    struct Case {
        const char* chosen;
        const char* base;
    };
    const Case cases[] = {
        {"D:\\data\\Wfm_071221_092705.wfm", "Wfm_071221_092705"},
        {"/home/u/a.b.wfm", "a"},
        {"/home/u.v2/plain", "plain"},
        {"C:\\x/y\\z.txt", "z"},
        {"mixed/dir\\name.tar.xls", "name"},
        {"nodir.txt", "nodir"},
        {"/trailing/", ""},
        {".hidden.wfm", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileCommands::baseName(c.chosen), c.base) << c.chosen;
}

TEST_F(LoadTest, WaveformFromAnotherFolderIsReadFromTheProgramFolder) {
    wfm::Record r = record();
    writeFile(folderPath("a.wfm"), wfm::format(r.data()));
    chooseFile("/elsewhere/a.b.wfm");
    form().chkMld.setValue(1);
    ctx->ch.RxBuf.fill(0xAA);  // the last answer that came
    form().cmdLoad[0].click();
    EXPECT_TRUE(std::all_of(ctx->ch.RxBuf.begin(), ctx->ch.RxBuf.end(), [](std::uint8_t b) { return b == 0xAA; }))
        << "a loaded record is shown, not passed off as an answer";
    EXPECT_TRUE(shown().empty()) << lastMessage().toStdString();
    EXPECT_EQ(form().txtFn[0].text(), "a");
    ASSERT_TRUE(ctx->measurements->lastRecord()) << "the record is drawn";
    EXPECT_TRUE(std::equal(r.begin(), r.end(), ctx->measurements->lastRecord()->begin()));
    EXPECT_EQ(form().lblDmm.caption(), " 12.34 mV ") << "the meter text of the record is shown";
    EXPECT_EQ(form().chkMld.value(), 0);
    EXPECT_FALSE(ctx->ch.RxUpdate);
}

TEST_F(LoadTest, WaveformLoadStopsPollingFirst) {
    writeFile(folderPath("w.wfm"), wfm::format(record().data()));
    form().cmdStart.setCaption("Stop");
    form().tmrInt.setEnabled(true);
    chooseFile("w.wfm");
    form().cmdLoad[0].click();
    EXPECT_EQ(form().cmdStart.caption(), "Start");
    EXPECT_FALSE(form().tmrInt.enabled());
}

TEST_F(LoadTest, BadOrMissingWaveformReportsAndKeepsTheScreen) {
    struct Case {
        const char* name;
        QByteArray text;
        int number;
    };
    QByteArray good = wfm::format(record().data());
    QByteArray tooBig = good;
    tooBig.replace(" 2 \r\n", " 256 \r\n");
    QByteArray letters = good;
    letters.replace(" 100 \r\n", " 1o0 \r\n");
    const std::vector<Case> cases = {
        {"short", good.left(good.size() / 2), 13}, {"big", tooBig, 13}, {"letters", letters, 13}, {"empty", "", 13},
        {"binary", QByteArray(5000, '\xff'), 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = form().picScope.revision();
        writeFile(folderPath(QString(c.name) + ".wfm"), c.text);
        chooseFile(QString(c.name) + ".wfm");
        form().cmdLoad[0].click();
        expectError(c.number);
        EXPECT_EQ(form().picScope.revision(), drawn);
        EXPECT_FALSE(ctx->measurements->lastRecord()) << "nothing was drawn";
        EXPECT_FALSE(ctx->ch.RxUpdate);
    }
    chooseFile("D:\\data\\absent.wfm");
    form().cmdLoad[0].click();
    expectError(53);
    EXPECT_TRUE(lastMessage().contains(folderPath("absent.wfm")));
}

TEST_F(LoadTest, TrendFileRedrawsTheFullPlot) {
    showLoggerTab(true);
    std::vector<QString> entries;
    for (int i = 0; i < 120; ++i) entries.push_back(QString("&H%1").arg(60 + i % 50, 2, 16, QChar('0')).toUpper());
    entries[7] = "";
    writeFile(folderPath("Trd_1.trd"), trendFile(entries).toLatin1());
    form().picTrd.line(0, 0, 1, 1, colors::White);
    chooseFile("C:\\x\\Trd_1.trd");
    form().cmdLoad[1].click();
    EXPECT_TRUE(shown().empty()) << lastMessage().toStdString();
    EXPECT_EQ(form().txtFn[1].text(), "Trd_1");
    EXPECT_EQ(form().vdtrd[7].caption(), "+5");
    EXPECT_EQ(form().vdtrd[1].caption(), "+20mV");
    EXPECT_EQ(form().vdtrd[2].caption(), "+20mV");
    EXPECT_EQ(form().vdtrd[3].caption(), "1Min");
    EXPECT_EQ(ctx->log.TrendBuf[0], entries[0]);
    EXPECT_EQ(form().barTrd.value(), TrendPlot::LastPoint);
    const auto& lines = form().picTrd.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front(), (PictureSurface::Line{0, 0, 1, 1, colors::White, PictureSurface::Style::Solid}))
        << "the plot is erased before drawing";
    const PictureSurface::Line first{
        750, 30 * 60 - 1260, 780, 30 * 61 - 1260, colors::Red, PictureSurface::Style::Solid};
    EXPECT_EQ(lines.front(), first);
}

TEST_F(LoadTest, BadTrendFileReportsTheError) {
    showLoggerTab(true);
    writeFile(folderPath("bad.trd"), "+5\r\n+20mV\r\n1Min\r\n&HZZ\r\n");
    chooseFile("bad.trd");
    form().cmdLoad[1].click();
    expectError(13);
    chooseFile("missing.trd");
    form().cmdLoad[1].click();
    expectError(53);
}

TEST_F(LoadTest, TextLogRestoresRowsAndKeepsAnEmptyRowBelow) {
    showLoggerTab();
    selectFormat(0);
    form().grdLog.setRows(3);
    QByteArray text = "  R/No\tTime\tReading\t    Remarks\r\n"
                      "00001\t09:27:05\t 1.234\x95 \tDCV\r\n"
                      "00002\t09:27:06\t 1.235\x95 \tDCV\textra\tfields\r\n"
                      "00003\t--EOD---\t 0.000k \tOHM or BZ\r\n";
    writeFile(folderPath("Log_1.txt"), text);
    form().grdLog.setTextMatrix(2, 3, "old");
    chooseFile("Log_1.txt");
    int beeps = fakes.beeper.count;
    form().cmdLoad[1].click();
    EXPECT_TRUE(shown().empty()) << lastMessage().toStdString();
    EXPECT_EQ(form().grdLog.rows(), 5);
    EXPECT_EQ(gridRows(0, 5),
              (std::vector<LogRowText>{{"  R/No", "Time", "Reading", "    Remarks"},
                                       {"00001", "09:27:05", " 1.234" + QString(codepage::toChar(0x95)) + " ", "DCV"},
                                       {"00002", "09:27:06", " 1.235" + QString(codepage::toChar(0x95)) + " ", "DCV"},
                                       {"00003", "--EOD---", " 0.000k ", "OHM or BZ"},
                                       {"", "", "", ""}}));
    EXPECT_EQ(fakes.beeper.count, beeps + 1);
}

TEST_F(LoadTest, TextLineEndingsAreCrLfCrOrLf) {
    showLoggerTab();
    selectFormat(0);
    writeFile(folderPath("ends.txt"), "a\tb\tc\td\ne\tf\tg\th\rI\tJ\tK\tL");
    chooseFile("ends.txt");
    form().cmdLoad[1].click();
    EXPECT_TRUE(shown().empty()) << lastMessage().toStdString();
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "e");
    EXPECT_EQ(form().grdLog.textMatrix(2, 3), "L");
    EXPECT_EQ(form().grdLog.textMatrix(3, 0), "") << "the old headings are cleared";
}

// A damaged log chosen by mistake costs nothing: the grid keeps an unsaved recall of
// 17 000 rows, its row count included, and the load does not beep.
TEST_F(LoadTest, DamagedLogLeavesTheRecallOnScreen) {
    QByteArray longLog;
    for (int i = 0; i < FileCommands::MaxLoadedRows + 1; ++i) longLog += QByteArray::number(i) + "\tt\tr\tm\r\n";
    const QByteArray good = "  R/No\tTime\tReading\t    Remarks\r\n00001\t09:27:05\t1\tDCV\r\n";
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        int format;
        const char* says;
    };
    const Case cases[] = {
        {"no tab", "bad.txt", good + "just words\r\n00003\t09:27:07\t3\tDCV\r\n", 0, "Error #: 62"},
        {"three fields", "bad.txt", good + "1\t2\t3\r\n", 0, "Error #: 62"},
        {"empty line", "bad.txt", good + "\r\n00003\t09:27:07\t3\tDCV\r\n", 0, "Error #: 62"},
        {"last line cut", "bad.txt", good + "00002\t09:2", 0, "Error #: 62"},
        {"overlong line", "bad.txt", good + QByteArray(FileCommands::MaxTextLine + 5, 'x'), 0, "Error #: 13"},
        {"longer than the grid", "bad.txt", longLog, 0, "65535"},
        {"not a workbook", "bad.xls", good, 1, "workbook"},
    };
    std::vector<LogRowText> recall;
    for (int i = 1; i <= 17000; ++i)
        recall.push_back({QString("%1").arg(i, 5, 10, QChar('0')), "09:00:00", QString(" %1mV").arg(i), "DCV"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.dialogs.shown.clear();
        showLoggerTab();
        selectFormat(c.format);
        fillLog(recall);
        const int rows = form().grdLog.rows();
        writeFile(folderPath(c.file), c.bytes);
        chooseFile(c.file);
        const int beeps = fakes.beeper.count;
        form().cmdLoad[1].click();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_TRUE(lastMessage().contains(c.says)) << lastMessage().toStdString();
        EXPECT_EQ(form().grdLog.rows(), rows);
        EXPECT_EQ(form().grdLog.textMatrix(0, 0), "  R/No");
        EXPECT_EQ(gridRows(1, 1)[0], recall.front());
        EXPECT_EQ(gridRows(17000, 1)[0], recall.back());
        EXPECT_EQ(fakes.beeper.count, beeps);
    }
}

TEST_F(LoadTest, MissingFileIsReportedAndTheScreenKeepsWhatItShows) {
    showLoggerTab();
    fillLog({{"00001", "09:27:05", "1", "DCV"}});
    selectFormat(0);
    chooseFile("/x/none.txt");
    form().cmdLoad[1].click();
    expectError(53);
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "00001");

    selectFormat(1);
    chooseFile("/x/none.xls");
    form().cmdLoad[1].click();
    EXPECT_EQ(shown().back().title, QString::fromUtf8("파일 찾기"));
    EXPECT_EQ(form().grdLog.textMatrix(1, 0), "00001");

    showLoggerTab(true);
    form().picTrd.line(750, 1200, 780, 1230, colors::Red);
    chooseFile("none.trd");
    form().cmdLoad[1].click();
    expectError(53);
    EXPECT_EQ(form().picTrd.lines().size(), 1u);
}

TEST_F(LoadTest, TextSaveThenLoadGivesTheSameGrid) {
    showLoggerTab();
    setMode(0);
    selectFormat(0);
    std::vector<LogRowText> rows;
    for (int i = 1; i <= 30; ++i)
        rows.push_back({QString("%1").arg(i, 5, 10, QChar('0')), QTime(9, 0, 0).addSecs(i).toString("HH:mm:ss"),
                        QString(" %1").arg(i * 0.5, 6, 'f', 3) + codepage::toChar(0x96) + " ", "ACV"});
    fillLog(rows);
    form().txtFn[1].setText("round");
    form().cmdSave[1].click();
    Grid& g = form().grdLog;
    g.clear();
    chooseFile("round.txt");
    form().cmdLoad[1].click();
    EXPECT_EQ(gridRows(1, 30), rows);
    EXPECT_EQ(g.textMatrix(0, 3), "    Remarks");
}

}  // namespace
}  // namespace rovozo::test

namespace rovozo::test {
namespace {

TEST_F(LoadTest, WaveformSavedFromAFrameLoadsBackTheSameRecord) {
    wfm::Record r = record();
    std::copy(r.begin(), r.end(), ctx->ch.RxBuf.begin());
    ctx->ch.RxCnt = protocol::WaveformRecord::FrameLength;
    form().txtFn[0].setText("");
    form().cmdSave[0].click();
    ctx->ch.RxUpdate = true;
    ctx->router->onWaveformFrame();  // the next frame is written under the generated name
    ctx->ch.RxUpdate = false;
    QString name = form().txtFn[0].text();
    ASSERT_TRUE(QFileInfo::exists(folderPath(name + ".wfm")));
    // A later frame replaced the record on the screen.
    ctx->ch.RxBuf.fill(0);
    ctx->ch.RxUpdate = true;
    ctx->waveform->dspWfm(protocol::WaveformRecord(ctx->ch.RxBuf.data()));
    ctx->ch.RxUpdate = false;
    chooseFile("/somewhere/" + name + ".wfm");
    form().cmdLoad[0].click();
    EXPECT_TRUE(shown().empty()) << lastMessage().toStdString();
    ASSERT_TRUE(ctx->measurements->lastRecord());
    EXPECT_TRUE(std::equal(r.begin(), r.end(), ctx->measurements->lastRecord()->begin()));
}

TEST_F(LoadTest, TrendSavedWhenCompleteLoadsBackTheSameBufferAndLabels) {
    showLoggerTab(true);
    setMode(4);
    for (int i = 0; i < 120; ++i)
        ctx->log.TrendBuf[i] = i == 50 ? QString() : QString("&H%1").arg(40 + i, 2, 16, QChar('0')).toUpper();
    form().vdtrd[7].setCaption("-3");
    form().vdtrd[1].setCaption("+50mV");
    form().vdtrd[3].setCaption("2Min");
    form().barTrd.setValue(119);
    form().txtFn[1].setText("");
    form().cmdSave[1].click();
    auto saved = ctx->log.TrendBuf;
    QString name = form().txtFn[1].text();
    ASSERT_TRUE(QFileInfo::exists(folderPath(name + ".trd")));

    ctx->log.TrendBuf.fill("&H00");
    form().vdtrd[7].setCaption("x");
    form().vdtrd[1].setCaption("x");
    form().vdtrd[2].setCaption("x");
    form().vdtrd[3].setCaption("x");
    chooseFile(name + ".trd");
    form().cmdLoad[1].click();
    EXPECT_TRUE(shown().empty()) << lastMessage().toStdString();
    EXPECT_EQ(ctx->log.TrendBuf, saved);
    EXPECT_EQ(form().vdtrd[7].caption(), "-3");
    EXPECT_EQ(form().vdtrd[2].caption(), "+50mV");
    EXPECT_EQ(form().vdtrd[3].caption(), "2Min");
    EXPECT_EQ(form().barTrd.value(), 119);
}

}  // namespace
}  // namespace rovozo::test
