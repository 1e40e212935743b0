// The export actions of the window's context menus write what the window shows.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "app/window_program.h"
#include "protocol/waveform_record.h"
#include "exports/record_builder.h"
#include "scope/waveform.h"
#include "support/fakes.h"
#include "support/sigrok_reader.h"
#include "ui/export_menus.h"
#include "ui/main_window.h"
#include "ui/picture_widget.h"

namespace rovozo::ui {
namespace {

class ExportMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = std::make_unique<WindowProgram>(fakes.services());
        ctx->waveform->tokenSink = [](const QString&) {};
        window = std::make_unique<MainWindow>(*ctx);
        menus = window->findChild<ExportMenus*>();
        ASSERT_NE(menus, nullptr);
        window->show();
        ASSERT_TRUE(dir.isValid());
    }
    void drawRecord(const test::RecordCodes& codes = {}) {
        ctx->ch.RxUpdate = true;
        ctx->form.chkVof[0].setValue(1);
        ctx->form.chkVof[1].setValue(1);
        ctx->ch.RxUpdate = false;
        const auto rec = test::makeRecord(
            codes, [](int k) { return 40 + k % 25; }, [](int k) { return k % 50 < 25 ? 60 : 100; });
        std::copy_n(rec.begin(), rec.size(), ctx->ch.RxBuf.begin());
        ctx->waveform->dspWfm(protocol::WaveformRecord(ctx->ch.RxBuf.data()));
        window->pollPictures();
    }
    // Fills the log grid with logged rows (record, time, reading) and the empty row that
    // ends them.
    void logRows(const std::vector<std::array<const char*, 3>>& rows) {
        Grid& g = ctx->form.grdLog;
        if (g.cols() < 4) g.setCols(4);
        if (g.rows() < static_cast<int>(rows.size()) + 2) g.setRows(static_cast<int>(rows.size()) + 2);
        int row = 1;
        for (const auto& r : rows) {
            for (int col = 0; col < 3; ++col)
                g.setTextMatrix(row, col, QString::fromLatin1(r[static_cast<size_t>(col)]));
            ++row;
        }
        g.setTextMatrix(row, 0, QString());
    }
    // Triggers `action` with the file dialog answering `name` in the temporary folder.
    QString trigger(QAction* action, const QString& name) {
        const QString path = dir.filePath(name);
        fakes.dialogs.files.push_back(path);
        EXPECT_NE(action, nullptr);
        if (action) action->trigger();
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    PictureWidget* scope() const { return window->pictureOf(ctx->form.picScope); }
    PictureWidget* trend() const { return window->pictureOf(ctx->form.picTrd); }

    test::FakeServices fakes;
    std::unique_ptr<WindowProgram> ctx;
    std::unique_ptr<MainWindow> window;
    ExportMenus* menus = nullptr;
    QTemporaryDir dir;
};

struct MenuCase {
    const char* name;
    std::function<QWidget*(MainWindow&, MainForm&)> widget;
    QStringList actions;
};

TEST_F(ExportMenusTest, MeasurementReadoutsAreLabelsInTheFunctionGroup) {
    drawRecord();
    QTest::qWait(2 * window->frameIntervalMs());  // the readouts show at the next refresh
    for (int k = 0; k < 2; ++k) {
        auto* l = qobject_cast<QLabel*>(window->widgetOf(ctx->form.lblMeas[static_cast<size_t>(k)]));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->parentWidget(), window->widgetOf(ctx->form.fraFun));
        EXPECT_FALSE(l->isHidden());
        EXPECT_EQ(l->text(), ctx->form.lblMeas[static_cast<size_t>(k)].caption());
        EXPECT_FALSE(l->accessibleName().isEmpty());
        EXPECT_TRUE(l->toolTip().contains("peak-to-peak"));
        // Inside the group, below the function selector.
        const QWidget* combo = window->widgetOf(ctx->form.cmbFun);
        EXPECT_GE(l->geometry().top(), combo->geometry().bottom());
        EXPECT_TRUE(l->parentWidget()->rect().contains(l->geometry()));
    }
    ctx->ch.RxUpdate = true;
    ctx->form.chkVof[1].setValue(0);
    ctx->ch.RxUpdate = false;
    ctx->waveform->dspWfm(protocol::WaveformRecord(ctx->ch.RxBuf.data()));
    QTest::qWait(2 * window->frameIntervalMs());
    EXPECT_TRUE(window->widgetOf(ctx->form.lblMeas[1])->isHidden());
}

