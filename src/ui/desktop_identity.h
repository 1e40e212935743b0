#pragma once
// How the program's windows present themselves to the desktop.
#include <QIcon>

namespace rovozo::ui {

// The program's icon in every size it ships (the PNGs installed into the hicolor theme).
QIcon programIcon();

// Names the desktop entry the windows belong to (so that the desktop groups them with the
// launcher and shows its icon) and gives every window the program's icon. Call once, after the
// QApplication exists and before the first window is shown.
void applyDesktopIdentity();

}  // namespace rovozo::ui
