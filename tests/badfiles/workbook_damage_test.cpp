// A real workbook written by the Save button, then damaged: cut short at several
// offsets, its sector chains and directory broken, its records given impossible
// lengths, counts and indexes. Every damaged file loaded through the Load button
// ends with the import's failure message (the grid unchanged), loads exactly what was
// saved, or says that the import stopped early; never a partial grid reported as
// success, never a crash or a hang of the program.
#include <QtEndian>

#include "badfiles/bad_file_rig.h"

namespace rovozo::test {
namespace {

constexpr int Rows = 1000;  // a stream of many sectors, its string table running on in CONTINUE records

// The compound-file layout of a workbook as far as the damage needs it.
struct Layout {
    QByteArray file;
    qsizetype sector(std::uint32_t n) const { return 512 + static_cast<qsizetype>(n) * 512; }
    std::uint32_t u32(qsizetype at) const { return qFromLittleEndian<std::uint32_t>(file.constData() + at); }
    std::uint16_t u16(qsizetype at) const { return qFromLittleEndian<std::uint16_t>(file.constData() + at); }
    void put32(qsizetype at, std::uint32_t v) { qToLittleEndian(v, file.data() + at); }
    void put16(qsizetype at, std::uint16_t v) { qToLittleEndian(v, file.data() + at); }

