// Truncated, oversized, binary and hostile files through the four Load paths: each
// ends with its message (or loads, where the file is sound), keeps what the window
// showed where the load refuses the file, and the next good file loads as usual.
#include <QDir>

#include "badfiles/bad_file_rig.h"
#include "platform/codepage.h"

namespace rovozo::test {
namespace {

enum class Outcome {
    Loaded,    // no message
    Error,     // "Error #: <number>..." from the Load button
    Workbook,  // the workbook import's own failure message
    Missing,   // the workbook import's "file not found" message
};

using Keep = std::shared_ptr<void>;  // keeps a pipe's far end alive during the load
using Maker = std::function<Keep(const QString& path)>;
using Check = std::function<void(BadFileRig&)>;

struct BadFile {
    const char* name;
    Loader loader;
    Maker make;
    Outcome outcome;
    int number = 0;  // for Outcome::Error
    Check check = nullptr;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

Maker bytes(QByteArray b) {
    return [b](const QString& path) -> Keep {
        BadFileRig::writeBytes(path, b);
        return nullptr;
    };
}
// A file of `size` bytes that takes no disk space (its content reads as NUL bytes).
Maker sparse(qint64 size) {
    return [size](const QString& path) -> Keep {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return nullptr;
    };
}
Maker folder() {
    return [](const QString& path) -> Keep {
        EXPECT_TRUE(QDir().mkpath(path));
        return nullptr;
    };
}
Maker pipe(QByteArray junk) {
    return [junk](const QString& path) -> Keep {
        auto p = std::make_shared<PipeFile>(path, junk);
        EXPECT_TRUE(p->ok());
        return p;
    };
}
Maker linkTo(const char* target) {
    return [target](const QString& path) -> Keep {
        EXPECT_TRUE(QFile::link(QString::fromLatin1(target), path));
        return nullptr;
    };
}

// Deterministic bytes of every value, NUL first.
QByteArray binary(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = static_cast<char>((i * 37) & 0xFF);
    return b;
}

QByteArray wfmValues(int count, const QByteArray& eol = " \r\n") {
    const wfm::Record r = good::record();
    QByteArray t;
    for (int i = 0; i < count; ++i) t += " " + QByteArray::number(r[i % wfm::RecordSize]) + eol;
    return t;
}
QByteArray wfmWith(int at, const QByteArray& value) {
    QList<QByteArray> lines = good::wfmText().split('\n');
    lines[at] = " " + value + " \r";
    return lines.join('\n');
}
QByteArray trdLines(int entries, const QByteArray& extra = {}) {
    QByteArray t = "+5\r\n+20mV\r\n1Min\r\n";
    for (int i = 0; i < entries; ++i) t += good::trendEntry(i).toLatin1() + "\r\n";
    return t + extra;
}
QByteArray trdWithEntry(int i, const QByteArray& entry) {
    QList<QByteArray> lines = good::trdText().split('\n');
    lines[3 + i] = entry + "\r";
    return lines.join('\n');
}
QByteArray manyLines(int n, const QByteArray& line) {
    QByteArray t;
    t.reserve(static_cast<qsizetype>(n) * (line.size() + 2));
    for (int i = 0; i < n; ++i) t += line + "\r\n";
    return t;
}
QByteArray txtNumbered(int n) {
    QByteArray t;
    t.reserve(static_cast<qsizetype>(n) * 16);
    for (int i = 0; i < n; ++i) t += QByteArray::number(i) + "\tt\tr\tm\r\n";
    return t;
}
QByteArray workbookOfRows(int n) {
    xls::Workbook wb;
    for (int r = 0; r < n; ++r) wb.setNumber(r, 0, r);
    return wb.toBytes();
}
QByteArray utf16(const QByteArray& latin1) {
    QByteArray t("\xFF\xFE", 2);
    for (char c : latin1) t += QByteArray(1, c) + QByteArray(1, '\0');
    return t;
}

// Rows of the grid as "a|b|c|d".
QString gridRow(BadFileRig& rig, int r) {
    const Grid& g = rig.form().grdLog;
    QStringList cells;
    for (int c = 0; c < 4; ++c) cells << (r < g.rows() && c < g.cols() ? g.textMatrix(r, c) : QStringLiteral("-"));
    return cells.join(QLatin1Char('|'));
}
Check gridRows(std::vector<QString> rows) {
    return [rows](BadFileRig& rig) {
        for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(gridRow(rig, static_cast<int>(r)), rows[r]) << "row " << r;
    };
}
Check gridHas(int rows, int row, QString col0) {
    return [=](BadFileRig& rig) {
        EXPECT_EQ(rig.form().grdLog.rows(), rows);
        EXPECT_EQ(rig.form().grdLog.textMatrix(row, 0), col0);
    };
}
const QString Headings = QStringLiteral("  R/No|Time|Reading|    Remarks");
const QString Row1 = QStringLiteral("00001|09:27:01| 0.500V |DCV");
const QString Row2 = QStringLiteral("00002|09:27:02| 1.000V |DCV");
const QString Row3 = QStringLiteral("00003|09:27:03| 1.500V |DCV");
const QString OldRow = QStringLiteral("old|09:00:00|1|DCV");

Check recordIs(int seed) {
    return [seed](BadFileRig& rig) {
        const wfm::Record r = good::record(seed);
        const auto& shown = rig.ctx->measurements->lastRecord();
        ASSERT_TRUE(shown) << "the record is drawn";
        EXPECT_TRUE(std::equal(r.begin(), r.end(), shown->begin()));
    };
}
Check trendIs(int seed) {
    return [seed](BadFileRig& rig) {
        for (int i = 0; i < TrendPlot::Points; ++i) ASSERT_EQ(rig.ctx->log.TrendBuf[i], good::trendEntry(i, seed)) << i;
        EXPECT_EQ(rig.form().barTrd.value(), TrendPlot::LastPoint);
        EXPECT_EQ(rig.form().vdtrd[3].caption(), "1Min");
    };
}

const std::vector<BadFile>& cases() {
    static const std::vector<BadFile> all = {
        // ---- ".wfm" ----
        {"WfmGood", Loader::Wfm, bytes(good::wfmText(5)), Outcome::Loaded, 0, recordIs(5)},
        {"WfmCrOnly", Loader::Wfm, bytes(good::wfmText(5).replace("\r\n", "\r")), Outcome::Loaded, 0, recordIs(5)},
        {"WfmLfOnlyNoTrailingEnd", Loader::Wfm, bytes(good::wfmText(5).replace("\r\n", "\n").chopped(1)),
         Outcome::Loaded, 0, recordIs(5)},
        {"Wfm288Values", Loader::Wfm, bytes(wfmValues(288)), Outcome::Error, 13},
        {"Wfm290Values", Loader::Wfm, bytes(wfmValues(290)), Outcome::Error, 13},
        {"WfmValue256", Loader::Wfm, bytes(wfmWith(100, "256")), Outcome::Error, 13},
        {"WfmValueHuge", Loader::Wfm, bytes(wfmWith(100, "99999999999999999999999999")), Outcome::Error, 13},
        {"WfmNegative", Loader::Wfm, bytes(wfmWith(5, "-1")), Outcome::Error, 13},
        {"WfmNulInValue", Loader::Wfm,
         bytes(wfmWith(7, QByteArray("4\0"
                                     "5",
                                     3))),
         Outcome::Error, 13},
        {"WfmTruncatedMidValue", Loader::Wfm, bytes(good::wfmText().left(1000)), Outcome::Error, 13},
        {"WfmEmpty", Loader::Wfm, bytes({}), Outcome::Error, 13},
        {"WfmBinary", Loader::Wfm, bytes(binary(4096)), Outcome::Error, 13},
        {"WfmLineOf1MB", Loader::Wfm, bytes(QByteArray(1 << 20, '7') + "\r\n"), Outcome::Error, 13},
        {"WfmGoodButPaddedPast64K", Loader::Wfm, bytes(good::wfmText() + QByteArray(70000, ' ')), Outcome::Error, 13},
        {"Wfm100000Lines", Loader::Wfm, bytes(manyLines(100000, " 1 ")), Outcome::Error, 13},
        {"WfmIsATrendFile", Loader::Wfm, bytes(good::trdText()), Outcome::Error, 13},
        {"WfmIsAWorkbook", Loader::Wfm, bytes(good::workbook()), Outcome::Error, 13},
        {"WfmIsAFolder", Loader::Wfm, folder(), Outcome::Error, 75},
        {"WfmIsAPipe", Loader::Wfm, pipe("junk"), Outcome::Error, 75},
        {"WfmIsLinkToDevZero", Loader::Wfm, linkTo("/dev/zero"), Outcome::Error, 75},
        {"WfmIsDanglingLink", Loader::Wfm, linkTo("/nonexistent/x.wfm"), Outcome::Error, 53},

        // ---- ".trd" ----
        {"TrdGood", Loader::Trd, bytes(good::trdText("\r\n", 3)), Outcome::Loaded, 0, trendIs(3)},
        {"TrdCrOnly", Loader::Trd, bytes(good::trdText("\r", 3)), Outcome::Loaded, 0, trendIs(3)},
        {"TrdLfOnly", Loader::Trd, bytes(good::trdText("\n", 3)), Outcome::Loaded, 0, trendIs(3)},
        {"TrdTrailingEmptyLines", Loader::Trd, bytes(good::trdText("\r\n", 3) + "\r\n\r\n"), Outcome::Loaded, 0,
         trendIs(3)},
        {"Trd122Lines", Loader::Trd, bytes(trdLines(119)), Outcome::Error, 13},
        {"TrdCutInTheMiddle", Loader::Trd, bytes(good::trdText().left(good::trdText().size() / 2)), Outcome::Error, 13},
        {"Trd124Lines", Loader::Trd, bytes(trdLines(120, "&H40\r\n")), Outcome::Error, 13},
        {"TrdEntryZZ", Loader::Trd, bytes(trdWithEntry(10, "&HZZ")), Outcome::Error, 13},
        {"TrdEntryThreeDigits", Loader::Trd, bytes(trdWithEntry(0, "&H100")), Outcome::Error, 13},
        {"TrdEntryDecimal", Loader::Trd, bytes(trdWithEntry(119, "85")), Outcome::Error, 13},
        {"TrdNul", Loader::Trd, bytes(trdWithEntry(4, QByteArray("&H4\0", 4))), Outcome::Error, 13},
        {"TrdEmpty", Loader::Trd, bytes({}), Outcome::Error, 13},
        {"TrdBinary", Loader::Trd, bytes(binary(4096)), Outcome::Error, 13},
        {"TrdLineOf1MB", Loader::Trd, bytes(QByteArray(1 << 20, 'x') + "\r\n" + trdLines(120)), Outcome::Error, 13},
        {"Trd100000Lines", Loader::Trd, bytes(trdLines(120) + manyLines(100000, "")), Outcome::Error, 13},
        {"TrdIsAWaveform", Loader::Trd, bytes(good::wfmText()), Outcome::Error, 13},
        {"TrdIsATextLog", Loader::Trd, bytes(good::txtText()), Outcome::Error, 13},
        {"TrdIsAFolder", Loader::Trd, folder(), Outcome::Error, 75},
        {"TrdIsAPipe", Loader::Trd, pipe("junk"), Outcome::Error, 75},

        // ---- ".txt" ----
        {"TxtGood", Loader::Txt, bytes(good::txtText()), Outcome::Loaded, 0,
         gridRows({Headings, Row1, Row2, Row3, "|||"})},
        {"TxtCrOnly", Loader::Txt, bytes(good::txtText(3, "\r")), Outcome::Loaded, 0,
         gridRows({Headings, Row1, Row2, Row3})},
        {"TxtEmpty", Loader::Txt, bytes({}), Outcome::Loaded, 0, gridRows({"|||", "|||"})},
        // The file is read in blocks of 16 KiB; a CR LF split between two blocks is one line end.
        {"TxtCrLfAcrossTheReadBuffer", Loader::Txt,
         bytes(good::txtHeadings() + "\r\n" + "00001\t09:27:01\t 0.500V \t" +
               QByteArray(16384 - good::txtHeadings().size() - 2 - 24 - 1, 'r') + "\r\n" + good::txtRow(2) + "\r\n"),
         Outcome::Loaded, 0,
         [](BadFileRig& rig) {
             EXPECT_EQ(rig.form().grdLog.textMatrix(1, 3).size(), 16384 - good::txtHeadings().size() - 2 - 24 - 1);
             EXPECT_EQ(gridRow(rig, 2), Row2);
             EXPECT_EQ(gridRow(rig, 3), "|||");
         }},
        {"TxtCutInALine", Loader::Txt, bytes(good::txtText(3).left(good::txtText(2).size() + 12)), Outcome::Error, 62},
        {"Txt100001Lines", Loader::Txt, bytes(txtNumbered(100001)), Outcome::Error, 9},
        // One line more than the grid holds: nothing of it is loaded.
        {"TxtOneLineTooMany", Loader::Txt, bytes(txtNumbered(FileCommands::MaxLoadedRows + 1)), Outcome::Error, 9},
        {"TxtAsManyLinesAsTheGridHolds", Loader::Txt, bytes(txtNumbered(FileCommands::MaxLoadedRows)), Outcome::Loaded,
         0,
         gridHas(FileCommands::MaxLoadedRows + 1, FileCommands::MaxLoadedRows - 1,
                 QString::number(FileCommands::MaxLoadedRows - 1))},
        {"TxtLineOf1MB", Loader::Txt,
         bytes(good::txtText(2) + "1\t2\t3\t" + QByteArray(1 << 20, 'r') + "\r\n" + good::txtRow(3)), Outcome::Error,
         13},
        {"TxtNul", Loader::Txt, bytes(good::txtText(1) + QByteArray("00002\t09:27:02\t1\0\tDCV\r\n", 23)),
         Outcome::Error, 13},
        {"TxtUtf16", Loader::Txt, bytes(utf16(good::txtText(2))), Outcome::Error, 13},
        {"TxtBinary", Loader::Txt, bytes(binary(4096)), Outcome::Error, 13},
        {"TxtThreeFields", Loader::Txt, bytes(good::txtText(1) + "00002\t09:27:02\t1\r\n"), Outcome::Error, 62},
        {"TxtIsAWaveform", Loader::Txt, bytes(good::wfmText()), Outcome::Error, 62},
        {"TxtIsAWorkbook", Loader::Txt, bytes(good::workbook()), Outcome::Error, 13},
        {"TxtOver64MiB", Loader::Txt, sparse(FileCommands::MaxTextFileBytes + 1), Outcome::Error, 13},
        {"TxtIsAFolder", Loader::Txt, folder(), Outcome::Error, 75},
        {"TxtIsAPipe", Loader::Txt, pipe("junk"), Outcome::Error, 75},

        // ---- ".xls" ----
        {"XlsGood", Loader::Xls, bytes(good::workbook()), Outcome::Loaded, 0,
         gridRows({Headings, Row1, Row2, Row3, "|||"})},
        {"XlsZeroLength", Loader::Xls, bytes({}), Outcome::Workbook},
        {"XlsIsATextFile", Loader::Xls, bytes(good::txtText()), Outcome::Workbook},
        {"XlsIsAWaveform", Loader::Xls, bytes(good::wfmText()), Outcome::Workbook},
        {"XlsBinary", Loader::Xls, bytes(binary(8192)), Outcome::Workbook},
        {"XlsHalfAWorkbook", Loader::Xls, bytes(good::workbook().left(good::workbook().size() / 2)), Outcome::Workbook},
        {"XlsIsAFolder", Loader::Xls, folder(), Outcome::Missing},
        {"XlsIsAPipe", Loader::Xls, pipe("junk"), Outcome::Missing},
        {"XlsMoreRowsThanTheGrid", Loader::Xls, bytes(workbookOfRows(FileCommands::MaxLoadedRows + 1)),
         Outcome::Workbook},
        {"XlsAsManyRowsAsTheGridHolds", Loader::Xls, bytes(workbookOfRows(FileCommands::MaxLoadedRows)),
         Outcome::Loaded, 0,
         gridHas(FileCommands::MaxLoadedRows + 1, FileCommands::MaxLoadedRows - 1,
                 QString::number(FileCommands::MaxLoadedRows - 1).rightJustified(5, '0'))},
    };
    return all;
}

class LoadBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(LoadBadFile, EndsWithItsMessageAndTheNextGoodFileLoads) {
    const BadFile& c = GetParam();
    BadFileRig rig;
    MainForm& f = rig.form();
    // What the window showed before the load.
    const auto scopeDrawn = f.picScope.revision();
    for (auto& e : rig.ctx->log.TrendBuf) e = QStringLiteral("&H10");
    f.vdtrd[3].setCaption("kept");
    f.grdLog.setTextMatrix(0, 0, "old");
    f.grdLog.setTextMatrix(0, 1, "09:00:00");
    f.grdLog.setTextMatrix(0, 2, "1");
    f.grdLog.setTextMatrix(0, 3, "DCV");
    const int gridRowsBefore = f.grdLog.rows();
    f.barTrd.setValue(TrendPlot::LastPoint);
    f.picTrd.line(750, 1200, 780, 1230, colors::Red);
    const auto plotLines = f.picTrd.lines().size();

