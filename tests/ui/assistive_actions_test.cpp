// Every action an assistive tool can take on the window (press, toggle, set a text, set a
// value, press a tab) goes through the same model call and handler as the mouse or the
// keyboard: the instrument (the virtual one on the USB link) receives the same commands
// and the window shows what the program holds. The actions are called on Qt's
// accessibility interfaces, the ones the AT-SPI bridge calls (tests/a11y drives the bus).
#include <QAccessible>
#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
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

QAccessibleInterface* accessible(QObject* o) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    EXPECT_NE(i, nullptr);
    return i;
}
void act(QObject* o, const QString& action) {
    QAccessibleActionInterface* a = accessible(o)->actionInterface();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->actionNames().contains(action)) << action.toStdString();
    a->doAction(action);
}
void toggle(QObject* o) { act(o, QAccessibleActionInterface::toggleAction()); }
void press(QObject* o) { act(o, QAccessibleActionInterface::pressAction()); }
// As the bridge's SetTextContents does it.
void replaceText(QObject* o, const QString& text) {
    QAccessibleInterface* i = accessible(o);
    ASSERT_NE(i->editableTextInterface(), nullptr);
    i->editableTextInterface()->replaceText(0, i->textInterface()->characterCount(), text);
}
void setValue(QObject* o, int v) {
    QAccessibleValueInterface* value = accessible(o)->valueInterface();
    ASSERT_NE(value, nullptr);
    value->setCurrentValue(v);
}

// The commands of one action; polls are not the action's.
QByteArrayList actionCommands(const QByteArrayList& sent) {
    QByteArrayList out;
    for (const QByteArray& c : sent)
        if (!c.startsWith("DRS??") && !c.startsWith("DRM??") && !c.startsWith("STS??")) out << c;
    return out;
}

struct Linked {
    Linked() : program({}, &wait), window(program.ctx) {
        window.show();
        linked = program.link();
        // Quiet: no polling between the actions.
        if (program.form.cmdStart.caption() == "Stop") program.form.cmdStart.userClick();
    }
    QWidget* widget(const Control& m) { return window.widgetOf(m); }
    MainForm& f() { return program.form; }
    // Waits (bounded) until the action has sent `count` commands: a press is an animated
    // click that arrives through the event loop.
    QByteArrayList sentAfter(int count) {
        // A shortfall shows in the comparison that follows.
        (void)QTest::qWaitFor([&] { return actionCommands(program.bus.stats().commands).size() >= count; }, 3000);
        return actionCommands(program.bus.stats().commands);
    }
    QtEventWait wait;
    test::SimulatedProgram program;
    MainWindow window;
    bool linked = false;
};

struct AssistiveCase {
    const char* name;
    std::function<void(Linked&)> before;                      // done the ordinary way, not checked
    std::function<void(Linked&)> action;                      // through the accessibility interfaces
    std::function<QByteArrayList(const MainForm&)> expected;  // from the state before the action
    std::function<void(Linked&)> after;                       // the window agrees with the program
};
// Failure messages name the case.
void PrintTo(const AssistiveCase& c, std::ostream* os) { *os << c.name; }

class AssistiveActionTest : public ::testing::TestWithParam<AssistiveCase> {};

TEST_P(AssistiveActionTest, ReachesTheProgramAsAUserActionDoes) {
    const auto& c = GetParam();
    Linked w;
    ASSERT_TRUE(w.linked);
    if (c.before) c.before(w);
    const QByteArrayList expected = c.expected(w.f());
    w.program.bus.resetStats();
    c.action(w);
    EXPECT_EQ(w.sentAfter(expected.size()), expected);
    c.after(w);
}

