#pragma once
// The production services that need the widget layer or the application object:
// message boxes and file dialogs, the system beep, the clock, the end of the process.
#include <QString>

#include "platform/services.h"

class QWidget;

namespace rovozo::ui {

// "Desc|*.ext|Desc2|*.e2" -> "Desc (*.ext);;Desc2 (*.e2)". A description that
// already names its pattern in parentheses is kept as it is.
QString toQtFilter(const QString& filter);
// Appends `defaultExt` (".BMP") to a chosen name that has no extension.
QString withDefaultExtension(const QString& path, const QString& defaultExt);

class QtDialogs : public Dialogs {
public:
    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) override;
    std::optional<QString> openFile(const QString& filter, const QString& defaultExt) override;
    std::optional<QString> saveFile(const QString& filter, const QString& defaultExt) override;
    // Folder the file dialogs start in (the program folder).
    QString startFolder;
};

class QtBeeper : public Beeper {
public:
    void beep() override;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Ends the process at once (standard output and error flushed, nothing else run):
// callers rely on nothing running after it.
class ProcessTerminator : public Terminator {
public:
    void endProgram(int exitStatus) override;
};

}  // namespace rovozo::ui
