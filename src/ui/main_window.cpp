#include "ui/main_window.h"

#include <QApplication>

#include <QCheckBox>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <cmath>

#include "app/startup.h"
#include "app/main_window_logic.h"
#include "ui/backdrop.h"
#include "ui/kept_looks.h"
#include "ui/export_menus.h"
#include "ui/grid_table_model.h"
#include "ui/lamp_widget.h"
#include "ui/option_accessible.h"
#include "ui/picture_widget.h"
#include "ui/status_panel.h"

namespace rovozo::ui {

namespace {

// Enter and Return click a focused button, as Space does (Qt only does it in dialogs).
class KeyClicker : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
                if (auto* b = qobject_cast<QAbstractButton*>(o)) {
                    b->click();
                    return true;
                }
            }
        }
        return false;
    }
};

// Mouse presses on a text box reach its model's mouse-down event.
class MouseDownForwarder : public QObject {
public:
    MouseDownForwarder(TextBox& m, QObject* parent) : QObject(parent), model_(m) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) model_.userMouseDown();
        return false;
    }

private:
    TextBox& model_;
};

// A label over a panel: opaque over the panel's picture, so that a caption changing
// with every record repaints the label alone.
class PanelLabel : public QLabel {
public:
    using QLabel::QLabel;
    explicit PanelLabel(QWidget* parent) : QLabel(parent) { Backdrop::makeOpaque(this); }

protected:
    void paintEvent(QPaintEvent* e) override {
        // A readout's text changes with every record, but among a few values: each look
        // is kept as painted and then copied (laying out and drawing the text costs
        // several times the copy).
        const Look look{text(),           Backdrop::keyOf(this), palette().cacheKey(), font(),
                        int(alignment()), isEnabled(),           autoFillBackground()};
        if (const QImage* kept = looks_.find(look)) {
            paintKept(this, *kept, e->region());
            return;
        }
        ReadBack readBack;
        {
            QPainter p(this);
            // Opaque widgets get no background from Qt, also not a filled one.
            if (autoFillBackground())
                p.fillRect(rect(), palette().brush(backgroundRole()));
            else
                backdrop_.paint(this, p);
            readBack = ReadBack(this, p, e->region());
        }
        QLabel::paintEvent(e);
        if (QImage picture = readBack.take(); !picture.isNull()) looks_.keep(look, std::move(picture));
    }

private:
    struct Look {
        QString text;
        Backdrop::Key backdrop;
        qint64 palette;
        QFont font;
        int alignment;
        bool enabled, filled;
        bool operator==(const Look&) const = default;
    };
    KeptLooks<Look, 48> looks_;
    Backdrop backdrop_;
};

// A label over a drawing surface: what lies beneath changes with every record, the
// text among a few values. Each text is drawn once into a transparent layer, which a
// paint then lays over the surface (the same pixels as drawing the text there).
class LayerLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Draws the layer of the current look if it is not kept yet. Called when the text or
    // its look changed, outside any paint: a widget cannot render itself while painting.
    void prepare() {
        // At a fractional scale a layer would not fall on whole pixels.
        if (!isVisible() || size().isEmpty() || !wholeScale(this) || layers_.find(look())) return;
        QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(devicePixelRatioF());
        layer.fill(Qt::transparent);
        rendering_ = true;
        render(&layer, QPoint(), QRegion(), {});
        rendering_ = false;
        layers_.keep(look(), std::move(layer));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (text().isEmpty() && frameShape() == QFrame::NoFrame) return;  // nothing to draw
        if (!rendering_) {
            if (const QImage* layer = layers_.find(look())) {
                QPainter p(this);
                p.drawImage(0, 0, *layer);
                return;
            }
        }
        QLabel::paintEvent(e);
    }

private:
    struct Look {
        QString text;
        QSize size;
        qreal dpr;
        qint64 palette;
        QFont font;
        int alignment;
        bool enabled;
        bool operator==(const Look&) const = default;
    };
    Look look() const {
        return {text(), size(), devicePixelRatioF(), palette().cacheKey(), font(), int(alignment()), isEnabled()};
    }
    KeptLooks<Look, 16> layers_;
    bool rendering_ = false;
};

void setRole(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    if (p.color(role) == c) return;
    p.setColor(role, c);
    w->setPalette(p);
}

// The accessible name of a control showing `shown` (a caption as displayed).
QString accessibleOfShown(const QString& shown, const Control& m) {
    QString c = shown.trimmed();
    if (!c.isEmpty()) return c;
    if (!m.toolTip.isEmpty()) return m.toolTip;
    return m.name;
}

QString accessibleOf(const QString& caption, const Control& m) { return accessibleOfShown(displayText(caption), m); }

constexpr Rect R(int l, int t, int w, int h) { return Rect{l, t, w, h}; }

}  // namespace