INSTANTIATE_TEST_SUITE_P(
    Window, AssistiveActionTest,
    ::testing::Values(
        AssistiveCase{
            "ToggleCouplingOfChannelA",
            {},
            [](Linked& w) { toggle(w.widget(w.f().chkVac[0])); },
            [](const MainForm& f) { return QByteArrayList{f.chkVac[0].value() == 1 ? "VDAdc;VDA??" : "VDAac;VDA??"}; },
            [](Linked& w) {
                // The instrument's answer sets the box; box and caption agree with it.
                auto* b = qobject_cast<QAbstractButton*>(w.widget(w.f().chkVac[0]));
                EXPECT_EQ(b->isChecked(), w.f().chkVac[0].value() == 1);
                EXPECT_EQ(b->text(), w.f().chkVac[0].value() == 1 ? "AC" : "DC");
                // The next toggle sends the opposite, as the next click would.
                w.program.bus.resetStats();
                toggle(b);
                EXPECT_EQ(w.sentAfter(1), QByteArrayList{w.f().chkVac[0].value() == 1 ? "VDAac;VDA??" : "VDAdc;VDA??"});
            }},
        AssistiveCase{"ToggleTriggerSourceB", [](Linked& w) { w.f().optTS[0].userClick(); },
                      [](Linked& w) { toggle(w.widget(w.f().optTS[1])); },
                      [](const MainForm& f) {
                          return QByteArrayList{
                              "TRGsb;TRG??;TLV" +
                              QByteArray::number(f.trgLvl.value() ^ 255, 16).toUpper().rightJustified(2, '0') +
                              ";TLV??"};
                      },
                      [](Linked& w) {
                          EXPECT_TRUE(w.f().optTS[1].value());
                          EXPECT_FALSE(qobject_cast<QRadioButton*>(w.widget(w.f().optTS[0]))->isChecked());
                          QAccessibleInterface* i = accessible(w.widget(w.f().optTS[1]));
                          EXPECT_EQ(i->role(), QAccessible::RadioButton);
                          EXPECT_TRUE(i->state().checked);
                      }},
        AssistiveCase{"PressVoltsPerDivisionUp",
                      {},
                      [](Linked& w) { press(w.widget(w.f().cmdVu[1])); },
                      [](const MainForm&) { return QByteArrayList{"VDBup;VDB??"}; },
                      [](Linked&) {}},
        AssistiveCase{"SetTriggerLevel",
                      {},
                      [](Linked& w) { setValue(w.widget(w.f().trgLvl), 150); },
                      [](const MainForm&) { return QByteArrayList{"TLV69;TLV??"}; },
                      [](Linked& w) {
                          EXPECT_EQ(qobject_cast<QSlider*>(w.widget(w.f().trgLvl))->value(), w.f().trgLvl.value());
                      }},
        AssistiveCase{"MemoryPageTypedThenPageUp",
                      [](Linked& w) { replaceText(w.widget(w.f().txtMad), QStringLiteral("07")); },
                      [](Linked& w) {
                          toggle(w.widget(w.f().chkMld));
                          w.sentAfter(1);
                          press(w.widget(w.f().madUD[1]));
                      },
                      [](const MainForm&) {
                          return QByteArrayList{"MEM07", "MEM08"};
                      },
                      [](Linked& w) {
                          EXPECT_EQ(w.f().txtMad.text(), "08");
                          EXPECT_EQ(qobject_cast<QLineEdit*>(w.widget(w.f().txtMad))->text(), "08");
                      }},
        AssistiveCase{"SamplingTimeTextChangesPolling",
                      [](Linked& w) { replaceText(w.widget(w.f().txtSTime), QStringLiteral("0.25")); },
                      [](Linked& w) { press(w.widget(w.f().cmdStart)); },
                      [](const MainForm&) { return QByteArrayList{}; },
                      [](Linked& w) {
                          ASSERT_TRUE(QTest::qWaitFor([&] { return w.f().tmrInt.enabled(); }, 3000));
                          EXPECT_EQ(w.f().txtSTime.text(), "0.25");
                          EXPECT_EQ(w.f().tmrInt.interval(), 250);
                      }},
        AssistiveCase{"PressTheMeterTab",
                      {},
                      [](Linked& w) {
                          QAccessibleInterface* bar = accessible(w.window.tabBar());
                          ASSERT_GE(bar->childCount(), 2);
                          QAccessibleInterface* tab = bar->child(1);
                          ASSERT_EQ(tab->text(QAccessible::Name), "DMM & Logger");
                          ASSERT_NE(tab->actionInterface(), nullptr);
                          tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                      },
                      [](const MainForm& f) {
                          int i = 0;
                          while (i < 8 && !f.optFun[static_cast<size_t>(i)].value()) ++i;
                          return QByteArrayList{"DFN1" + QByteArray::number(i) + ";DFN??;DPS??"};
                      },
                      [](Linked& w) {
                          EXPECT_EQ(w.f().SSTab1.tab(), 1);
                          EXPECT_EQ(w.window.tabBar()->currentIndex(), 1);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// A disabled control refuses what an assistive tool does, as it refuses the mouse.
TEST(AssistiveRefusalTest, DisabledTextBoxKeepsTheProgramsText) {
    Linked w;
    ASSERT_TRUE(w.linked);
    w.f().txtSTime.setEnabled(false);
    replaceText(w.widget(w.f().txtSTime), QStringLiteral("9"));
    EXPECT_EQ(w.f().txtSTime.text(), "0.5");
    EXPECT_EQ(qobject_cast<QLineEdit*>(w.widget(w.f().txtSTime))->text(), "0.5");
}

// The trend progress shows the program's count; a value set from outside changes neither.
TEST(AssistiveRefusalTest, ProgressBarKeepsTheProgramsValue) {
    Linked w;
    ASSERT_TRUE(w.linked);
    w.f().barTrd.setValue(7);
    QWidget* bar = w.widget(w.f().barTrd);
    setValue(bar, 50);
    EXPECT_EQ(w.f().barTrd.value(), 7);
    EXPECT_EQ(accessible(bar)->valueInterface()->currentValue().toInt(), 7);
}

}  // namespace
}  // namespace rovozo::ui
