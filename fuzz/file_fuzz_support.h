#pragma once
// Local fake services for the file fuzz targets: a fresh program context whose
// dialogs answer with a scripted file and swallow messages.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "app/window_program.h"
#include "fuzz_services.h"
#include "platform/services.h"
#include "replies/label_tables.h"

namespace rovozo::fuzzing {

struct ScriptedDialogs : Dialogs {
    MsgResult message(const QString&, const QString&, MsgIcon, MsgButtons) override {
        ++messages;
        return MsgResult::Ok;
    }
    std::optional<QString> openFile(const QString&, const QString&) override { return choice; }
    std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> choice;
    int messages = 0;
};

// One program context per input, over its own program folder.
struct FileHarness {
    QuietBeeper beeper;
    FixedClock clock;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<WindowProgram> ctx;

    FileHarness() {
        Services s;
        s.beeper = &beeper;
        s.clock = &clock;
        s.dialogs = &dialogs;
        ctx = std::make_unique<WindowProgram>(s);
        ctx->labels->initList();
        ctx->link.ProgramFolder = dir.path();
    }
    QString put(const QString& name, const uint8_t* data, size_t size) {
        QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        return path;
    }
};

}  // namespace rovozo::fuzzing
