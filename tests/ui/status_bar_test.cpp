// The status bar: a long message is cut in its middle with the whole text as its
// tooltip, and each panel tells assistive tools its whole current text.
#include <QAccessible>
#include <QCoreApplication>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

#include "app/window_program.h"
#include "support/fakes.h"
#include "ui/main_window.h"

namespace rovozo::ui {
namespace {

QString accessibleName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = std::make_unique<WindowProgram>(fakes.services());
        window = std::make_unique<MainWindow>(*ctx);
        window->show();
    }
    test::FakeServices fakes;
    std::unique_ptr<WindowProgram> ctx;
    std::unique_ptr<MainWindow> window;
    StatusBar& bar() { return ctx->form.StatusBar1; }
    // The status bar lays its panels out from posted layout requests, as after any change.
    static void layOut() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }
};

const QString LongPath =
    QStringLiteral("/home/someone/Instrument measurements/2007 December/bench 3, second run/Log_071221_092705.xls");

TEST_F(StatusBarTest, LongPathIsCutInItsMiddleAndWholeInTheTooltip) {
    bar().setPanel(1, LongPath);
    layOut();
    StatusPanel* p = window->statusPanel(1);
    const QString shown = p->text();
    ASSERT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(LongPath.startsWith(shown.section(QChar(0x2026), 0, 0)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Log_071221_092705.xls"))) << shown.toStdString();
    EXPECT_LE(p->minimumSizeHint().width(), p->width());
    EXPECT_LE(p->fontMetrics().horizontalAdvance(shown) + 2 * p->frameWidth(), p->width());
    EXPECT_EQ(p->toolTip(), LongPath);
    // The other panels keep their whole texts and the bar stays inside the window.
    EXPECT_EQ(window->statusPanel(2)->text(), "COM1:9600");
    EXPECT_TRUE(window->rect().contains(window->findChild<QStatusBar*>()->geometry()));

    bar().setPanel(1, QStringLiteral("/tmp/a.txt"));
    layOut();
    EXPECT_EQ(p->text(), "/tmp/a.txt");
    EXPECT_TRUE(p->toolTip().isEmpty());
}

TEST_F(StatusBarTest, CutFollowsTheRoomTheOtherPanelsLeave) {
    bar().setPanel(1, LongPath);
    layOut();
    const int before = window->statusPanel(1)->width();
    bar().setPanel(2, QStringLiteral("COM4:1200 on /dev/serial/by-id/usb-Prolific_Technology-if00-port0"));
    layOut();
    StatusPanel* p = window->statusPanel(1);
    ASSERT_LT(p->width(), before);
    EXPECT_LE(p->fontMetrics().horizontalAdvance(p->text()) + 2 * p->frameWidth(), p->width());
    EXPECT_TRUE(p->text().endsWith(QStringLiteral(".xls")));
}

TEST_F(StatusBarTest, ModelTooltipOfAPanelIsShown) {
    bar().setPanel(2, QStringLiteral("COM2:2400"));
    bar().setPanelToolTip(2, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(window->statusPanel(2)->toolTip(), "/dev/ttyUSB0");
    EXPECT_EQ(window->statusPanel(2)->text(), "COM2:2400");
    bar().setPanelToolTip(2, {});
    EXPECT_TRUE(window->statusPanel(2)->toolTip().isEmpty());
}

// Each row changes what one panel says and reads what assistive tools get.
struct AccessibleCase {
    const char* name;
    int panel;
    std::function<void(StatusBar&, test::FakeServices&, MainWindow&)> change;
    QString expected;
};
// Failure messages name the case.
void PrintTo(const AccessibleCase& c, std::ostream* os) { *os << c.name; }

class StatusAccessibleTest : public StatusBarTest, public ::testing::WithParamInterface<AccessibleCase> {};

// (That each change is announced is seen on the accessibility bus: tests/a11y.)
TEST_P(StatusAccessibleTest, PanelNamesItsWholeText) {
    const auto& c = GetParam();
    window->refreshClock();
    StatusPanel* p = window->statusPanel(c.panel);
    c.change(bar(), fakes, *window);
    layOut();
    EXPECT_EQ(accessibleName(p), c.expected);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_TRUE(iface->text(QAccessible::Description).startsWith(QLatin1String("Status bar: ")));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, StatusAccessibleTest,
    ::testing::Values(AccessibleCase{"SavedPathEvenWhenCut", 1,
                                     [](StatusBar& b, auto&, auto&) { b.setPanel(1, LongPath); }, LongPath},
                      AccessibleCase{"Link", 2,
                                     [](StatusBar& b, auto&, auto&) { b.setPanel(2, QStringLiteral("USB(HID)")); },
                                     QStringLiteral("USB(HID)")},
                      AccessibleCase{"LinkState", 3,
                                     [](StatusBar& b, auto&, auto&) { b.setPanel(3, QStringLiteral("Connected")); },
                                     QStringLiteral("Connected")},
                      AccessibleCase{"Date", 4,
                                     [](StatusBar&, test::FakeServices& f, MainWindow& w) {
                                         f.clock.time = QDateTime(QDate(2008, 1, 2), QTime(9, 27, 5));
                                         w.refreshClock();
                                     },
                                     QLocale::system().toString(QDate(2008, 1, 2), QLocale::ShortFormat)},
                      AccessibleCase{"Time", 5,
                                     [](StatusBar&, test::FakeServices& f, MainWindow& w) {
                                         f.clock.time = QDateTime(QDate(2007, 12, 21), QTime(23, 59, 58));
                                         w.refreshClock();
                                     },
                                     QStringLiteral("23:59:58")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusBarTest, DesignTextsAreTheAccessibleNames) {
    EXPECT_EQ(accessibleName(window->statusPanel(2)), "COM1:9600");
    EXPECT_EQ(accessibleName(window->statusPanel(3)), "Disconnected");
}

}  // namespace
}  // namespace rovozo::ui
