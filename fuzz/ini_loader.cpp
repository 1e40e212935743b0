// Fuzzes start-up from the INI file: the input is written as rovozo.ini into a fresh
// program folder and Form_Load runs on a fresh program context whose USB bus and
// serial ports find nothing, so a rejected file ends quickly in "Device Not Found".
// A start that opens the window must have configured it from the file; closing it
// then saves a serial link into the same file, and the saved value must read back.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/window_program.h"
#include "link/ini.h"
#include "app/startup.h"
#include "fuzz_services.h"
#include "platform/services.h"

namespace {

using namespace rovozo;
using namespace rovozo::fuzzing;

// Yes to every question (so "Save as Default ?" writes the file), OK to the rest.
struct YesDialogs : Dialogs {
    MsgResult message(const QString&, const QString& title, MsgIcon, MsgButtons buttons) override {
        lastTitle = title;
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    std::optional<QString> openFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
    QString lastTitle;
};
// Nothing is ever open, so an exchange that waits can only end by its answer timer.
struct TimerWait : EventWait {
    Timer* answerTimer = nullptr;
    void waitUntil(const std::function<bool()>& done) override {
        for (int guard = 0; !done(); ++guard) {
            if (guard > 1000 || !answerTimer || !answerTimer->enabled()) std::abort();  // would wait forever
            answerTimer->tick();
        }
    }
    void processPending() override {}
};
struct NoDevices : HidBus {
    std::vector<HidDeviceInfo> enumerate() override { return {}; }
    std::unique_ptr<HidDevice> open(const QString&) override { return nullptr; }
};
struct NoPort : SerialPort {
    bool open(const QString&, int) override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool write(const QByteArray&) override { return false; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir dir;
    if (!dir.isValid()) return 0;
    const QString iniPath = dir.filePath(QStringLiteral("rovozo.ini"));
    {
        QFile f(iniPath);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QuietBeeper beeper;
    FixedClock clock;
    YesDialogs dialogs;
    TimerWait wait;
    RecordingEnd ending;
    NoDevices bus;
    NoPort port;
    Services s;
    s.beeper = &beeper;
    s.clock = &clock;
    s.dialogs = &dialogs;
    s.wait = &wait;
    s.terminator = &ending;
    s.serial = &port;
    s.hid = &bus;
    WindowProgram ctx(s);
    wait.answerTimer = &ctx.form.tmrCom;
    ctx.link.ProgramFolder = dir.path();

    const bool opened = ctx.startup->Form_Load();
    if (!opened) {
        // Nothing was found: the start ended and no file was written in its place.
        if (!ending.ended || dialogs.lastTitle != QLatin1String("Device Not Found")) std::abort();
        QFile f(iniPath);
        if (!f.open(QIODevice::ReadOnly) ||
            f.readAll() != QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
            std::abort();
        return 0;
    }
    // The window opens from the file: the settings are the ones it holds.
    const int tabs = ctx.form.SSTab1.tabs();
    if (tabs != 1 && tabs != 2) std::abort();
    if (ctx.form.frmMain.caption().size() > 1023) std::abort();
    // A port the file names properly is taken as it stands; anything else opens on a sound one.
    const QString filePort = ini::GetIni(QStringLiteral("ComPort"), QStringLiteral("ComPort"), iniPath);
    static const QStringList ports{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("4")};
    if (!ports.contains(ctx.link.ComPort)) std::abort();
    if (ports.contains(filePort) && ctx.link.ComPort != filePort) std::abort();

    // Closing on a serial link saves the port into the same file, which must read back.
    ctx.link.BaudRate = QStringLiteral("4800");
    ctx.startup->Form_QueryUnload();
    if (!ending.ended) std::abort();
    if (ctx.link.ComPort != QLatin1String("0") &&
        (ini::GetIni(QStringLiteral("ComPort"), QStringLiteral("ComPort"), iniPath) != ctx.link.ComPort ||
         ini::GetIni(QStringLiteral("BaudRate"), QStringLiteral("BaudRate"), iniPath) != QLatin1String("4800")))
        std::abort();
    return 0;
}