    qsizetype dirEntry(int i) const { return sector(u32(0x30)) + 128 * i; }
    qsizetype fatEntry(std::uint32_t i) const { return sector(u32(0x4C)) + 4 * static_cast<qsizetype>(i); }
    // The workbook stream starts in sector 0 and runs on contiguously (our writer's layout).
    qsizetype stream() const { return sector(u32(dirEntry(1) + 0x74)); }
    std::uint32_t streamSize() const { return u32(dirEntry(1) + 0x78); }
    // File offset of the first BIFF record of `type` at or after record `from`.
    qsizetype record(std::uint16_t type, int skip = 0) const {
        const qsizetype begin = stream(), end = stream() + streamSize();
        for (qsizetype at = begin; at + 4 <= end;) {
            const std::uint16_t t = u16(at), len = u16(at + 2);
            if (t == type && skip-- == 0) return at;
            if (t == 0 && len == 0) break;  // padding
            at += 4 + len;
        }
        ADD_FAILURE() << "no record " << type;
        return begin;
    }
};

Layout savedWorkbook(BadFileRig& rig) {
    MainForm& f = rig.form();
    Grid& g = f.grdLog;
    const char* h[] = {"  R/No", "Time", "Reading", "    Remarks"};
    g.setRows(Rows + 2);
    for (int c = 0; c < 4; ++c) g.setTextMatrix(0, c, h[c]);
    for (int n = 1; n <= Rows; ++n) {
        g.setTextMatrix(n, 0, QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        g.setTextMatrix(n, 1, QTime(9, 0).addSecs(n).toString(QStringLiteral("HH:mm:ss")));
        g.setTextMatrix(n, 2, QStringLiteral(" %1V ").arg(n * 0.25, 0, 'f', 3));
        g.setTextMatrix(n, 3, n % 2 ? QStringLiteral("DCV") : QStringLiteral("Reading number %1").arg(n));
    }
    rig.ctx->ch.RxUpdate = true;
    f.cmbDmod.setListIndex(0);
    f.optFmt[1].setValue(true);
    rig.ctx->ch.RxUpdate = false;
    f.txtFn[1].setText("saved");
    f.cmdSave[1].click();
    EXPECT_EQ(rig.shown().size(), 1u);
    EXPECT_TRUE(rig.shown().back().text.startsWith("Complete Excel file: ")) << rig.messages();
    rig.fakes.dialogs.shown.clear();
    return Layout{BadFileRig::readBytes(rig.path("saved.xls"))};
}

using Damage = std::function<void(Layout&)>;

struct Damaged {
    const char* name;
    Damage damage;
};

void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

Damage cutAt(std::function<qsizetype(const Layout&)> where) {
    return [where](Layout& l) { l.file.truncate(where(l)); };
}

const std::vector<Damaged>& damages() {
    constexpr std::uint32_t EndOfChain = 0xFFFFFFFE, Free = 0xFFFFFFFF, Far = 0x00FFFFFF;
    static const std::vector<Damaged> all = {
        // Cut short.
        {"ZeroLength", cutAt([](const Layout&) { return 0; })},
        {"CutInTheSignature", cutAt([](const Layout&) { return 5; })},
        {"CutInTheHeader", cutAt([](const Layout&) { return 300; })},
        {"HeaderOnly", cutAt([](const Layout&) { return 512; })},
        {"CutInTheFirstRecords", cutAt([](const Layout& l) { return l.stream() + 100; })},
        {"CutInTheMiddleOfTheStream", cutAt([](const Layout& l) { return l.stream() + l.streamSize() / 2; })},
        {"CutBeforeTheDirectory", cutAt([](const Layout& l) { return l.dirEntry(0); })},
        {"CutInTheDirectory", cutAt([](const Layout& l) { return l.dirEntry(1) + 60; })},
        {"CutInTheAllocationTable", cutAt([](const Layout& l) { return l.fatEntry(3); })},
        {"LastByteMissing", cutAt([](const Layout& l) { return l.file.size() - 1; })},
        // Sector chains and the directory.
        {"ChainLoopsOnItself", [](Layout& l) { l.put32(l.fatEntry(0), 0); }},
        {"ChainLoopsBack", [](Layout& l) { l.put32(l.fatEntry(5), 2); }},
        {"ChainPointsPastTheEnd", [](Layout& l) { l.put32(l.fatEntry(1), Far); }},
        {"ChainEndsEarly", [](Layout& l) { l.put32(l.fatEntry(1), EndOfChain); }},
        {"ChainRunsIntoFreeSectors", [](Layout& l) { l.put32(l.fatEntry(1), Free); }},
        {"ChainRunsIntoTheTable", [](Layout& l) { l.put32(l.fatEntry(1), l.u32(0x4C)); }},
        {"DirectoryPastTheEnd", [](Layout& l) { l.put32(0x30, Far); }},
        {"AllocationTablePastTheEnd", [](Layout& l) { l.put32(0x4C, Far); }},
        {"AllocationTableCountHuge", [](Layout& l) { l.put32(0x2C, 0xFFFFFFFF); }},
        {"SectorShiftZero", [](Layout& l) { l.put16(0x1E, 0); }},
        {"SectorShiftHuge", [](Layout& l) { l.put16(0x1E, 31); }},
        {"StreamStartPastTheEnd", [](Layout& l) { l.put32(l.dirEntry(1) + 0x74, Far); }},
        {"StreamSizeHuge", [](Layout& l) { l.put32(l.dirEntry(1) + 0x78, 0x7FFFFFF0); }},
        {"StreamSizeTiny", [](Layout& l) { l.put32(l.dirEntry(1) + 0x78, 16); }},
        {"NoWorkbookStream", [](Layout& l) { l.put16(l.dirEntry(1), 'X'); }},
        {"StreamIsAFolderEntry", [](Layout& l) { l.file[l.dirEntry(1) + 0x42] = 1; }},
        // Records.
        {"FirstRecordLengthHuge", [](Layout& l) { l.put16(l.stream() + 2, 0xFFFF); }},
        {"FirstRecordNotBof", [](Layout& l) { l.put16(l.stream(), 0x1234); }},
        {"SheetOffsetPastTheStream", [](Layout& l) { l.put32(l.record(0x0085) + 4, 0x7FFFFFF0); }},
        {"SheetOffsetIntoTheGlobals", [](Layout& l) { l.put32(l.record(0x0085) + 4, 20); }},
        {"StringCountHuge", [](Layout& l) { l.put32(l.record(0x00FC) + 8, 0x7FFFFFFF); }},
        {"FirstStringLengthHuge", [](Layout& l) { l.put16(l.record(0x00FC) + 12, 0xFFFF); }},
        {"StringRecordLengthZero", [](Layout& l) { l.put16(l.record(0x00FC) + 2, 0); }},
        {"ContinueRecordLengthHuge", [](Layout& l) { l.put16(l.record(0x003C) + 2, 0xFFFF); }},
        {"CellStringIndexPastTheTable", [](Layout& l) { l.put32(l.record(0x00FD) + 10, 0x7FFFFFFF); }},
        {"CellFormatIndexPastTheTable", [](Layout& l) { l.put16(l.record(0x0203) + 8, 0xFFF0); }},
        {"CellColumnPastTheDimensions", [](Layout& l) { l.put16(l.record(0x0203) + 6, 200); }},
        {"CellRowPastTheDimensions", [](Layout& l) { l.put16(l.record(0x0203) + 4, 65535); }},
        {"DimensionsHuge",
         [](Layout& l) {
             const qsizetype d = l.record(0x0200);
             l.put32(d + 8, 0xFFFFFFFF);
             l.put16(d + 14, 0xFFFF);
         }},
        {"DimensionsEmpty", [](Layout& l) { l.put32(l.record(0x0200) + 8, 0); }},
        {"EveryThirtiethByteFlipped",
         [](Layout& l) {
             for (qsizetype at = l.stream() + 7; at < l.stream() + l.streamSize(); at += 30)
                 l.file[at] = char(~l.file[at]);
         }},
    };
    return all;
}

class DamagedWorkbook : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedWorkbook, IsRefusedOrLoadsWhatWasSaved) {
    BadFileRig rig;
    Layout l = savedWorkbook(rig);
    ASSERT_GT(l.file.size(), 4096);
    // What a sound load gives back: the grid as saved.
    std::vector<QString> saved;
    const Grid& g = rig.form().grdLog;
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c < 4; ++c) saved.push_back(g.textMatrix(r, c));

