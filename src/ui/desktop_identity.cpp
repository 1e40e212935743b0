#include "ui/desktop_identity.h"

#include <QApplication>
#include <QDir>

#include "platform/program_folder.h"

namespace rovozo::ui {

QIcon programIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString& size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        icon.addFile(sizes.filePath(size + QStringLiteral("/rovozo.png")));
    return icon;
}

void applyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopId));
    QApplication::setWindowIcon(programIcon());
}

}  // namespace rovozo::ui