QFont MainWindow::designFont() {
    // The layout's twips were drawn for Arial's metrics; Liberation Sans has the same.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

MainWindow::MainWindow(WindowProgram& ctx, const QFont& font, QWidget* parent)
    : QWidget(parent), ctx_(ctx), f_(ctx.form) {
    setFont(font);
    scale_ = TwipScale::of(this);
    keyClicker_ = new KeyClicker(this);
    // Made first: bindings schedule refreshes from their first sync on.
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    frameTimer_->setTimerType(Qt::PreciseTimer);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
        QEvent paint(QEvent::UpdateRequest);
        event(&paint);
    });

    // One fixed size: minimising is offered, maximising is not.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(scale_.x(ClientWidthTwips), scale_.y(ClientHeightTwips));
    bind(f_.frmMain, this, {}, [this] {
        setWindowTitle(f_.frmMain.caption());
        // The model asks for the hourglass around long commands; the view shows it once.
        if (f_.frmMain.busyPointer() != busyShown_) {
            busyShown_ = f_.frmMain.busyPointer();
            if (busyShown_)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        }
    });

    button(f_.cmdClock, this, {});
    button(f_.cmdSprint, this, {});
    button(f_.cmdBttn[0], this, {});
    button(f_.cmdBttn[1], this, {});
    buildTabs();
    buildStatusBar();

    // Tab content: the groups are placed relative to the page below the tab strip.
    QWidget* mscope = panel(f_.picMscope, tabPage_, {}, PanelLook::Frame);
    label(f_.lblMname, mscope, {}, LabelPlace::Title);
    lamp(f_.Txled[0], mscope, R(1440, 150, 480, 210));
    lamp(f_.Txled[1], mscope, R(1920, 150, 480, 210));
    label(f_.lblSTime, mscope, {});
    textBox(f_.txtSTime, mscope, R(3000, 90, 600, 300));
    button(f_.cmdStart, mscope, R(3700, 80, 1100, 320));
    buildScopeScreen(mscope);
    buildMeter(mscope);
    buildScopeControls(tabPage_);
    buildLogger(tabPage_);

    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, &MainWindow::refreshClock);
    clockTimer_->start(1000);
    refreshClock();
    // Drawing a line raises no event (a record draws 248 of them), so the view looks at
    // the surfaces' revision counters instead; an unchanged surface costs nothing.
    pictureTimer_ = new QTimer(this);
    connect(pictureTimer_, &QTimer::timeout, this, &MainWindow::pollPictures);
    pictureTimer_->start(40);

    // Bindings were created parent first; sync once more so every child follows its
    // parent's visibility and the models' design values.
    for (auto& b : bindings_) b->sync();
    new ExportMenus(ctx_, *this);
}

MainWindow::~MainWindow() {
    // The models outlive the view; leave no hook pointing at destroyed widgets.
    for (auto& b : bindings_) b->model->observer = nullptr;
    for (auto& l : f_.Txled) l.onRefresh = nullptr;
}

QWidget* MainWindow::widgetOf(const Control& model) const {
    auto it = byModel_.find(&model);
    return it == byModel_.end() ? nullptr : it->second->widget;
}

PictureWidget* MainWindow::pictureOf(const PictureSurface& model) const {
    for (auto* p : pictures_)
        if (&p->model() == &model) return p;
    return nullptr;
}

StatusPanel* MainWindow::statusPanel(int n) const {
    if (n < 1 || n > static_cast<int>(statusPanels_.size())) return nullptr;
    return statusPanels_[static_cast<size_t>(n - 1)];
}

void MainWindow::refreshClock() {
    const QDateTime now = ctx_.svc.clock ? ctx_.svc.clock->now() : QDateTime::currentDateTime();
    if (statusPanels_.size() < 5) return;
    statusPanels_[3]->setFullText(QLocale::system().toString(now.date(), QLocale::ShortFormat));
    statusPanels_[4]->setFullText(now.time().toString(QStringLiteral("HH:mm:ss")));
}

void MainWindow::pollPictures() {
    for (auto* p : pictures_) p->pollRevision();
    pollLamps();
}

qint64 MainWindow::frameIntervalNs() const {
    // Asked several times a record: the screen is looked up again only when the window
    // moved to another one or its refresh rate changed.
    if (frameIntervalNs_ == 0) {
        QScreen* s = screen();
        const double hz = s ? s->refreshRate() : 0.0;
        frameIntervalNs_ = hz >= 1.0 ? std::max<qint64>(1'000'000, static_cast<qint64>(1e9 / hz)) : 16'666'667;
        QObject::disconnect(refreshWatch_);
        if (s) refreshWatch_ = connect(s, &QScreen::refreshRateChanged, this, [this] { frameIntervalNs_ = 0; });
    }
    return frameIntervalNs_;
}

