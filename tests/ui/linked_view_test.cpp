// The whole program behind the view, linked to the virtual instrument over in-process
// USB: what the user sees after linking and one sampling tick.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/window_program.h"
#include "app/startup.h"
#include "platform/qt_event_wait.h"
#include "sim/sim_hid.h"
#include "support/fakes.h"
#include "ui/main_window.h"
#include "ui/picture_widget.h"

namespace rovozo::ui {
namespace {

TEST(LinkedViewTest, LinkButtonConnectsAndATickDrawsTheTraces) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::FakeServices fakes;
    QtEventWait wait;
    sim::SimHidBus bus;
    Services svc = fakes.services(nullptr, &bus);
    svc.wait = &wait;
    WindowProgram ctx(svc);
    ctx.link.ProgramFolder = folder.path();
    MainWindow window(ctx);
    window.show();
    ASSERT_TRUE(ctx.startup->Form_Load());
    for (const auto& m : fakes.dialogs.shown) ADD_FAILURE() << m.text.toStdString();

    QTest::mouseClick(qobject_cast<QPushButton*>(window.widgetOf(ctx.form.cmdBttn[0])), Qt::LeftButton);
    EXPECT_EQ(window.statusPanel(3)->text(), "Connected");
    EXPECT_EQ(window.statusPanel(2)->text(), "USB(HID)");

    // One poll of the scope tab, as the interval timer would do it.
    if (!ctx.form.tmrInt.enabled()) ctx.form.cmdStart.userClick();
    ASSERT_TRUE(ctx.form.tmrInt.enabled());
    ctx.form.tmrInt.tick();
    ASSERT_GT(ctx.form.picScope.lines().size(), 100u);

    PictureWidget* scr = window.pictureOf(ctx.form.picScope);
    window.pollPictures();
    const QImage img = scr->grab().toImage();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
        }
    EXPECT_GT(red, 100);  // channel A's trace
    // The readouts are labels, filled from the record.
    EXPECT_FALSE(qobject_cast<QLabel*>(window.widgetOf(ctx.form.lblDmm))->text().trimmed().isEmpty());
}

}  // namespace
}  // namespace rovozo::ui
