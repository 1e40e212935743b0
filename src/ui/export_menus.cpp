#include "ui/export_menus.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QShortcut>
#include <QTableView>

#include <algorithm>

#include "app/window_program.h"
#include "formats/log_csv.h"
#include "logger/trend_csv.h"
#include "platform/safe_write.h"
#include "files/surface_svg.h"
#include "scope/scope_measurements.h"
#include "formats/waveform_csv.h"
#include "formats/trend_session.h"
#include "formats/waveform_session.h"
#include "ui/main_window.h"
#include "ui/picture_widget.h"

namespace rovozo::ui {

namespace {

const QString CsvFilter = QStringLiteral("CSV file (*.csv)|*.csv");
const QString SessionFilter = QStringLiteral("sigrok session (*.sr)|*.sr");
const QString SessionText = QStringLiteral("Export as sigrok session\u2026");

Color toColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

}  // namespace

QString pictureFilter() { return QStringLiteral("PNG picture (*.png)|*.png|SVG picture (*.svg)|*.svg"); }

ExportMenus::ExportMenus(WindowProgram& ctx, MainWindow& window) : QObject(&window), ctx_(ctx), window_(window) {
    auto make = [this](const QString& text, const QString& name, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QWidget* scope = window.pictureOf(ctx.form.picScope);
    QWidget* trend = window.pictureOf(ctx.form.picTrd);
    QTableView* grid = window.gridView();

    if (scope) {
        scopePicture = make(QStringLiteral("Save Picture As\u2026"), QStringLiteral("scopePicture"),
                            [this, scope] { savePicture(scope); });
        scopeCsv = make(QStringLiteral("Export Waveform as CSV\u2026"), QStringLiteral("scopeCsv"),
                        [this] { saveScopeCsv(); });
        scopeSession = make(SessionText, QStringLiteral("scopeSession"), [this] { saveScopeSession(); });
        attach(scope, {scopePicture, scopeCsv, scopeSession});
    }
    if (trend) {
        trendPicture = make(QStringLiteral("Save Picture As\u2026"), QStringLiteral("trendPicture"),
                            [this, trend] { savePicture(trend); });
        trendCsv =
            make(QStringLiteral("Export Trend as CSV\u2026"), QStringLiteral("trendCsv"), [this] { saveTrendCsv(); });
        trendSession = make(SessionText, QStringLiteral("trendSession"), [this] { saveTrendSession(); });
        attach(trend, {trendPicture, trendCsv, trendSession});
    }
    if (grid) {
        gridCsv = make(QStringLiteral("Export as CSV\u2026"), QStringLiteral("gridCsv"), [this] { saveGridCsv(); });
        gridSession = make(SessionText, QStringLiteral("gridSession"), [this] { saveGridSession(); });
        attach(grid, {gridCsv, gridSession});
    }
}

void ExportMenus::attach(QWidget* widget, const std::vector<QAction*>& actions) {
    auto* menu = new QMenu(widget);
    for (QAction* a : actions) {
        menu->addAction(a);
        widget->addAction(a);
    }
    menus_.emplace_back(widget, menu);
    // The pictures take focus only from the keyboard, so that keyboard users can reach
    // the menu; clicks keep the focus where it was.
    if (widget->focusPolicy() == Qt::NoFocus) widget->setFocusPolicy(Qt::TabFocus);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint& p) { popup(widget, p); });
    // The Menu key raises a context-menu request by itself; Shift+F10 does not.
    auto* key = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), widget);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, widget] { popup(widget, widget->rect().center()); });
}

QMenu* ExportMenus::menuFor(QWidget* widget) const {
    for (const auto& [w, m] : menus_)
        if (w == widget) return m;
    return nullptr;
}

void ExportMenus::popup(QWidget* widget, const QPoint& local) {
    QMenu* menu = menuFor(widget);
    if (!menu) return;
    // A scroll area reports positions in its viewport.
    QWidget* origin = widget;
    if (auto* view = qobject_cast<QAbstractScrollArea*>(widget)) origin = view->viewport();
    menu->popup(origin->mapToGlobal(local));
}

QByteArray ExportMenus::pngOf(QWidget* surfaceWidget) {
    const QImage image = surfaceWidget->grab().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

QByteArray ExportMenus::svgOf(QWidget* surfaceWidget) const {
    auto* picture = qobject_cast<PictureWidget*>(surfaceWidget);
    if (!picture) return {};
    const TwipScale& s = window_.scale();
    auto twipsX = [&s](int px) { return static_cast<int>(std::lround(px * TwipsPerInch / s.dpiX)); };
    auto twipsY = [&s](int px) { return static_cast<int>(std::lround(px * TwipsPerInch / s.dpiY)); };
    // The readouts exactly as the window shows them: the labels over the surface.
    std::vector<SvgLabel> labels;
    for (QLabel* l : picture->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->isHidden() || l->text().isEmpty()) continue;
        SvgLabel t;
        t.text = l->text();
        const QRect g = l->geometry();
        t.left = twipsX(g.left());
        t.top = twipsY(g.top());
        t.width = twipsX(g.width());
        t.height = twipsY(g.height());
        t.color = toColor(l->palette().color(QPalette::WindowText));
        t.fontSize = l->font().pointSizeF() > 0 ? l->font().pointSizeF() : 8.25;
        t.bold = l->font().bold();
        if (l->alignment() & Qt::AlignRight)
            t.align = SvgLabel::Align::Right;
        else if (l->alignment() & Qt::AlignHCenter)
            t.align = SvgLabel::Align::Center;
        labels.push_back(t);
    }
    return surfaceSvg(picture->model(), labels, twipsX(picture->width()), twipsY(picture->height()));
}