    GetParam().damage(l);
    BadFileRig::writeBytes(rig.path("damaged.xls"), l.file);
    rig.load(Loader::Xls, "damaged");

    EXPECT_FALSE(rig.form().frmMain.busyPointer());
    if (rig.shown().empty()) {
        // Loaded without a word: then it must be everything that was saved.
        ASSERT_GE(g.rows(), Rows + 2);
        for (int r = 0; r <= Rows; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(g.textMatrix(r, c), saved[static_cast<size_t>(r * 4 + c)]) << r << "," << c;
        EXPECT_EQ(g.textMatrix(Rows + 1, 0), "");
    } else if (rig.shown()[0].text.startsWith("The import stopped early at row ")) {
        // Cells lost to the damage ended the import early, and the user was told.
        ASSERT_EQ(rig.shown().size(), 1u) << rig.messages();
        EXPECT_EQ(rig.shown()[0].icon, MsgIcon::Exclamation);
    } else {
        ASSERT_EQ(rig.shown().size(), 1u) << rig.messages();
        EXPECT_EQ(rig.shown()[0].title, "Error!!");
        EXPECT_EQ(rig.shown()[0].icon, MsgIcon::Critical);
        EXPECT_TRUE(rig.shown()[0].text.startsWith("The ")) << rig.messages();
        EXPECT_FALSE(rig.shown()[0].text.contains("error")) << "the message says what is wrong in words";
        // A refused workbook leaves the grid as it was: still the saved rows.
        for (int r = 0; r <= Rows; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(g.textMatrix(r, c), saved[static_cast<size_t>(r * 4 + c)]) << r << "," << c;
    }

    // The program goes on: the undamaged workbook loads.
    rig.fakes.dialogs.shown.clear();
    rig.load(Loader::Xls, "saved");
    EXPECT_TRUE(rig.shown().empty()) << rig.messages();
    EXPECT_EQ(g.textMatrix(Rows, 0), saved[static_cast<size_t>(Rows * 4)]);
    EXPECT_EQ(g.textMatrix(Rows, 3), saved[static_cast<size_t>(Rows * 4 + 3)]);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, DamagedWorkbook, ::testing::ValuesIn(damages()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::test
