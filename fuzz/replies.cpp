// Feeds arbitrary token frames to the reply interpreter on varied window states.
// Input: four state bytes, then the frame content, split at ',' as the token
// splitter does, with ETX closing the last token.
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "app/window_program.h"
#include "fuzz_services.h"
#include "platform/codepage.h"
#include "replies/label_tables.h"
#include "replies/reply_interpreter.h"

namespace {

using namespace rovozo;
using namespace rovozo::fuzzing;

class NoDialogs : public Dialogs {
public:
    MsgResult message(const QString&, const QString&, MsgIcon, MsgButtons) override { return MsgResult::Ok; }
    std::optional<QString> openFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
};

class NoWait : public EventWait {
public:
    void waitUntil(const std::function<bool()>&) override {}
    void processPending() override {}
};

QuietBeeper beeper;
FixedClock fixedClock;
NoDialogs dialogs;
NoWait wait;
RecordingEnd terminator;
// Removed at exit with the other statics: each run would otherwise leave one behind.
std::optional<QTemporaryDir> folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    folder.emplace();  // trend files written at point 119 land here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 4) return 0;
    Services svc;
    svc.beeper = &beeper;
    svc.clock = &fixedClock;
    svc.dialogs = &dialogs;
    svc.wait = &wait;
    svc.terminator = &terminator;
    WindowProgram ctx(svc);
    MainForm& f = ctx.form;
    ctx.link.ProgramFolder = folder->path();
    ctx.link.ModelId = (data[0] & 0x80) ? QStringLiteral("R7830 ") : QStringLiteral("R7710 ");
    ctx.ch.RxUpdate = true;
    ctx.labels->initList();

    // The window state the frame meets.
    const std::uint8_t s0 = data[0], s1 = data[1], s2 = data[2], s3 = data[3];
    f.SSTab1.setTab(s0 & 1);
    ctx.rep.OhmMode = s0 & 2;
    f.panTrd.setVisible(s0 & 4);
    f.picSet.setVisible(s0 & 8);
    f.picSwin[0].setVisible(s0 & 0x10);
    f.chkLog1.setCaption((s0 & 0x20) ? QStringLiteral("Stop") : QStringLiteral("Start"));
    ctx.log.LogEnd = s0 & 0x40;
    f.cmbDmod.setListIndex(s1 % 6 - 1);
    const int source = (s1 >> 4) % 4;
    if (source < 3) f.optTS[source].setValue(true);
    ctx.log.LogRow = static_cast<std::int16_t>(s2 % 64 - 2);
    if (s2 == 0xFF) {  // the 16-bit row limit
        f.grdLog.setRows(32767);
        ctx.log.LogRow = 32764;
    }
    for (int i = 0; i < s3 % 121; ++i)
        ctx.log.TrendBuf[i] = QStringLiteral("&H%1").arg(i * 2 + 1, 2, 16, QLatin1Char('0'));

    const QString content = codepage::decode(data + 4, size - 4) + QChar(3);
    for (const QString& token : content.split(QLatin1Char(','))) ctx.replies->dspSinf(token);

    // What the controls guarantee must still hold after any frame.
    if (f.barTrd.value() < 0 || f.barTrd.value() > 119) std::abort();
    if (f.cmbFun.listIndex() >= f.cmbFun.listCount()) std::abort();
    if (f.cmbDmod.listIndex() >= 5) std::abort();
    return 0;
}