void ExportMenus::savePicture(QWidget* surfaceWidget) {
    auto chosen = ctx_.svc.dialogs->saveFile(pictureFilter(), QStringLiteral("png"));
    if (!chosen || chosen->isEmpty()) return;
    QString path = *chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool svg = suffix == QLatin1String("svg");
    // A PNG is never written under another picture type's name.
    if (!svg && suffix != QLatin1String("png")) path += QStringLiteral(".png");
    const QByteArray bytes = svg ? svgOf(surfaceWidget) : pngOf(surfaceWidget);
    if (bytes.isEmpty()) {
        tell(QStringLiteral("The picture could not be made; nothing was written."));
        return;
    }
    write(path, bytes);
}

void ExportMenus::saveScopeCsv() {
    const auto& record = ctx_.measurements ? ctx_.measurements->lastRecord() : std::nullopt;
    if (!record) {
        tell(QStringLiteral("No waveform has been shown yet; there is nothing to export."));
        return;
    }
    // Copied now: a record arriving while the dialog is open does not change what is written.
    const ScopeMeasurements::Record shown = *record;
    auto path = ctx_.svc.dialogs->saveFile(CsvFilter, QStringLiteral("csv"));
    if (!path || path->isEmpty()) return;
    write(*path, wfmcsv::document(shown.data()));
}

void ExportMenus::saveTrendCsv() {
    const auto& buf = ctx_.log.TrendBuf;
    // A run that has not begun leaves every entry empty.
    if (std::all_of(buf.begin(), buf.end(), [](const QString& e) { return e.isEmpty(); })) {
        tell(QStringLiteral("The trend plot holds no points; there is nothing to export."));
        return;
    }
    const QByteArray csv = rovozo::trendCsv(ctx_.form, ctx_.log);
    auto path = ctx_.svc.dialogs->saveFile(CsvFilter, QStringLiteral("csv"));
    if (!path || path->isEmpty()) return;
    write(*path, csv);
}

void ExportMenus::saveGridCsv() {
    if (logGridEnd(ctx_.form.grdLog) <= 1) {
        tell(QStringLiteral("The log holds no records; there is nothing to export."));
        return;
    }
    const QByteArray csv = logGridCsv(ctx_.form.grdLog);
    auto path = ctx_.svc.dialogs->saveFile(CsvFilter, QStringLiteral("csv"));
    if (!path || path->isEmpty()) return;
    write(*path, csv);
}

void ExportMenus::saveScopeSession() {
    const auto& record = ctx_.measurements ? ctx_.measurements->lastRecord() : std::nullopt;
    if (!record) {
        tell(QStringLiteral("No waveform has been shown yet; there is nothing to export."));
        return;
    }
    QString why;
    const auto session = wfmsession::session(record->data(), &why);
    writeSession(session, why);
}

void ExportMenus::saveTrendSession() {
    const auto& buf = ctx_.log.TrendBuf;
    if (std::all_of(buf.begin(), buf.end(), [](const QString& e) { return e.isEmpty(); })) {
        tell(QStringLiteral("The trend plot holds no points; there is nothing to export."));
        return;
    }
    QString why;
    const auto& f = ctx_.form;
    const auto session =
        trendfile::session({f.vdtrd[7].caption(), f.vdtrd[1].caption(), f.vdtrd[3].caption()}, ctx_.log.TrendBuf, &why);
    writeSession(session, why);
}

void ExportMenus::saveGridSession() {
    if (logGridEnd(ctx_.form.grdLog) <= 1) {
        tell(QStringLiteral("The log holds no records; there is nothing to export."));
        return;
    }
    QString why;
    const auto session =
        sigrok::logGridSession(ctx_.form.grdLog, sigrok::loggerSecondsPerRecord(ctx_.form.txtLog[0].text()), &why);
    writeSession(session, why);
}

void ExportMenus::writeSession(const std::optional<sigrok::Session>& session, const QString& why) {
    // Made before the dialog: what is written is what was shown when the menu was used.
    if (!session) {
        tell(why + QStringLiteral("; nothing was written."));
        return;
    }
    QString failure;
    const QByteArray bytes = sigrok::archive(*session, &failure);
    if (bytes.isEmpty()) {
        tell(failure + QStringLiteral("; nothing was written."));
        return;
    }
    auto path = ctx_.svc.dialogs->saveFile(SessionFilter, QStringLiteral("sr"));
    if (!path || path->isEmpty()) return;
    write(*path, bytes);
}

void ExportMenus::write(const QString& path, const QByteArray& bytes) {
    QString why;
    if (writeWholeFile(path, bytes, &why) != WriteFailure::None)
        tell(why + QStringLiteral(".\nAn earlier file of that name is unchanged."));
}

void ExportMenus::tell(const QString& text) {
    ctx_.svc.dialogs->message(text, ctx_.form.frmMain.caption(), MsgIcon::Exclamation, MsgButtons::Ok);
}

}  // namespace rovozo::ui