int MainWindow::frameIntervalMs() const { return static_cast<int>((frameIntervalNs() + 999'999) / 1'000'000); }

bool MainWindow::frameDue() const { return !lastFrame_.isValid() || lastFrame_.nsecsElapsed() >= frameIntervalNs(); }

qint64 MainWindow::frameLatestNs() const { return frameIntervalNs() * 3 / 2; }

bool MainWindow::frameOverdue() const { return !lastFrame_.isValid() || lastFrame_.nsecsElapsed() >= frameLatestNs(); }

void MainWindow::scheduleFrame() {
    // A due refresh is painted at the end of this turn of the event loop, when what
    // brought the change is done (Qt drops a second request while one is queued).
    // Asked several times a record (a lamp alone four times): a queued request does. One
    // that has waited a refresh and a half is taken for lost.
    if (refreshPosted_.isValid() && refreshPosted_.nsecsElapsed() < frameLatestNs()) return;
    if (frameDue()) {
        refreshPosted_.start();
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        return;
    }
    if (frameTimer_->isActive()) return;
    // One not yet due is painted by the first turn after it is, most often the next
    // record's: records coming faster than the screen refreshes then wake the program
    // once each, the frame included. Only when none comes within half a refresh does
    // the timer wake it.
    const qint64 left = lastFrame_.isValid() ? frameLatestNs() - lastFrame_.nsecsElapsed() : 0;
    frameTimer_->start(static_cast<int>(std::max<qint64>(0, (left + 999'999) / 1'000'000)));
}

void MainWindow::pollLamps() {
    for (auto* l : lamps_)
        if (l->looksChanged()) l->update();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) frameIntervalNs_ = 0;
    if (event->type() == QEvent::UpdateRequest) {
        // Ours or Qt's (which drops ours while its own waits): either way none waits now.
        refreshPosted_.invalidate();
        // Every repaint of the window, also an immediate one (a lamp during an exchange),
        // comes through here: at most one per refresh, the rest wait for the next one.
        // Qt posts no further request while this one is pending, so the dirty regions
        // simply add up until the timer paints them.
        if (!frameDue()) {
            scheduleFrame();
            return true;
        }
        frameTimer_->stop();
        lastFrame_.start();
        // Paced widgets take their models' latest, and lamps are not marked dirty as they
        // change: this refresh shows both as they are, and the surfaces' latest lines.
        syncPending();
        // The refresh looks at the surfaces itself: while the window refreshes more
        // often than the poll, the poll's timer never needs to wake the program.
        pollPictures();
        pictureTimer_->start();
        // What they marked dirty is painted now: a request their marks posted would only
        // come back as an empty refresh, a wake-up of its own.
        QCoreApplication::removePostedEvents(this, QEvent::UpdateRequest);
    }
    return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The program decides how to end (it may ask whether to keep the serial settings).
    if (ctx_.startup) ctx_.startup->Form_QueryUnload();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportWindowState();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) reportWindowState();
}

void MainWindow::reportWindowState() {
    if (!ctx_.mainWindow) return;
    using State = MainWindowLogic::WindowState;
    const Qt::WindowStates s = windowState();
    ctx_.mainWindow->frmMain_Resize(s & Qt::WindowMinimized   ? State::Minimized
                                    : s & Qt::WindowMaximized ? State::Maximized
                                                              : State::Normal);
    // The client area keeps its size whatever the window manager asked for.
    if (!(s & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        size() != QSize(scale_.x(ClientWidthTwips), scale_.y(ClientHeightTwips)))
        resize(scale_.x(ClientWidthTwips), scale_.y(ClientHeightTwips));
}

// --- binding machinery -------------------------------------------------------------

MainWindow::Binding& MainWindow::bind(Control& m, QWidget* w, const Rect& design, std::function<void()> specific) {
    auto b = std::make_unique<Binding>();
    Binding* raw = b.get();
    raw->model = &m;
    raw->widget = w;
    raw->design = design;
    raw->sync = [this, raw, specific = std::move(specific)] {
        const QSignalBlocker block(raw->widget);
        if (raw->widget != this) syncCommon(*raw);
        if (specific) specific();
    };
    m.observer = raw->sync;
    if (!m.name.isEmpty()) w->setObjectName(m.name);
    byModel_[&m] = raw;
    bindings_.push_back(std::move(b));
    raw->sync();
    return *raw;
}

void MainWindow::paceToRefreshes(Binding& b) {
    b.model->observer = [this, raw = &b] {
        // A change of visibility is done at once (a hidden control must not stay seen).
        const bool shownChanged = raw->widget->isHidden() == raw->model->visible();
        if (!shownChanged && raw->lastSync.isValid() && raw->lastSync.nsecsElapsed() < frameIntervalNs()) {
            if (!raw->pending) {
                raw->pending = true;
                pending_.push_back(raw);
            }
            scheduleFrame();
            return;
        }
        raw->lastSync.start();
        raw->sync();
    };
}

void MainWindow::syncPending() {
    std::vector<Binding*> due;
    due.swap(pending_);
    for (Binding* b : due) {
        b->pending = false;
        b->lastSync.start();
        b->sync();
    }
}

void MainWindow::resync(const Control& m) {
    if (auto it = byModel_.find(&m); it != byModel_.end()) it->second->sync();
}

QRect MainWindow::placeOf(const Binding& b) const {
    const Rect& r = b.model->width() > 0 ? b.model->rect() : b.design;
    return scale_.rect(r);
}

void MainWindow::syncCommon(const Binding& b) {
    const QRect g = placeOf(b);
    if (b.widget->geometry() != g) {
        // A label of fixed size posts its parent no layout request with each new text:
        // the window places its widgets itself.
        if (qobject_cast<QLabel*>(b.widget)) b.widget->setFixedSize(g.size());
        b.widget->setGeometry(g);
    }
    if (b.widget->isHidden() == b.model->visible()) b.widget->setVisible(b.model->visible());
    if (b.widget->isEnabled() != b.model->enabled()) b.widget->setEnabled(b.model->enabled());
    if (b.widget->toolTip() != b.model->toolTip) b.widget->setToolTip(b.model->toolTip);
}

QLabel* MainWindow::staticText(const QString& text, QWidget* parent, const Rect& design) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(scale_.rect(design));
    fitCaption(l, font());
    return l;
}

QWidget* MainWindow::panel(Panel& m, QWidget* parent, const Rect& design, PanelLook look) {
    QWidget* w = nullptr;
    if (look == PanelLook::Group) {
        auto* g = new QGroupBox(parent);
        w = g;
        bind(m, w, design, [this, g, &m] {
            g->setTitle(m.caption());
            setName(g, displayText(m.caption()));
            fitCaption(g, font());
        });
    } else {
        auto* fr = new QFrame(parent);
        if (look == PanelLook::Frame) fr->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        w = fr;
        bind(m, w, design, [fr, &m] { setName(fr, accessibleOf(m.caption(), m)); });
    }
    return w;
}

// A title bar above a panel, following the panel's caption and visibility.
QWidget* MainWindow::titleBar(Panel& m, QWidget* parent) {
    auto* t = new QLabel(parent);
    t->setAlignment(Qt::AlignCenter);
    t->setAutoFillBackground(true);
    setRole(t, QPalette::Window, QColor(0, 0, 128));
    setRole(t, QPalette::WindowText, Qt::white);
    QFont bold = font();
    bold.setBold(true);
    auto previous = m.observer;
    auto sync = [this, t, &m, previous, bold] {
        if (previous) previous();
        t->setText(displayText(m.caption()));
        t->setGeometry(scale_.rect(R(m.left(), m.top() - 240, m.width(), 225)));
        t->setVisible(m.visible());
        fitCaption(t, bold);
    };
    m.observer = sync;
    byModel_[&m]->sync = sync;
    sync();
    return t;
}

QWidget* MainWindow::button(Button& m, QWidget* parent, const Rect& design, const QString& glyph,
                            const QString& accessible) {
    auto* b = new QPushButton(parent);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    b->installEventFilter(keyClicker_);
    connect(b, &QPushButton::clicked, this, [&m] { m.userClick(); });
    bind(m, b, design, [this, b, &m, glyph, accessible] {
        const QString text = m.caption().isEmpty() ? glyph : m.caption();
        if (b->text() != text) b->setText(text);
        setName(b, accessible.isEmpty() ? accessibleOf(m.caption(), m) : accessible);
        setRole(b, QPalette::Button, toQColor(m.backColor(), QPalette()));
        fitCaption(b, font());
    });
    return b;
}

QWidget* MainWindow::checkBox(CheckBox& m, QWidget* parent, const Rect& design) {
    QAbstractButton* b = nullptr;
    if (m.pushStyle) {
        auto* pb = new QPushButton(parent);
        pb->setAutoDefault(false);
        pb->setCheckable(true);
        b = pb;
    } else {
        b = new QCheckBox(parent);
    }
    b->setFocusPolicy(Qt::StrongFocus);
    b->installEventFilter(keyClicker_);
    // Toggled, not clicked: an assistive tool's Toggle action toggles without a click.
    connect(b, &QAbstractButton::toggled, this, [&m, this] {
        m.userClick();
        // The widget toggled itself; the model (and its handler) have the last word.
        resync(m);
    });
    bind(m, b, design, [this, b, &m] {
        if (b->text() != m.caption()) b->setText(m.caption());
        fitCaption(b, font());
        b->setChecked(m.value() == 1);
        setName(b, accessibleOf(m.caption(), m));
        const QPalette base;
        setRole(b, m.pushStyle ? QPalette::ButtonText : QPalette::WindowText, toQColor(m.foreColor(), base));
        if (m.pushStyle) setRole(b, QPalette::Button, toQColor(m.backColor(), base));
    });
    return b;
}

QWidget* MainWindow::option(OptionButton& m, QWidget* parent, const Rect& design) {
    auto* r = new QRadioButton(parent);
    // The model keeps the group exclusive; Qt's own exclusivity would act before it.
    r->setAutoExclusive(false);
    installOptionButtonAccessibility();
    r->setFocusPolicy(Qt::StrongFocus);
    r->installEventFilter(keyClicker_);
    // A click on the selected button toggles it off here (no auto-exclusion); the model
    // takes that as a click on the selected option and the mirror selects it again.
    connect(r, &QRadioButton::toggled, this, [&m, this] {
        m.userClick();
        resync(m);
    });
    bind(m, r, design, [this, r, &m] {
        if (r->text() != m.caption()) r->setText(m.caption());
        fitCaption(r, font());
        r->setChecked(m.value());
        setName(r, accessibleOf(m.caption(), m));
    });
    return r;
}

QWidget* MainWindow::label(Label& m, QWidget* parent, const Rect& design, LabelPlace place,
                           const std::optional<QFont>& ownFont) {
    QLabel* l = nullptr;
    if (place == LabelPlace::Panel || place == LabelPlace::Title)
        l = new PanelLabel(parent);
    else
        l = new LayerLabel(parent);
    l->setTextFormat(Qt::PlainText);
    // A readout's caption changes with every record, its font and colours seldom: those
    // are worked out again only when what they follow changed.
    struct Look {
        QFont window;
        double size;
        bool bold;
        Color fore, back;
        bool operator==(const Look&) const = default;
    };
    auto* layered = dynamic_cast<LayerLabel*>(l);
    auto* screen = qobject_cast<PictureWidget*>(parent);
    paceToRefreshes(bind(m, l, design, [this, l, &m, place, ownFont, layered, screen, last = std::optional<Look>(),
                                        font = QFont()]() mutable {
        const QString text = displayText(m.caption());
        if (l->text() != text) {
            l->setText(text);
            if (screen && l->isVisible()) screen->overlayChanged(l->geometry());
        }
        setName(l, accessibleOfShown(text, m));
        const Look look{this->font(), m.fontSize, m.bold, m.foreColor(), m.backColor()};
        if (look != last) {
            last = look;
            font = ownFont.value_or(look.window);
            if (!ownFont) {
                font.setPointSizeF(m.fontSize);
                font.setBold(m.bold || place == LabelPlace::Title);
            }
            // A readout's text is laid out anew with each record: without shaping (kerning,
            // ligatures) that is several times cheaper, and Latin digits and units need none.
            font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
            const QPalette base;
            QColor fore = toQColor(m.foreColor(), base);
            if (m.foreColor() == colors::ButtonText) {
                // Default text on a black drawing surface would vanish.
                if (place == LabelPlace::Picture) fore = Qt::white;
                if (place == LabelPlace::Display) fore = QColor(96, 255, 96);
            }
            setRole(l, QPalette::WindowText, fore);
            const bool fill = m.backColor() != colors::ButtonFace;
            l->setAutoFillBackground(fill);
            if (fill) setRole(l, QPalette::Window, toQColor(m.backColor(), base));
        }
        fitCaption(l, font);
        if (layered) layered->prepare();
    }));
    return l;
}

QWidget* MainWindow::textBox(TextBox& m, QWidget* parent, const Rect& design, const QString& accessible) {
    auto* e = new QLineEdit(parent);
    // Every text the view did not write itself: typing, pasting, undo, an assistive tool.
    connect(e, &QLineEdit::textChanged, this, [&m, this](const QString& t) {
        m.userSetText(t);
        resync(m);
    });
    connect(e, &QLineEdit::returnPressed, this, [&m] { m.userKeyPress(13); });
    e->installEventFilter(new MouseDownForwarder(m, e));
    bind(m, e, design, [e, &m, accessible] {
        // Only a real difference is written, so typing keeps its cursor position.
        if (e->text() != m.text()) e->setText(m.text());
        setName(e, !accessible.isEmpty() ? accessible : accessibleOf({}, m));
        setRole(e, QPalette::Text, toQColor(m.foreColor(), QPalette()));
    });
    return e;
}

QWidget* MainWindow::comboBox(ComboBox& m, QWidget* parent, const Rect& design) {
    auto* c = new QComboBox(parent);
    c->setMaxVisibleItems(12);
    connect(c, &QComboBox::currentIndexChanged, this, [&m, this](int i) {
        if (i >= 0 && i < m.listCount()) m.userSelect(i);
        resync(m);
    });
    bind(m, c, design, [this, c, &m] {
        QStringList shown;
        for (int i = 0; i < c->count(); ++i) shown << c->itemText(i);
        if (shown != m.items()) {
            c->clear();
            c->addItems(m.items());
        }
        if (c->currentIndex() != m.listIndex()) c->setCurrentIndex(m.listIndex());
        setName(c, accessibleOf({}, m));
        fitCaption(c, font());
    });
    return c;
}

QWidget* MainWindow::slider(Slider& m, QWidget* parent, const Rect& design) {
    auto* s = new QSlider(m.vertical ? Qt::Vertical : Qt::Horizontal, parent);
    // Vertical sliders have their minimum at the top, as the instrument's positions do.
    if (m.vertical) {
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
    }
    // One value per release of a drag: each reported value becomes one command.
    s->setTracking(false);
    s->setFocusPolicy(Qt::StrongFocus);
    connect(s, &QSlider::valueChanged, this, [&m, this](int v) {
        if (v >= m.min() && v <= m.max() && v != m.value()) m.userSetValue(v);
        resync(m);
    });
    bind(m, s, design, [s, &m] {
        if (s->minimum() != m.min() || s->maximum() != m.max()) s->setRange(m.min(), m.max());
        s->setSingleStep(m.smallChange);
        s->setPageStep(m.largeChange);
        if (s->value() != m.value()) s->setValue(m.value());
        setName(s, accessibleOf({}, m));
    });
    return s;
}

QWidget* MainWindow::progress(ProgressBar& m, QWidget* parent, const Rect& design) {
    auto* p = new QProgressBar(parent);
    p->setTextVisible(false);
    bind(m, p, design, [p, &m] {
        if (p->minimum() != m.min() || p->maximum() != m.max()) p->setRange(m.min(), m.max());
        if (p->value() != m.value()) p->setValue(m.value());
        setName(p, accessibleOf({}, m));
    });
    return p;
}

QWidget* MainWindow::lamp(Lamp& m, QWidget* parent, const Rect& design) {
    auto* w = new LampWidget(m, parent);
    lamps_.push_back(w);
    // An exchange that keeps the event loop waiting past a refresh still shows the lamp:
    // the overdue refresh is painted from within it. Otherwise the refresh after the
    // exchange shows the lamp as it is by then, with the exchange's record.
    m.onRefresh = [this, w] {
        if (frameOverdue())
            w->repaintChanged();
        else
            scheduleFrame();
    };
    Binding& b = bind(m, w, design, [this, w, &m] {
        setName(w, m.caption.isEmpty() ? m.name : m.caption);
        fitCaption(w, font());
        w->modelChanged();
    });
    // A lamp changes colour four times an exchange: that alone waits for the next
    // refresh, without the rest of the binding's work.
    auto full = b.sync;
    struct Seen {
        QString caption;
        Rect rect;
        bool visible, enabled;
        QString toolTip;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [&m] { return Seen{m.caption, m.rect(), m.visible(), m.enabled(), m.toolTip}; };
    b.sync = [this, w, full, seen, last = seen()]() mutable {
        if (const Seen now = seen(); now != last) {
            last = now;
            full();
            return;
        }
        if (w->looksChanged()) scheduleFrame();
    };
    m.observer = b.sync;
    return w;
}

PictureWidget* MainWindow::picture(PictureSurface& m, QWidget* parent, const Rect& design, QPoint origin) {
    auto* p = new PictureWidget(m, parent, origin);
    pictures_.push_back(p);
    paceToRefreshes(bind(m, p, design, [this, p, &m] {
        setName(p, m.toolTip.isEmpty() ? m.name : m.toolTip);
        // Marked dirty by the next refresh, once for all the records that came before it.
        p->markStale();
        scheduleFrame();
    }));
    return p;
}

// --- the window's parts --------------------------------------------------------------

void MainWindow::buildTabs() {
    tabBar_ = new QTabBar(this);
    tabBar_->setObjectName(QStringLiteral("SSTab1"));
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    tabPage_ = new QFrame(this);
    static_cast<QFrame*>(tabPage_)->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    tabPage_->setAutoFillBackground(true);
    // A click, the arrow keys on the focused strip and an assistive tool's Press on a tab
    // all change the current tab; the model decides (a disabled control keeps its tab).
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && i != f_.SSTab1.tab()) f_.SSTab1.userSelect(i);
        resync(f_.SSTab1);
    });
    // Ctrl+Tab and Ctrl+PgDn go to the next tab, with Shift or PgUp to the previous one.
    auto step = [this](int by) {
        const int n = f_.SSTab1.tabs();
        if (n > 1) f_.SSTab1.userSelect((f_.SSTab1.tab() + by + n) % n);
        resync(f_.SSTab1);
    };
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(1); });
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(-1); });
    auto& m = f_.SSTab1;
    auto* t = tabBar_;
    bind(m, t, {}, [this, t, &m] {
        while (t->count() < m.tabs()) t->addTab(QString());
        while (t->count() > m.tabs()) t->removeTab(t->count() - 1);
        for (int i = 0; i < m.tabs(); ++i) {
            if (t->tabText(i) != m.tabCaption(i)) t->setTabText(i, m.tabCaption(i));
        }
        if (t->currentIndex() != m.tab()) t->setCurrentIndex(m.tab());
        setName(t, QStringLiteral("Views"));
        const int strip = std::max(t->sizeHint().height(), scale_.y(300));
        const QRect area = scale_.rect(m.rect());
        t->setGeometry(area.left(), area.top(), std::min(area.width(), t->sizeHint().width()), strip);
        tabPage_->setGeometry(area.left(), area.top() + strip - 1, area.width(), area.height() - strip + 1);
        tabPage_->setVisible(m.visible());
        tabPage_->setEnabled(m.enabled());
    });
    tabBar_->raise();
}

