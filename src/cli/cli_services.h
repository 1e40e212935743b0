#pragma once
// Services of the command-line companion: no window, so messages go to standard
// error and questions are answered "No" (a script is never asked anything). While
// `quiet` is set a message is only kept in `last`: the command line words what an
// exchange's failure means for the run itself, once it knows whether it asks again.
#include <QDateTime>
#include <QString>

#include <cstdio>

#include "platform/services.h"

namespace rovozo::cli {

class SilentBeeper : public Beeper {
public:
    void beep() override {}
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class StderrDialogs : public Dialogs {
public:
    explicit StderrDialogs(std::FILE* err) : err_(err) {}
    MsgResult message(const QString& text, const QString& title, MsgIcon, MsgButtons buttons) override {
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String(" "));
        last = t.trimmed();
        if (quiet) return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
        const QByteArray line =
            ("rovozo-cli: " + (title.isEmpty() ? QString() : title + ": ") + t.trimmed() + '\n').toLocal8Bit();
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), err_);
        std::fflush(err_);
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    std::optional<QString> openFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }

    bool quiet = false;
    QString last;

private:
    std::FILE* err_;
};

class RecordingTerminator : public Terminator {
public:
    void endProgram(int) override { ended = true; }
    bool ended = false;
};

}  // namespace rovozo::cli