    Keep keep = c.make(rig.pathOf(c.loader, "bad"));
    rig.load(c.loader, "bad");
    keep.reset();

    const int box = c.loader == Loader::Wfm ? 0 : 1;
    EXPECT_EQ(f.txtFn[box].text(), "bad");
    EXPECT_FALSE(rig.ctx->ch.RxUpdate);
    EXPECT_FALSE(f.frmMain.busyPointer());
    switch (c.outcome) {
    case Outcome::Loaded: EXPECT_TRUE(rig.shown().empty()) << rig.messages(); break;
    case Outcome::Error: {
        ASSERT_EQ(rig.shown().size(), 1u) << rig.messages();
        const ShownMessage& m = rig.shown()[0];
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Error #: %1\r\nDescription : ").arg(c.number))) << rig.messages();
        EXPECT_TRUE(m.text.endsWith("\r\n\r\n"));
        EXPECT_GT(m.text.size(), 30) << "the description says what is wrong";
        EXPECT_LT(m.text.size(), 2000) << "the message does not quote the file";
        EXPECT_EQ(m.title, f.frmMain.caption());
        EXPECT_EQ(m.buttons, MsgButtons::Ok);
        break;
    }
    case Outcome::Workbook:
        ASSERT_EQ(rig.shown().size(), 1u) << rig.messages();
        EXPECT_EQ(rig.shown()[0].title, "Error!!");
        EXPECT_EQ(rig.shown()[0].icon, MsgIcon::Critical);
        EXPECT_FALSE(rig.shown()[0].text.isEmpty());
        break;
    case Outcome::Missing:
        ASSERT_EQ(rig.shown().size(), 1u) << rig.messages();
        EXPECT_EQ(rig.shown()[0].title, QString::fromUtf8("파일 찾기"));
        break;
    }
    if (c.outcome != Outcome::Loaded) {
        // A refused file leaves the record, the plot or the grid as they were.
        switch (c.loader) {
        case Loader::Wfm:
            EXPECT_EQ(f.picScope.revision(), scopeDrawn);
            EXPECT_FALSE(rig.ctx->measurements->lastRecord());
            break;
        case Loader::Trd:
            EXPECT_EQ(rig.ctx->log.TrendBuf[7], "&H10");
            EXPECT_EQ(f.vdtrd[3].caption(), "kept");
            EXPECT_EQ(f.barTrd.value(), TrendPlot::LastPoint);
            EXPECT_EQ(f.picTrd.lines().size(), plotLines);
            break;
        case Loader::Txt:
        case Loader::Xls:
            EXPECT_EQ(gridRow(rig, 0).toStdString(), OldRow.toStdString());
            EXPECT_EQ(rig.form().grdLog.rows(), gridRowsBefore);
            break;
        }
    }
    if (c.check) c.check(rig);