void MainWindow::buildStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    static const char* const purposes[StatusBar::PanelCount] = {"Messages", "Link", "Link state", "Date", "Time"};
    for (int n = 1; n <= StatusBar::PanelCount; ++n) {
        // Panel 1 takes what the others leave, so a long path there is cut in its middle.
        auto* l = new StatusPanel(QStringLiteral("Status bar: %1").arg(QLatin1String(purposes[n - 1])),
                                  n == 1 ? Qt::ElideMiddle : Qt::ElideNone, statusBar_);
        l->setObjectName(QStringLiteral("StatusBar1.Panel%1").arg(n));
        l->setMinimumWidth(scale_.x(n == 1 ? 1000 : 1300));
        if (n == 1)
            statusBar_->addWidget(l, 1);
        else
            statusBar_->addPermanentWidget(l);
        statusPanels_.push_back(l);
    }
    auto& m = f_.StatusBar1;
    bind(m, statusBar_, {}, [this, &m] {
        // Panels 4 and 5 are the status bar's own date and time.
        for (int n = 1; n <= 3; ++n)
            statusPanels_[static_cast<size_t>(n - 1)]->setFullText(m.panel(n), m.panelToolTip(n));
    });
}

void MainWindow::buildGrid(QWidget* parent, const Rect& design) {
    auto& m = f_.grdLog;
    gridView_ = new QTableView(parent);
    gridModel_ = new GridTableModel(m, gridView_);
    gridView_->setModel(gridModel_);
    gridView_->verticalHeader()->hide();
    gridView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridView_->verticalHeader()->setDefaultSectionSize(scale_.y(240));
    gridView_->horizontalHeader()->setHighlightSections(false);
    gridView_->setSelectionMode(QAbstractItemView::SingleSelection);
    gridView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridView_->setWordWrap(false);
    gridView_->setAlternatingRowColors(true);
    gridView_->setCornerButtonEnabled(false);
    for (auto* corner : gridView_->findChildren<QAbstractButton*>()) setName(corner, QStringLiteral("Log grid corner"));
    connect(gridView_, &QTableView::clicked, this, [&m] { m.userClick(); });
    auto applyShape = [this, &m] {
        // The last column takes what is left, so the grid needs no horizontal scrolling
        // when the widths add up to about the grid's own width.
        QHeaderView* header = gridView_->horizontalHeader();
        const int cols = std::min(m.cols(), gridModel_->columnCount());
        for (int c = 0; c < cols; ++c) {
            header->setSectionResizeMode(c, c + 1 < cols ? QHeaderView::Interactive : QHeaderView::Stretch);
            if (c + 1 < cols) gridView_->setColumnWidth(c, scale_.x(m.colWidth(c)));
        }
    };
    gridModel_->onShapeChanged = applyShape;
    gridModel_->onTopRowChanged = [this](int gridRow) {
        const int row = gridModel_->tableRow(gridRow);
        if (row >= 0 && row < gridModel_->rowCount())
            gridView_->scrollTo(gridModel_->index(row, 0), QAbstractItemView::PositionAtTop);
    };
    applyShape();
    bind(m, gridView_, design, [this, &m] { setName(gridView_, m.name); });
}

