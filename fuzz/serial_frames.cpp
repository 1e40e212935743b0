// Received serial bytes through the receive handler and on into every frame handler.
//
// Input layout: byte 0 chooses the window state (tab, logger mode, model, whether an
// exchange is waiting, logger flags); then reads follow, each one length byte
// (1..64 bytes follow) and its bytes, as the port would deliver them.
// The handlers must never crash, never store beyond RxBuf, and leave RxUpdate clear.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "app/window_program.h"
#include "link/command_channel.h"
#include "link/serial_link.h"
#include "platform/services.h"
#include "replies/label_tables.h"

namespace {

using namespace rovozo;

class Port : public SerialPort {
public:
    bool open(const QString&, int) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray&) override { return open_; }
    qint64 bytesAvailable() const override { return waiting.size(); }
    QByteArray readAll() override {
        QByteArray r = waiting;
        waiting.clear();
        return r;
    }
    void arrive(const QByteArray& bytes) {
        waiting += bytes;
        if (onReadyRead) onReadyRead();
    }
    QByteArray waiting;

private:
    bool open_ = false;
};

struct Quiet : Beeper, Clock, Dialogs, EventWait, Terminator {
    void beep() override {}
    QDateTime now() const override { return QDateTime(QDate(2007, 12, 21), QTime(9, 27, 5)); }
    MsgResult message(const QString&, const QString&, MsgIcon, MsgButtons b) override {
        return b == MsgButtons::Ok ? MsgResult::Ok : MsgResult::No;
    }
    std::optional<QString> openFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
    // Nothing else is pending: a wait ends at once as if the answer timer expired.
    void waitUntil(const std::function<bool()>& done) override {
        if (!done() && onWait) onWait();
    }
    void processPending() override {}
    void endProgram(int) override {}
    std::function<void()> onWait;
};

const char* const kModels[] = {"R7710 ", "R7610 ", "R7614 ", "R7830 "};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_serial_frames";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1) return 0;

    Quiet quiet;
    Port port;
    Services s;
    s.beeper = &quiet;
    s.clock = &quiet;
    s.dialogs = &quiet;
    s.wait = &quiet;
    s.terminator = &quiet;
    s.serial = &port;
    WindowProgram ctx(s);
    quiet.onWait = [&] { ctx.serial->tmrCom_Timer(); };

    const std::uint8_t state = data[0];
    ctx.link.ComPort = "1";
    ctx.link.BaudRate = "9600";
    ctx.link.ModelId = kModels[state & 3];
    try {
        ctx.ch.RxUpdate = true;
        ctx.labels->initList();
        ctx.ch.RxUpdate = false;
        ctx.form.SSTab1.setTab((state >> 2) & 1);
        if (ctx.form.cmbDmod.listCount() > 0)
            ctx.form.cmbDmod.setListIndex(((state >> 3) & 7) % ctx.form.cmbDmod.listCount());
    } catch (...) {
        // A state the window refuses is simply not set up.
    }
    ctx.ch.RxUpdate = false;
    ctx.serial->com_open();
    ctx.ch.TxBusy = (state & 0x40) != 0;  // an exchange waits (else: late bytes)
    ctx.log.LogEnd = (state & 0x80) != 0;
    ctx.form.tmrCom.setInterval(800);
    ctx.form.tmrCom.setEnabled(ctx.ch.TxBusy);

    size_t i = 1;
    while (i < size) {
        const size_t len = std::min<size_t>(1 + data[i] % 64, size - i - 1);
        ++i;
        if (len == 0) break;
        port.arrive(QByteArray(reinterpret_cast<const char*>(data + i), static_cast<qsizetype>(len)));
        i += len;
        if (ctx.ch.RxCnt < 0 || ctx.ch.RxCnt > ChannelState::RxBufSize) std::abort();
        if (ctx.ch.RxUpdate) std::abort();
    }
    return 0;
}