    // The program goes on: the next good file of the same kind loads.
    const auto before = rig.shown().size();
    switch (c.loader) {
    case Loader::Wfm: BadFileRig::writeBytes(rig.pathOf(c.loader, "next"), good::wfmText(9)); break;
    case Loader::Trd: BadFileRig::writeBytes(rig.pathOf(c.loader, "next"), good::trdText("\r\n", 9)); break;
    case Loader::Txt: BadFileRig::writeBytes(rig.pathOf(c.loader, "next"), good::txtText(2)); break;
    case Loader::Xls: BadFileRig::writeBytes(rig.pathOf(c.loader, "next"), good::workbook(2)); break;
    }
    rig.load(c.loader, "next");
    EXPECT_EQ(rig.shown().size(), before) << rig.messages();
    switch (c.loader) {
    case Loader::Wfm: recordIs(9)(rig); break;
    case Loader::Trd: trendIs(9)(rig); break;
    case Loader::Txt:
    case Loader::Xls:
        gridRows({Headings, Row1, Row2})(rig);
        EXPECT_EQ(gridRow(rig, 3), "|||");
        // The grid takes edits in every row it now has.
        Grid& g = f.grdLog;
        g.setTextMatrix(g.rows() - 1, g.cols() - 1, "x");
        EXPECT_EQ(g.textMatrix(g.rows() - 1, g.cols() - 1), "x");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadBadFile, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::test