class MenuEntries : public ExportMenusTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuEntries, OfferTheExports) {
    QWidget* w = GetParam().widget(*window, ctx->form);
    ASSERT_NE(w, nullptr);
    QMenu* menu = menus->menuFor(w);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, GetParam().actions);
    EXPECT_EQ(w->contextMenuPolicy(), Qt::CustomContextMenu);
    // Reachable from the keyboard: the widget takes focus by Tab.
    EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus);
    // Each action is also on the widget itself.
    EXPECT_EQ(w->actions().size(), GetParam().actions.size());

    // The Menu key (a keyboard context-menu event) opens the menu.
    const QPoint centre = w->rect().center();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, centre, w->mapToGlobal(centre));
    QApplication::sendEvent(w, &key);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // Shift+F10 opens it as well while the focus is in the widget.
    const auto shortcuts = w->findChildren<QShortcut*>();
    const bool shiftF10 = std::any_of(shortcuts.begin(), shortcuts.end(), [](QShortcut* k) {
        return k->key() == QKeySequence(Qt::SHIFT | Qt::Key_F10) && k->context() == Qt::WidgetWithChildrenShortcut;
    });
    EXPECT_TRUE(shiftF10);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, MenuEntries,
    ::testing::Values(
        MenuCase{"scope",
                 [](MainWindow& w, MainForm& f) -> QWidget* { return w.pictureOf(f.picScope); },
                 {QString::fromUtf8("Save Picture As\u2026"), QString::fromUtf8("Export Waveform as CSV\u2026"),
                  QString::fromUtf8("Export as sigrok session\u2026")}},
        MenuCase{"trend",
                 [](MainWindow& w, MainForm& f) -> QWidget* { return w.pictureOf(f.picTrd); },
                 {QString::fromUtf8("Save Picture As\u2026"), QString::fromUtf8("Export Trend as CSV\u2026"),
                  QString::fromUtf8("Export as sigrok session\u2026")}},
        MenuCase{"grid",
                 [](MainWindow& w, MainForm&) -> QWidget* { return w.gridView(); },
                 {QString::fromUtf8("Export as CSV\u2026"), QString::fromUtf8("Export as sigrok session\u2026")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportMenusTest, ScopePngIsTheScreenAsShown) {
    drawRecord();
    const QString path = trigger(menus->scopePicture, "screen.png");
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    QImage img;
    ASSERT_TRUE(img.load(path));
    EXPECT_EQ(img.size(), scope()->grab().size());
    // The red trace is in the picture.
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x) red = img.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

struct NameCase {
    const char* name;
    QString chosen, written;
};

class PictureName : public ExportMenusTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PictureName, GetsAPictureSuffix) {
    drawRecord();
    trigger(menus->scopePicture, GetParam().chosen);
    QImage img;
    EXPECT_TRUE(img.load(dir.filePath(GetParam().written), "PNG"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{GetParam().written});
}

INSTANTIATE_TEST_SUITE_P(Names, PictureName,
                         ::testing::Values(NameCase{"none", "screen", "screen.png"},
                                           NameCase{"png", "screen.PNG", "screen.PNG"},
                                           NameCase{"other", "screen.jpg", "screen.jpg.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportMenusTest, ScopeSvgHasTheTracesAndReadouts) {
    drawRecord();
    const QString path = trigger(menus->scopePicture, "screen.svg");
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    QXmlStreamReader xml(read(path));
    int lines = 0;
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"line") ++lines;
        if (xml.name() == u"text") texts << xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    const auto& pic = ctx->form.picScope;
    EXPECT_EQ(lines, static_cast<int>(pic.fixedLines().size() + pic.lines().size()));
    EXPECT_TRUE(texts.contains("CHA"));
    // The meter text of the record, blanks kept as the instrument sent them.
    EXPECT_TRUE(texts.contains("  1.234VDC")) << texts.join('|').toStdString();
    // Exactly the labels the window shows over the screen.
    int shown = 0;
    for (QLabel* l : scope()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!l->isHidden() && !l->text().isEmpty()) ++shown;
    EXPECT_EQ(texts.size(), shown);
}

TEST_F(ExportMenusTest, WaveformCsvIsTheLastRecordDrawn) {
    drawRecord();
    ctx->ch.RxBuf.fill(0);  // an answer that came after the record
    const QString path = trigger(menus->scopeCsv, "wave.csv");
    const QList<QByteArray> lines = read(path).split('\n');
    ASSERT_EQ(lines.size(), 127);  // heading, 125 points, the final line end
    EXPECT_EQ(lines[0], "record,point,time_s,a_sample,a_value,a_unit,b_sample,b_value,b_unit");
    EXPECT_TRUE(lines[1].startsWith("1,0,0,40,0.833333,V,60,")) << lines[1].toStdString();
}

// The sigrok session files of the three views, read back by sigrok-cli.
TEST_F(ExportMenusTest, WaveformSessionIsTheLastRecordDrawn) {
    if (!test::haveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
    // Both channels shown (bit 0x40 of the V/div codes).
    drawRecord({"00", 0x44, 0x45, 9, 61, 81});
    ctx->ch.RxBuf.fill(0);
    const QString path = trigger(menus->scopeSession, "wave.sr");
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    ASSERT_EQ(fakes.dialogs.filters.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.filters[0].contains("*.sr"));
    const test::SigrokRead r = test::readSigrok(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.channels, (QStringList{"CHA", "CHB"}));
    EXPECT_EQ(r.samplerate, 25000u);
    ASSERT_EQ(r.rows.size(), 125u);
    // A: (61 - 13/3 - 40) / 20 V; B at 2 V/div: (81 - 13/3 - 60) / 10 V.
    EXPECT_NEAR(r.rows[0][0], 0.833333, 1e-5);
    EXPECT_NEAR(r.rows[0][1], 1.66667, 1e-5);
}

TEST_F(ExportMenusTest, WaveformWithoutShownChannelsWritesNothing) {
    drawRecord();  // V/div codes without the shown bit
    const QString path = trigger(menus->scopeSession, "off.sr");
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.contains("nothing was written"))
        << fakes.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(fakes.dialogs.filters.empty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExportMenusTest, TrendSessionHasEveryPoint) {
    if (!test::haveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
    ctx->form.vdtrd[7].setCaption("+1.000V");
    ctx->form.vdtrd[1].setCaption("200mV");
    ctx->form.vdtrd[3].setCaption("20Sec");
    ctx->log.TrendBuf[0] = "&H41";
    const QString path = trigger(menus->trendSession, "trend.sr");
    const test::SigrokRead r = test::readSigrok(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.channels, QStringList{"Trend"});
    EXPECT_EQ(r.samplerate, 1u);
    ASSERT_EQ(r.rows.size(), 120u);
    EXPECT_NEAR(r.rows[0][0], 1.2, 1e-6);
    EXPECT_TRUE(std::isnan(r.rows[1][0]));
}

TEST_F(ExportMenusTest, GridSessionHasTheReadings) {
    if (!test::haveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
    logRows({{"1", "09:27:05", " 1.234 V "}, {"2", "09:27:07", " 2.500 V "}});
    const QString path = trigger(menus->gridSession, "log.sr");
    const test::SigrokRead r = test::readSigrok(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.channels, QStringList{"Reading (V)"});
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0][0], r.rows[1][0]);
    EXPECT_NEAR(r.rows[1][0], 1.234, 1e-6);
    EXPECT_NEAR(r.rows[2][0], 2.5, 1e-6);
}

TEST_F(ExportMenusTest, TrendCsvHasEveryPoint) {
    ctx->form.vdtrd[7].setCaption("+1.000V");
    ctx->form.vdtrd[1].setCaption("200mV");
    ctx->log.TrendBuf[0] = "&H41";
    const QString path = trigger(menus->trendCsv, "trend.csv");
    const QList<QByteArray> lines = read(path).split('\n');
    ASSERT_EQ(lines.size(), 122);
    EXPECT_EQ(lines[1], "0,65,1.2,V");
}

TEST_F(ExportMenusTest, TrendPictureIsThePlot) {
    ctx->form.SSTab1.setTab(1);
    ctx->form.panTrd.setVisible(true);
    const QString path = trigger(menus->trendPicture, "trend.png");
    QImage img;
    ASSERT_TRUE(img.load(path));
    EXPECT_EQ(img.size(), trend()->grab().size());
}

TEST_F(ExportMenusTest, GridCsvHasTheRecords) {
    logRows({{"1", "09:27:05", " 1.234 V "}});
    const QString path = trigger(menus->gridCsv, "log.csv");
    EXPECT_EQ(read(path), "record,time,reading,remark,value,unit\n1,09:27:05,1.234 V,,1.234,V\n");
}

struct NothingCase {
    const char* name;
    std::function<QAction*(ExportMenus&)> action;
};

class NothingToExport : public ExportMenusTest, public ::testing::WithParamInterface<NothingCase> {};

// Before anything is shown there is nothing to write: a message, no dialog, no file.
TEST_P(NothingToExport, SaysSoAndWritesNothing) {
    const QString path = trigger(GetParam().action(*menus), "empty.csv");
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.contains("nothing to export"));
    EXPECT_TRUE(fakes.dialogs.filters.empty());
}

INSTANTIATE_TEST_SUITE_P(Actions, NothingToExport,
                         ::testing::Values(NothingCase{"waveform", [](ExportMenus& m) { return m.scopeCsv; }},
                                           NothingCase{"trend", [](ExportMenus& m) { return m.trendCsv; }},
                                           NothingCase{"grid", [](ExportMenus& m) { return m.gridCsv; }},
                                           NothingCase{"waveform_sr", [](ExportMenus& m) { return m.scopeSession; }},
                                           NothingCase{"trend_sr", [](ExportMenus& m) { return m.trendSession; }},
                                           NothingCase{"grid_sr", [](ExportMenus& m) { return m.gridSession; }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportMenusTest, CancelWritesNothingAndSaysNothing) {
    drawRecord();
    fakes.dialogs.files.push_back(std::nullopt);
    menus->scopeCsv->trigger();
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportMenusTest, FailedWriteIsReportedAndKeepsTheOldFile) {
    drawRecord();
    // A folder in place of the file: the write cannot succeed.
    const QString blocked = dir.filePath("taken.csv");
    ASSERT_TRUE(QDir().mkpath(blocked + "/inner"));
    trigger(menus->scopeCsv, "taken.csv");
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.contains("taken.csv"));
    EXPECT_EQ(fakes.dialogs.shown[0].icon, MsgIcon::Exclamation);
    // A missing folder.
    fakes.dialogs.shown.clear();
    trigger(menus->scopeCsv, "no/such/folder/w.csv");
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/w.csv")));
}

TEST_F(ExportMenusTest, ExistingFileIsReplacedWhole) {
    drawRecord();
    const QString path = dir.filePath("old.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    trigger(menus->scopeCsv, "old.csv");
    const QByteArray now = read(path);
    EXPECT_TRUE(now.startsWith("record,point,"));
    EXPECT_FALSE(now.contains('x'));
}

}  // namespace
}  // namespace rovozo::ui