void MainWindow::buildScopeScreen(QWidget* parent) {
    QWidget* scr = picture(f_.picScope, parent, {});
    for (auto& l : f_.posDV) label(l, scr, {}, LabelPlace::Picture);
    label(f_.posT, scr, {}, LabelPlace::Picture);
    label(f_.markT, scr, {}, LabelPlace::Picture);
    label(f_.lblDmm, scr, {}, LabelPlace::Picture);
    label(f_.panAfn, scr, {}, LabelPlace::Picture);
    for (auto& l : f_.lblSinf) label(l, scr, {}, LabelPlace::Picture);
}

void MainWindow::buildScopeControls(QWidget* page) {
    QWidget* pan = panel(f_.panScon, page, {}, PanelLook::Frame);
    for (int k = 0; k < 3; ++k) panel(f_.picScon[k], pan, {}, PanelLook::Plain);
    for (int k = 0; k < 3; ++k) titleBar(f_.picScon[k], pan);
    for (int k = 0; k < 2; ++k) {
        QWidget* ch = widgetOf(f_.picScon[k]);
        static_cast<QFrame*>(ch)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        const int w = f_.picScon[k].width();
        label(f_.lblVd[k], ch, R(60, 100, w - 480, 255));
        button(f_.cmdVu[k], ch, R(60, 420, 390, 300), QStringLiteral("\u25B2"));
        button(f_.cmdVd[k], ch, R(480, 420, 390, 300), QStringLiteral("\u25BC"));
        checkBox(f_.chkVac[k], ch, R(60, 900, w - 480, 255));
        checkBox(f_.chkVat[k], ch, R(60, 1260, w - 480, 255));
        checkBox(f_.chkVof[k], ch, R(60, 1620, w - 480, 255));
        slider(f_.sldPosV[k], ch, R(w - 390, 60, 330, 2280));
    }
    QWidget* ht = widgetOf(f_.picScon[2]);
    static_cast<QFrame*>(ht)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label(f_.lblHd, ht, R(60, 100, 1000, 255));
    button(f_.cmdTud[0], ht, R(60, 420, 450, 300), QStringLiteral("\u25B2"));
    button(f_.cmdTud[1], ht, R(540, 420, 450, 300), QStringLiteral("\u25BC"));
    checkBox(f_.chkHat, ht, R(1040, 440, 570, 255));
    slider(f_.sldPosH, ht, R(60, 880, 1500, 300));
    checkBox(f_.chkAt, ht, R(60, 1320, 760, 255));
    checkBox(f_.chkSgl, ht, R(60, 1640, 760, 255));
    button(f_.cmdSlp, ht, R(60, 1980, 450, 300));
    for (int i = 0; i < 3; ++i) option(f_.optTS[i], ht, R(860, 1320 + i * 320, 700, 255));
    slider(f_.trgLvl, ht, R(1620, 60, 330, 2280));

    // The function group is wide enough for its title; the memory group packs its rows.
    QWidget* fun = panel(f_.fraFun, pan, R(120, 2820, 2160, 1230), PanelLook::Group);
    comboBox(f_.cmbFun, fun, R(120, 380, 1920, 315));
    for (auto& l : f_.lblMeas) label(l, fun, {});
    QWidget* mem = panel(f_.fraMem, pan, R(2400, 2820, 2460, 1230), PanelLook::Group);
    staticText(QStringLiteral("Mem Page"), mem, R(120, 300, 820, 255));
    textBox(f_.txtMad, mem, R(940, 270, 420, 300), QStringLiteral("Mem Page"));
    button(f_.madUD[0], mem, R(1400, 270, 360, 300), QStringLiteral("\u25BC"), QStringLiteral("Page Down"));
    button(f_.madUD[1], mem, R(1780, 270, 360, 300), QStringLiteral("\u25B2"), QStringLiteral("Page Up"));
    checkBox(f_.chkMld, mem, R(120, 620, 900, 255));
    checkBox(f_.chkMhld, mem, R(1100, 620, 900, 255));
    staticText(QStringLiteral("File:"), mem, R(120, 910, 380, 255));
    textBox(f_.txtFn[0], mem, R(500, 880, 860, 300), QStringLiteral("Scope file name"));
    button(f_.cmdSave[0], mem, R(1390, 880, 500, 300), {}, QStringLiteral("Save waveform"));
    button(f_.cmdLoad[0], mem, R(1910, 880, 500, 300), {}, QStringLiteral("Load waveform"));
}

