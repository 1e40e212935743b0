// Switching views from the window: a real click on a tab, the keyboard on the focused
// strip and the window's tab keys each send the instrument exactly one display-function
// command, seen by the virtual instrument on the USB link.
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "platform/qt_event_wait.h"
#include "support/sim_program.h"
#include "ui/main_window.h"

namespace rovozo::ui {
namespace {

struct SwitchCase {
    const char* name;
    int from;
    std::function<void(MainWindow&)> act;
    int to;
};
// Failure messages name the case.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class TabSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// The commands whose first setting is the display function ("DFN1" + digit ...).
QByteArrayList displayFunctionCommands(const QByteArrayList& sent) {
    QByteArrayList dfn;
    for (const QByteArray& c : sent)
        if (c.startsWith("DFN") && !c.startsWith("DFN??")) dfn << c;
    return dfn;
}

TEST_P(TabSwitchTest, SendsOneDisplayFunctionCommand) {
    const auto& c = GetParam();
    QtEventWait wait;
    test::SimulatedProgram program({}, &wait);
    MainWindow window(program.ctx);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(program.link());
    if (program.form.SSTab1.tab() != c.from) {
        program.form.SSTab1.userSelect(c.from);
        ASSERT_EQ(program.form.SSTab1.tab(), c.from);
    }
    program.bus.resetStats();

    c.act(window);

    EXPECT_EQ(program.form.SSTab1.tab(), c.to);
    EXPECT_EQ(window.tabBar()->currentIndex(), c.to);
    const QByteArrayList dfn = displayFunctionCommands(program.bus.stats().commands);
    ASSERT_EQ(dfn.size(), 1) << program.bus.stats().commands.join(' ').toStdString();
    EXPECT_TRUE(dfn.front().startsWith(c.to == 1 ? "DFN1" : "DFN0")) << dfn.front().toStdString();
    // The view shows the tab's panels.
    EXPECT_EQ(window.widgetOf(program.form.picDmm)->isHidden(), c.to == 0);
}

void onStrip(MainWindow& w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    w.tabBar()->setFocus();
    QTest::keyClick(w.tabBar(), key, mods);
}

// The window's tab keys work from wherever the focus is: here the sampling-time box.
void onWindow(MainWindow& w, Qt::Key key, Qt::KeyboardModifiers mods) {
    QWidget* box = nullptr;
    for (QWidget* child : w.findChildren<QWidget*>())
        if (child->objectName() == QLatin1String("txtSTime")) box = child;
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClick(box, key, mods);
}

INSTANTIATE_TEST_SUITE_P(
    Window, TabSwitchTest,
    ::testing::Values(
        SwitchCase{
            "MouseClickOnTheMeterTab", 0,
            [](MainWindow& w) { QTest::mouseClick(w.tabBar(), Qt::LeftButton, {}, w.tabBar()->tabRect(1).center()); },
            1},
        SwitchCase{
            "MouseClickOnTheScopeTab", 1,
            [](MainWindow& w) { QTest::mouseClick(w.tabBar(), Qt::LeftButton, {}, w.tabBar()->tabRect(0).center()); },
            0},
        SwitchCase{"RightArrowOnTheFocusedStrip", 0, [](MainWindow& w) { onStrip(w, Qt::Key_Right); }, 1},
        SwitchCase{"LeftArrowOnTheFocusedStrip", 1, [](MainWindow& w) { onStrip(w, Qt::Key_Left); }, 0},
        SwitchCase{"CtrlTab", 0, [](MainWindow& w) { onWindow(w, Qt::Key_Tab, Qt::ControlModifier); }, 1},
        SwitchCase{"CtrlShiftTab", 1,
                   [](MainWindow& w) { onWindow(w, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }, 0},
        SwitchCase{"CtrlPageDown", 0, [](MainWindow& w) { onWindow(w, Qt::Key_PageDown, Qt::ControlModifier); }, 1},
        SwitchCase{"CtrlPageUp", 1, [](MainWindow& w) { onWindow(w, Qt::Key_PageUp, Qt::ControlModifier); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::ui
