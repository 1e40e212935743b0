#pragma once
// Context menus that export what the window shows, beside the window's own commands:
// the scope screen and the trend plot as a picture (PNG as drawn, or SVG in twips with
// the readouts as text), as CSV and as a sigrok session (.sr, for PulseView and sigrok-cli),
// the log grid as CSV and as a sigrok session. Right-click, the Menu key or
// Shift+F10 opens a menu; each action is also on its widget (QWidget::actions()).
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "formats/sigrok_session.h"

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace rovozo {
class WindowProgram;
}

namespace rovozo::ui {

class MainWindow;

// Pictures: a file ending in ".svg" is written as SVG, anything else as PNG (".png"
// is added to a name that does not end in it).
QString pictureFilter();

class ExportMenus : public QObject {
    Q_OBJECT
public:
    // Attaches to the scope screen, the trend plot and the log grid of `window`.
    ExportMenus(WindowProgram& ctx, MainWindow& window);

    QAction* scopePicture = nullptr;  // "Save Picture As…"
    QAction* scopeCsv = nullptr;      // "Export Waveform as CSV…"
    QAction* scopeSession = nullptr;  // "Export as sigrok session…"
    QAction* trendPicture = nullptr;  // "Save Picture As…"
    QAction* trendCsv = nullptr;      // "Export Trend as CSV…"
    QAction* trendSession = nullptr;  // "Export as sigrok session…"
    QAction* gridCsv = nullptr;       // "Export as CSV…"
    QAction* gridSession = nullptr;   // "Export as sigrok session…"

    // The menu `widget` would open (for the view and for tests).
    QMenu* menuFor(QWidget* widget) const;

    // The picture of a surface widget with its child labels: PNG bytes, or an SVG
    // document of the display list with the labels as text.
    static QByteArray pngOf(QWidget* surfaceWidget);
    QByteArray svgOf(QWidget* surfaceWidget) const;

private:
    void attach(QWidget* widget, const std::vector<QAction*>& actions);
    void popup(QWidget* widget, const QPoint& local);
    void savePicture(QWidget* surfaceWidget);
    void saveScopeCsv();
    void saveTrendCsv();
    void saveGridCsv();
    void saveScopeSession();
    void saveTrendSession();
    void saveGridSession();
    // Asks for a ".sr" path and writes `session`, or tells `why` it cannot be made.
    void writeSession(const std::optional<sigrok::Session>& session, const QString& why);
    // Asks for a path and writes `bytes` whole; a failure is reported, never half-written.
    void write(const QString& path, const QByteArray& bytes);
    void tell(const QString& text);

    WindowProgram& ctx_;
    MainWindow& window_;
    std::vector<std::pair<QWidget*, QMenu*>> menus_;
};

}  // namespace rovozo::ui
