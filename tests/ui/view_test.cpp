// The view mirrors the form model and turns user actions into the model's user calls.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "app/window_program.h"
#include "support/fakes.h"
#include "ui/main_window.h"

namespace rovozo::ui {
namespace {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = std::make_unique<WindowProgram>(fakes.services());
        window = std::make_unique<MainWindow>(*ctx);
        window->show();
    }
    template <typename W>
    W* widget(const Control& m) {
        auto* w = qobject_cast<W*>(window->widgetOf(m));
        EXPECT_NE(w, nullptr) << m.name.toStdString();
        return w;
    }
    test::FakeServices fakes;
    std::unique_ptr<WindowProgram> ctx;
    std::unique_ptr<MainWindow> window;
    MainForm& f() { return ctx->form; }
};

// Each row changes a model from code and reads what its widget shows.
struct MirrorCase {
    const char* name;
    std::function<void(MainForm&)> change;
    std::function<QString(MainWindow&, MainForm&)> shown;
    QString expected;
};

class MirrorTest : public ViewTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorTest, WidgetShowsTheModel) {
    const auto& c = GetParam();
    c.change(f());
    EXPECT_EQ(c.shown(*window, f()), c.expected);
}

QString text(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return QStringLiteral("<no text>");
}
QString checked(QWidget* w) { return qobject_cast<QAbstractButton*>(w)->isChecked() ? "on" : "off"; }

