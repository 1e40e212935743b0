// How the windows present themselves to the desktop: the desktop entry they belong to and
// their icon, checked against the files the package installs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include "ui/desktop_identity.h"

namespace rovozo::ui {
namespace {

QString packagingFolder() {
    return QDir::cleanPath(QString::fromLocal8Bit(qgetenv("ROVOZO_FIXTURES")) + "/../../packaging");
}

TEST(DesktopIdentity, NamesTheDesktopEntryThePackageInstalls) {
    applyDesktopIdentity();
    const QString name = QGuiApplication::desktopFileName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(QFileInfo(packagingFolder() + "/" + name + ".desktop").isFile()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(packagingFolder() + "/" + name + ".metainfo.xml").isFile()) << name.toStdString();
}

TEST(DesktopIdentity, EveryWindowCarriesTheIconInEveryShippedSize) {
    applyDesktopIdentity();
    QWidget window;
    const QIcon icon = window.windowIcon();
    const QStringList shipped =
        QDir(packagingFolder() + "/icons").entryList({"*x*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(icon.availableSizes().size(), shipped.size());
    for (const QString& folder : shipped) {
        const int side = folder.section('x', 0, 0).toInt();
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << folder.toStdString();
        // The picture itself, not an empty frame: its middle is opaque.
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side)) << folder.toStdString();
        EXPECT_EQ(qAlpha(image.pixel(side / 2, side / 2)), 255) << folder.toStdString();
    }
}

}  // namespace
}  // namespace rovozo::ui