void MainWindow::buildMeter(QWidget* parent) {
    QWidget* dmm = new QFrame(parent);
    auto& pic = f_.picDmm;
    bind(pic, dmm, {}, [dmm, &pic] { setName(dmm, pic.name); });
    // The meter display: the surface's own display list on black, with the reading.
    const Rect lcdRect = R(120, 60, 4455, 1140);
    auto* lcd = new PictureWidget(pic, dmm, QPoint(lcdRect.left, lcdRect.top));
    lcd->setGeometry(scale_.rect(lcdRect));
    lcd->setObjectName(QStringLiteral("picDmm.display"));
    pictures_.push_back(lcd);
    QFont big(font());
    big.setFamily(QStringLiteral("DejaVu Sans Mono"));
    big.setPointSizeF(30);
    big.setBold(true);
    auto* reading = static_cast<QLabel*>(label(f_.dmmMrdg, lcd, R(120, 60, 3300, 1020), LabelPlace::Display, big));
    reading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont mid(font());
    mid.setPointSizeF(13);
    mid.setBold(true);
    auto* range = static_cast<QLabel*>(label(f_.dmmMrge, lcd, R(3480, 560, 900, 480), LabelPlace::Display, mid));
    range->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Function buttons in two rows of four, so every caption shows in full.
    for (int i = 0; i < 8; ++i) option(f_.optFun[i], dmm, R(120 + (i % 4) * 900, 1250 + (i / 4) * 280, 880, 270));
    checkBox(f_.chkDmAt, dmm, R(3720, 1250, 800, 270));
    button(f_.mrgUD[0], dmm, R(3720, 1520, 390, 290), QStringLiteral("\u25BC"), QStringLiteral("Range Down"));
    button(f_.mrgUD[1], dmm, R(4130, 1520, 390, 290), QStringLiteral("\u25B2"), QStringLiteral("Range Up"));

    // Lower part: the logger panel, the statistics panel or the setting panel.
    const Rect lower = R(120, 1880, 4455, 1560);
    QWidget* log = panel(f_.picSwin[0], dmm, lower, PanelLook::Frame);
    for (int i = 0; i < 4; ++i) label(f_.lblSrdg[i], log, R(60, 110 + i * 360, 1500, 255));
    option(f_.optLog[0], log, R(1620, 100, 800, 255));
    option(f_.optLog[1], log, R(2440, 100, 800, 255));
    for (int i = 0; i < 3; ++i)
        textBox(f_.txtLog[i], log, R(1620, 80 + (i + 1) * 360, 1000, 300), displayText(f_.lblSrdg[i + 1].caption()));
    QWidget* stm = panel(f_.picStm, log, R(1620, 1160, 1620, 320), PanelLook::Plain);
    button(f_.cmdSud[0], stm, R(0, 0, 300, 300), {}, QStringLiteral("Shorter span"));
    label(f_.lblStm, stm, R(340, 30, 900, 255));
    button(f_.cmdSud[1], stm, R(1280, 0, 300, 300), {}, QStringLiteral("Longer span"));
    button(f_.cmdLog[0], log, R(3300, 80, 1050, 300));
    checkBox(f_.chkLog1, log, R(3300, 440, 1050, 300));
    checkBox(f_.chkLog0, log, R(3300, 800, 1050, 300));
    button(f_.cmdLog[1], log, R(3300, 1160, 1050, 300));

    QWidget* stats = panel(f_.picSwin[1], dmm, lower, PanelLook::Frame);
    for (int i = 0; i < 5; ++i) {
        label(f_.lblXrdg[i], stats, R(60, 100 + i * 290, 1700, 255));
        label(f_.lblYdg[i], stats, R(1800, 100 + i * 290, 1400, 255));
    }
    button(f_.cmdSub[0], stats, R(3300, 80, 1050, 300));
    checkBox(f_.chkSub, stats, R(3300, 440, 1050, 300));
    checkBox(f_.chkHold, stats, R(3300, 820, 1050, 255));
    button(f_.cmdSetup, stats, R(3300, 1160, 1050, 300));

    QWidget* set = panel(f_.picSet, dmm, lower, PanelLook::Frame);
    label(f_.lblSet[0], set, R(60, 130, 1200, 255));
    textBox(f_.txtSet[0], set, R(1300, 100, 1500, 300), QStringLiteral("Reference or HI limit"));
    label(f_.lblSet[1], set, R(60, 530, 1200, 255));
    textBox(f_.txtSet[1], set, R(1300, 500, 1500, 300), QStringLiteral("LO limit"));
    button(f_.cmdSet[0], set, R(3300, 100, 1050, 300));
    button(f_.cmdSet[1], set, R(3300, 500, 1050, 300));
}