INSTANTIATE_TEST_SUITE_P(
    View, MirrorTest,
    ::testing::Values(
        MirrorCase{"ButtonCaption", [](MainForm& f) { f.cmdStart.setCaption("Stop"); },
                   [](MainWindow& w, MainForm& f) { return text(w.widgetOf(f.cmdStart)); }, "Stop"},
        MirrorCase{"LabelShowsSingleAmpersand", [](MainForm& f) { f.lblHd.setCaption("Horiz && Trig"); },
                   [](MainWindow& w, MainForm& f) { return text(w.widgetOf(f.lblHd)); }, "Horiz & Trig"},
        MirrorCase{"CheckBoxValue", [](MainForm& f) { f.chkVac[1].setValue(1); },
                   [](MainWindow& w, MainForm& f) { return checked(w.widgetOf(f.chkVac[1])); }, "on"},
        MirrorCase{"PushStyleCheckBox",
                   [](MainForm& f) {
                       f.chkLog1.onClick = nullptr;
                       f.chkLog1.setValue(1);
                   },
                   [](MainWindow& w, MainForm& f) { return checked(w.widgetOf(f.chkLog1)); }, "on"},
        MirrorCase{"OptionSelectionClearsOthers",
                   [](MainForm& f) {
                       f.optTS[0].setValue(true);
                       f.optTS[2].setValue(true);
                   },
                   [](MainWindow& w, MainForm& f) {
                       return checked(w.widgetOf(f.optTS[0])) + checked(w.widgetOf(f.optTS[2]));
                   },
                   "offon"},
        MirrorCase{"TextBoxText", [](MainForm& f) { f.txtSTime.setText("2.5"); },
                   [](MainWindow& w, MainForm& f) { return text(w.widgetOf(f.txtSTime)); }, "2.5"},
        MirrorCase{"ComboItemsAndIndex",
                   [](MainForm& f) {
                       f.cmbFun.addItem("DCV");
                       f.cmbFun.addItem("ACV");
                       f.cmbFun.setListIndex(1);
                   },
                   [](MainWindow& w, MainForm& f) { return text(w.widgetOf(f.cmbFun)); }, "ACV"},
        MirrorCase{"SliderValue", [](MainForm& f) { f.trgLvl.setValue(101); },
                   [](MainWindow& w, MainForm& f) {
                       return QString::number(qobject_cast<QSlider*>(w.widgetOf(f.trgLvl))->value());
                   },
                   "101"},
        MirrorCase{"ProgressValue", [](MainForm& f) { f.barTrd.setValue(119); },
                   [](MainWindow& w, MainForm& f) {
                       return QString::number(qobject_cast<QProgressBar*>(w.widgetOf(f.barTrd))->value());
                   },
                   "119"},
        MirrorCase{"Visibility", [](MainForm& f) { f.posT.setVisible(false); },
                   [](MainWindow& w, MainForm& f) { return w.widgetOf(f.posT)->isHidden() ? "hidden" : "shown"; },
                   "hidden"},
        MirrorCase{"Enabled", [](MainForm& f) { f.cmdSetup.setEnabled(false); },
                   [](MainWindow& w, MainForm& f) { return w.widgetOf(f.cmdSetup)->isEnabled() ? "on" : "off"; },
                   "off"},
        MirrorCase{
            "LabelMovesWithItsTop", [](MainForm& f) { f.posDV[0].setTop(1500); },
            [](MainWindow& w, MainForm& f) { return QString::number(w.widgetOf(f.posDV[0])->y() - w.scale().y(1500)); },
            "0"},
        MirrorCase{"TabSelection",
                   [](MainForm& f) {
                       f.SSTab1.onClick = nullptr;
                       f.SSTab1.setTab(1);
                   },
                   [](MainWindow& w, MainForm&) { return QString::number(w.tabBar()->currentIndex()); }, "1"},
        MirrorCase{"TabCountFromModel", [](MainForm& f) { f.SSTab1.setTabs(1); },
                   [](MainWindow& w, MainForm&) { return QString::number(w.tabBar()->count()); }, "1"},
        MirrorCase{"StatusPanel", [](MainForm& f) { f.StatusBar1.setPanel(3, "Connected"); },
                   [](MainWindow& w, MainForm&) { return w.statusPanel(3)->text(); }, "Connected"},
        MirrorCase{"WindowTitle", [](MainForm& f) { f.frmMain.setCaption("R7830 Meter"); },
                   [](MainWindow& w, MainForm&) { return w.windowTitle(); }, "R7830 Meter"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, DesignValuesAreShownAtStart) {
    EXPECT_EQ(window->windowTitle(), "Zedur Aduru");
    EXPECT_EQ(text(window->widgetOf(f().cmdBttn[0])), "L I N K");
    EXPECT_EQ(window->tabBar()->tabText(1), "DMM && Logger");  // QTabBar shows "&&" as one "&"
    EXPECT_EQ(window->statusPanel(2)->text(), "COM1:9600");
    EXPECT_EQ(window->statusPanel(3)->text(), "Disconnected");
    EXPECT_TRUE(window->widgetOf(f().picDmm)->isHidden());
    EXPECT_FALSE(window->widgetOf(f().picScope)->isHidden());
}

TEST_F(ViewTest, ClientAreaHasTheFixedSize) {
    const TwipScale s = window->scale();
    EXPECT_EQ(window->size(), QSize(s.x(10755), s.y(5325)));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    window->resize(window->width() + 100, window->height() + 50);
    EXPECT_EQ(window->size(), QSize(s.x(10755), s.y(5325)));
}

TEST_F(ViewTest, ControlsSitAtTheirTwipGeometry) {
    const TwipScale s = window->scale();
    EXPECT_EQ(window->widgetOf(f().cmdBttn[1])->geometry(), s.rect({9480, 80, 1215, 320}));
    EXPECT_EQ(window->widgetOf(f().picScope)->geometry(), s.rect({120, 480, 4695, 3375}));
    EXPECT_EQ(window->widgetOf(f().lblSinf[4])->geometry(), s.rect({3240, 3095, 375, 255}));
    EXPECT_EQ(window->widgetOf(f().StatusBar1)->geometry(), s.rect({0, 5025, 10755, 300}));
}

TEST(TwipRounding, RoundsAsTheLibraryDoes) {
    // Halves away from zero, and the values just beside a half, where adding 0.5
    // and truncating goes wrong (0.49999999999999994 + 0.5 rounds up to 1).
    const double below = std::nextafter(2.5, 0.0);
    const double cases[] = {0.5, -0.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994, below, -below, 1e9 + 0.5};
    for (const double v : cases) EXPECT_EQ(roundToInt(v), std::lround(v)) << v;
    // Every twip position of a window at the common scales.
    for (const double dpi : {96.0, 120.0, 144.0, 192.0})
        for (int twips = -2000; twips <= 20000; ++twips) {
            const TwipScale s{dpi, dpi};
            ASSERT_EQ(s.x(twips), std::lround(twips * dpi / TwipsPerInch)) << twips << " at " << dpi;
        }
}

TEST_F(ViewTest, ClickingAButtonRunsItsHandlerOnce) {
    int clicks = 0;
    f().cmdClock.onClick = [&] { ++clicks; };
    QTest::mouseClick(widget<QPushButton>(f().cmdClock), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ViewTest, ButtonsWorkFromTheKeyboard) {
    int clicks = 0;
    f().cmdSave[0].onClick = [&] { ++clicks; };
    auto* b = widget<QPushButton>(f().cmdSave[0]);
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(b, static_cast<Qt::Key>(key));
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(b->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

TEST_F(ViewTest, DisabledModelIgnoresClicks) {
    int clicks = 0;
    f().cmdLog[1].onClick = [&] { ++clicks; };
    f().cmdLog[1].setEnabled(false);
    widget<QPushButton>(f().cmdLog[1])->click();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ViewTest, ProgrammaticChangeRaisesTheHandlerOnceWithoutEcho) {
    int clicks = 0;
    f().chkVof[0].onClick = [&] { ++clicks; };
    f().chkVof[0].setValue(1);
    EXPECT_EQ(clicks, 1);  // the view's mirroring must not click again
    EXPECT_TRUE(widget<QCheckBox>(f().chkVof[0])->isChecked());
    f().chkVof[0].setValue(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ViewTest, UserClickTogglesTheCheckBoxModel) {
    int clicks = 0;
    f().chkVat[0].onClick = [&] { ++clicks; };
    QTest::mouseClick(widget<QCheckBox>(f().chkVat[0]), Qt::LeftButton);
    EXPECT_EQ(f().chkVat[0].value(), 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ViewTest, HandlerThatRevertsTheValueWinsOverTheWidget) {
    // A handler may put the value back (a guard refusing the change): the widget follows the model.
    f().chkMld.onClick = [&] {
        if (f().chkMld.value() == 1) f().chkMld.setValue(0);
    };
    auto* b = widget<QCheckBox>(f().chkMld);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(f().chkMld.value(), 0);
    EXPECT_FALSE(b->isChecked());
}

TEST_F(ViewTest, OptionClickSelectsInTheModelGroup) {
    int clicks[3] = {};
    for (int i = 0; i < 3; ++i) f().optTS[i].onClick = [&, i] { ++clicks[i]; };
    f().optTS[0].setValue(true);
    clicks[0] = 0;
    QTest::mouseClick(widget<QRadioButton>(f().optTS[1]), Qt::LeftButton);
    EXPECT_TRUE(f().optTS[1].value());
    EXPECT_FALSE(f().optTS[0].value());
    EXPECT_FALSE(widget<QRadioButton>(f().optTS[0])->isChecked());
    EXPECT_EQ(clicks[1], 1);
    EXPECT_EQ(clicks[0], 0);
    // Clicking the selected one again still clicks and leaves it selected.
    QTest::mouseClick(widget<QRadioButton>(f().optTS[1]), Qt::LeftButton);
    EXPECT_EQ(clicks[1], 2);
    EXPECT_TRUE(widget<QRadioButton>(f().optTS[1])->isChecked());
}

TEST_F(ViewTest, TypingSetsTheTextAndEnterIsAKeyPress) {
    int changes = 0;
    std::vector<int> keys;
    f().txtSTime.onChange = [&] { ++changes; };
    f().txtSTime.onKeyPress = [&](int& k) { keys.push_back(k); };
    auto* e = widget<QLineEdit>(f().txtSTime);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "1.5");
    EXPECT_EQ(f().txtSTime.text(), "1.5");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(e->cursorPosition(), 3);  // mirroring did not rewrite the text under the cursor
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(keys, std::vector<int>{13});
}

TEST_F(ViewTest, MouseDownReachesTheTextBox) {
    // The file-name box empties its prompt on a mouse press.
    f().txtFn[1].onMouseDown = [&] {
        if (f().txtFn[1].text() == "File Name") f().txtFn[1].setText("");
    };
    f().SSTab1.onClick = nullptr;
    f().panDlog.setVisible(true);
    QTest::mouseClick(widget<QLineEdit>(f().txtFn[1]), Qt::LeftButton);
    EXPECT_EQ(f().txtFn[1].text(), "");
    EXPECT_EQ(widget<QLineEdit>(f().txtFn[1])->text(), "");
}

TEST_F(ViewTest, SliderMovedByTheUserSetsTheModelOnce) {
    std::vector<int> values;
    f().sldPosH.onChange = [&] { values.push_back(f().sldPosH.value()); };
    auto* s = widget<QSlider>(f().sldPosH);
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Right);
    QTest::keyClick(s, Qt::Key_PageUp);
    EXPECT_EQ(values, (std::vector<int>{6, 11}));
    // From code: one change, no echo through the widget.
    f().sldPosH.setValue(122);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(s->value(), 122);
}

TEST_F(ViewTest, VerticalSlidersHaveTheirMinimumAtTheTop) {
    auto* s = widget<QSlider>(f().trgLvl);
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    EXPECT_TRUE(s->invertedAppearance());
    EXPECT_EQ(s->minimum(), 101);
    EXPECT_EQ(s->maximum(), 193);
}

TEST_F(ViewTest, ComboChoiceGoesThroughTheModel) {
    int clicks = 0;
    for (const char* t : {"DATA LOGGER", "RECORD MODE", "TREND PLOT"}) f().cmbDmod.addItem(t);
    f().cmbDmod.onClick = [&] { ++clicks; };
    auto* c = widget<QComboBox>(f().cmbDmod);
    EXPECT_EQ(c->count(), 3);
    EXPECT_EQ(c->currentIndex(), -1);  // nothing chosen yet, as in the model
    f().cmbDmod.setListIndex(0);
    clicks = 0;
    // The keyboard changes the choice without the popup (and without "activated" from
    // an assistive tool): each step is one click of the model.
    QTest::keyClick(c, Qt::Key_Down);
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(f().cmbDmod.listIndex(), 2);
    EXPECT_EQ(clicks, 2);
    c->setCurrentIndex(1);
    EXPECT_EQ(f().cmbDmod.listIndex(), 1);
    EXPECT_EQ(clicks, 3);
    // A disabled model keeps its choice, and so does the box.
    f().cmbDmod.setEnabled(false);
    c->setCurrentIndex(0);
    EXPECT_EQ(f().cmbDmod.listIndex(), 1);
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(clicks, 3);
}

TEST_F(ViewTest, TabClickGoesThroughTheModel) {
    std::vector<int> previous;
    f().SSTab1.onClick = [&](int p) { previous.push_back(p); };
    QTabBar* bar = window->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(f().SSTab1.tab(), 1);
    EXPECT_EQ(previous, std::vector<int>{0});
    // A disabled tab control keeps its tab, and so does the strip.
    f().SSTab1.setEnabled(false);
    bar->setCurrentIndex(0);  // as an assistive tool's Press on the tab does
    EXPECT_EQ(f().SSTab1.tab(), 1);
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(previous.size(), 1u);
}

TEST_F(ViewTest, StatusBarShowsTheClockItself) {
    window->refreshClock();
    EXPECT_EQ(window->statusPanel(5)->text(), "09:27:05");
    EXPECT_EQ(window->statusPanel(4)->text(), QLocale::system().toString(QDate(2007, 12, 21), QLocale::ShortFormat));
    fakes.clock.time = QDateTime(QDate(2008, 1, 2), QTime(23, 59, 58));
    window->refreshClock();
    EXPECT_EQ(window->statusPanel(5)->text(), "23:59:58");
}

TEST_F(ViewTest, EveryControlHasAnAccessibleName) {
    const auto widgets = window->findChildren<QWidget*>();
    int checkedCount = 0;
    for (QWidget* w : widgets) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QSlider*>(w))
            continue;
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // parts of composite widgets
        ++checkedCount;
        EXPECT_FALSE(w->accessibleName().trimmed().isEmpty())
            << w->objectName().toStdString() << " " << w->metaObject()->className() << " in "
            << (w->parentWidget() ? w->parentWidget()->objectName().toStdString() : "");
    }
    EXPECT_GT(checkedCount, 50);
}

TEST_F(ViewTest, LampRefreshPaintsTheNewColourAtOnce) {
    f().Txled[0].setFillColor(colors::Red);
    f().Txled[0].refresh();  // what an exchange that does not yield does
    QWidget* lamp = window->widgetOf(f().Txled[0]);
    const QImage img = lamp->grab().toImage();
    const QColor centre = img.pixelColor(img.height() / 2, img.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
}

TEST_F(ViewTest, DestroyingTheViewDetachesItFromTheModels) {
    window.reset();
    // The models keep working without a view.
    f().cmdStart.setCaption("Stop");
    f().grdLog.setTextMatrix(1, 1, "x");
    f().Txled[1].refresh();
    EXPECT_EQ(f().cmdStart.caption(), "Stop");
}

}  // namespace
}  // namespace rovozo::ui

namespace rovozo::ui {
namespace {

std::vector<const Control*> everyControl(const MainForm& f) {
    std::vector<const Control*> all = {
        &f.cmdClock, &f.cmdSprint, &f.SSTab1,  &f.StatusBar1, &f.picMscope, &f.lblMname, &f.lblSTime, &f.txtSTime,
        &f.cmdStart, &f.picScope,  &f.posT,    &f.markT,      &f.lblDmm,    &f.panAfn,   &f.panScon,  &f.lblHd,
        &f.chkHat,   &f.sldPosH,   &f.chkAt,   &f.chkSgl,     &f.cmdSlp,    &f.trgLvl,   &f.fraFun,   &f.cmbFun,
        &f.fraMem,   &f.txtMad,    &f.chkMld,  &f.chkMhld,    &f.picDmm,    &f.dmmMrdg,  &f.dmmMrge,  &f.chkDmAt,
        &f.panDlog,  &f.lblDttl,   &f.cmbDmod, &f.grdLog,     &f.panTrd,    &f.picTrd,   &f.barTrd,   &f.cmdLprt,
        &f.picStm,   &f.lblStm,    &f.chkLog1, &f.chkLog0,    &f.cmdSetup,  &f.chkSub,   &f.chkHold,  &f.picSet};
    auto add = [&all](const auto& arr) {
        for (const auto& c : arr) all.push_back(&c);
    };
    add(f.cmdBttn);
    add(f.Txled);
    add(f.posDV);
    add(f.lblSinf);
    add(f.picScon);
    add(f.cmdVu);
    add(f.cmdVd);
    add(f.chkVac);
    add(f.chkVat);
    add(f.chkVof);
    add(f.lblVd);
    add(f.sldPosV);
    add(f.cmdTud);
    add(f.optTS);
    add(f.madUD);
    add(f.txtFn);
    add(f.cmdSave);
    add(f.cmdLoad);
    add(f.optFun);
    add(f.mrgUD);
    add(f.optFmt);
    add(f.picSwin);
    add(f.lblSrdg);
    add(f.optLog);
    add(f.txtLog);
    add(f.cmdSud);
    add(f.cmdLog);
    add(f.lblXrdg);
    add(f.lblYdg);
    add(f.cmdSub);
    add(f.lblSet);
    add(f.txtSet);
    add(f.cmdSet);
    for (int i = 0; i < 8; ++i)
        if (i != 5) all.push_back(&f.vdtrd[static_cast<size_t>(i)]);
    return all;
}

TEST_F(ViewTest, EveryControlOfTheFormHasAWidgetInsideTheWindow) {
    for (const Control* c : everyControl(f())) {
        QWidget* w = window->widgetOf(*c);
        ASSERT_NE(w, nullptr) << c->name.toStdString();
        EXPECT_TRUE(window->isAncestorOf(w)) << c->name.toStdString();
        EXPECT_GT(w->width(), 0) << c->name.toStdString();
        EXPECT_GT(w->height(), 0) << c->name.toStdString();
        // Nothing sticks out of its parent group.
        if (w->parentWidget() != window.get()) {
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << c->name.toStdString();
        }
    }
}

}  // namespace
}  // namespace rovozo::ui
