#include "ui/qt_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace rovozo::ui {

QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        const QString pattern = QString(parts[i + 1]).replace(u';', u' ').trimmed();
        if (desc.endsWith(u')') && desc.contains(u'('))
            out << desc;
        else
            out << QStringLiteral("%1 (%2)").arg(desc, pattern);
    }
    if (parts.size() % 2 == 1 && !parts.back().trimmed().isEmpty()) out << parts.back().trimmed();
    return out.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& path, const QString& defaultExt) {
    if (path.isEmpty() || defaultExt.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return defaultExt.startsWith(u'.') ? path + defaultExt : path + u'.' + defaultExt;
}

MsgResult QtDialogs::message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgResult::Ok;
}

namespace {
std::optional<QString> runFileDialog(QFileDialog::AcceptMode mode, const QString& filter, const QString& defaultExt,
                                     const QString& folder) {
    QFileDialog dlg(QApplication::activeWindow());
    dlg.setAcceptMode(mode);
    dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setNameFilter(toQtFilter(filter));
    QString suffix = defaultExt;
    if (suffix.startsWith(u'.')) suffix.remove(0, 1);
    dlg.setDefaultSuffix(suffix);
    if (!folder.isEmpty()) dlg.setDirectory(folder);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return withDefaultExtension(dlg.selectedFiles().front(), defaultExt);
}
}  // namespace

std::optional<QString> QtDialogs::openFile(const QString& filter, const QString& defaultExt) {
    return runFileDialog(QFileDialog::AcceptOpen, filter, defaultExt, startFolder);
}

std::optional<QString> QtDialogs::saveFile(const QString& filter, const QString& defaultExt) {
    return runFileDialog(QFileDialog::AcceptSave, filter, defaultExt, startFolder);
}

void QtBeeper::beep() { QApplication::beep(); }

void ProcessTerminator::endProgram(int exitStatus) {
    std::fflush(stdout);
    std::fflush(stderr);
    // At once: no exit handlers, no teardown of the widgets and Qt's caches from
    // inside the event handler that ended the program.
    std::_Exit(exitStatus);
}

}  // namespace rovozo::ui