void MainWindow::buildLogger(QWidget* page) {
    QWidget* pan = panel(f_.panDlog, page, {}, PanelLook::Frame);
    auto* title = static_cast<QLabel*>(label(f_.lblDttl, pan, R(120, 90, 1800, 255), LabelPlace::Title));
    title->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    staticText(QStringLiteral("Display Mode"), pan, R(2000, 90, 1000, 255));
    comboBox(f_.cmbDmod, pan, R(3000, 60, 1900, 315));
    buildGrid(pan, R(120, 460, 4815, 3080));

    QWidget* trd = panel(f_.panTrd, pan, R(120, 430, 4815, 3140), PanelLook::Plain);
    QWidget* plot = picture(f_.picTrd, trd, {});
    // Scale labels beside the frame's dotted lines and below it.
    const Rect places[8] = {R(60, 1170, 660, 255),   R(60, 570, 660, 255),    R(60, 1770, 660, 255),
                            R(2700, 2420, 700, 255), R(3400, 2420, 700, 255), R(0, 0, 0, 0),
                            R(750, 2420, 700, 255),  R(1450, 2420, 900, 255)};
    for (int i = 0; i < 8; ++i) {
        QWidget* l = label(f_.vdtrd[i], plot, places[i], LabelPlace::Picture);
        if (i <= 2) static_cast<QLabel*>(l)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    progress(f_.barTrd, trd, R(0, 3030, 4670, 100));

    staticText(QStringLiteral("File:"), pan, R(120, 3710, 380, 255));
    textBox(f_.txtFn[1], pan, R(500, 3680, 1200, 300), QStringLiteral("Logger file name"));
    button(f_.cmdSave[1], pan, R(1740, 3680, 600, 300), {}, QStringLiteral("Save log"));
    button(f_.cmdLoad[1], pan, R(2380, 3680, 600, 300), {}, QStringLiteral("Load log"));
    button(f_.cmdLprt, pan, R(3020, 3680, 600, 300));
    option(f_.optFmt[0], pan, R(3700, 3700, 600, 255));
    option(f_.optFmt[1], pan, R(4320, 3700, 600, 255));
}

}  // namespace rovozo::ui
