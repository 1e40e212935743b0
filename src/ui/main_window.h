#pragma once
// The Qt view of the main window: one standard widget per control model of MainForm,
// placed at its twip geometry. Each model's observer mirrors it into its widget with
// the widget's signals blocked. So every change of a widget's state that the view did
// not make itself (a mouse click, typing, a key, an assistive tool's action) is a user
// action: it goes back through the model's user calls (userClick, setText, setListIndex,
// setValue, userSelect), which raise the handlers, and the widget then shows what the
// model holds. The view never calls the program's logic, except the close request.
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/window_program.h"
#include "ui/status_panel.h"
#include "ui/view_support.h"

class QLabel;
class QStatusBar;
class QTabBar;
class QTableView;
class QTimer;

namespace rovozo::ui {

class GridTableModel;
class LampWidget;
class PictureWidget;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(WindowProgram& ctx, QWidget* parent = nullptr) : MainWindow(ctx, designFont(), parent) {}
    // With another base font (a test shows the window with a fallback font).
    MainWindow(WindowProgram& ctx, const QFont& font, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's font: the metric-compatible sans the package brings, by name.
    static QFont designFont();

    // The widget that shows a control model (nullptr for a model the view does not show).
    QWidget* widgetOf(const Control& model) const;
    PictureWidget* pictureOf(const PictureSurface& model) const;
    QTabBar* tabBar() const { return tabBar_; }
    QTableView* gridView() const { return gridView_; }
    StatusPanel* statusPanel(int n) const;
    // Writes the date and the time into status panels 4 and 5 (a timer calls it each second).
    void refreshClock();
    // Repaints the picture widgets whose display list changed (a short timer calls it).
    void pollPictures();
    const TwipScale& scale() const { return scale_; }

    // Client size in twips; the outer size adds the frame of the window manager.
    static constexpr int ClientWidthTwips = 10755;
    static constexpr int ClientHeightTwips = 5325;

    // The least time between two paints of the window (one refresh of its screen).
    int frameIntervalMs() const;
    qint64 frameIntervalNs() const;
    // Whether a paint now would be the screen's next refresh.
    bool frameDue() const;
    // Whether the next refresh has waited for a wake-up as long as it may: past this,
    // half a refresh after it was due, the window paints without waiting for one.
    bool frameOverdue() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The longest a refresh waits after the last one for a wake-up to paint it.
    qint64 frameLatestNs() const;
    void reportWindowState();
    // Makes sure a paint comes at the screen's next refresh.
    void scheduleFrame();
    // Marks the lamps that look different from their last paint.
    void pollLamps();
    struct Binding {
        Control* model;
        QWidget* widget;
        Rect design;  // used where the model holds no geometry of its own
        std::function<void()> sync;
        QElapsedTimer lastSync;  // of a binding paced to the screen's refreshes
        bool pending = false;
    };
    // Changes of the model that come within one refresh of the last one the widget took
    // wait for the next refresh, which takes the latest: a readout that changes with
    // every record does the widget's work (text, geometry, accessible name) at most
    // once per refresh, however fast the records come.
    void paceToRefreshes(Binding& b);
    void syncPending();
    enum class LabelPlace { Panel, Title, Picture, Display };  // Title: always bold
    enum class PanelLook { Frame, Group, Plain };

    Binding& bind(Control& m, QWidget* w, const Rect& design, std::function<void()> specific);
    void syncCommon(const Binding& b);
    // Puts the widget of `m` back to what the model holds, after a user action on it.
    void resync(const Control& m);
    QRect placeOf(const Binding& b) const;

    QWidget* panel(Panel& m, QWidget* parent, const Rect& design, PanelLook look);
    QWidget* titleBar(Panel& m, QWidget* parent);
    QWidget* button(Button& m, QWidget* parent, const Rect& design, const QString& glyph = {},
                    const QString& accessible = {});
    QWidget* checkBox(CheckBox& m, QWidget* parent, const Rect& design);
    QWidget* option(OptionButton& m, QWidget* parent, const Rect& design);
    // `ownFont` replaces the window's font and the model's design size.
    QWidget* label(Label& m, QWidget* parent, const Rect& design, LabelPlace place = LabelPlace::Panel,
                   const std::optional<QFont>& ownFont = std::nullopt);
    QWidget* textBox(TextBox& m, QWidget* parent, const Rect& design, const QString& accessible = {});
    QWidget* comboBox(ComboBox& m, QWidget* parent, const Rect& design);
    QWidget* slider(Slider& m, QWidget* parent, const Rect& design);
    QWidget* progress(ProgressBar& m, QWidget* parent, const Rect& design);
    QWidget* lamp(Lamp& m, QWidget* parent, const Rect& design);
    PictureWidget* picture(PictureSurface& m, QWidget* parent, const Rect& design, QPoint origin = {});
    QLabel* staticText(const QString& text, QWidget* parent, const Rect& design);
    void buildTabs();
    void buildStatusBar();
    void buildGrid(QWidget* parent, const Rect& design);
    void buildScopeScreen(QWidget* parent);
    void buildScopeControls(QWidget* page);
    void buildMeter(QWidget* parent);
    void buildLogger(QWidget* page);

    WindowProgram& ctx_;
    MainForm& f_;
    TwipScale scale_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::unordered_map<const Control*, Binding*> byModel_;
    std::vector<PictureWidget*> pictures_;
    std::vector<LampWidget*> lamps_;
    std::vector<Binding*> pending_;  // paced bindings waiting for the next refresh
    QTabBar* tabBar_ = nullptr;
    QWidget* tabPage_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::vector<StatusPanel*> statusPanels_;
    QTableView* gridView_ = nullptr;
    GridTableModel* gridModel_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    QTimer* pictureTimer_ = nullptr;
    // Paints wait for the screen's next refresh: records may come faster than it.
    QTimer* frameTimer_ = nullptr;
    QElapsedTimer lastFrame_;
    QElapsedTimer refreshPosted_;  // when our last refresh request was queued, if it still waits
    mutable qint64 frameIntervalNs_ = 0;  // 0: to be read from the screen
    mutable QMetaObject::Connection refreshWatch_;  // to the screen it was read from
    QObject* keyClicker_ = nullptr;
    bool busyShown_ = false;
};

}  // namespace rovozo::ui
