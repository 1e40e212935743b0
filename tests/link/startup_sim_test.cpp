// Start-up, linking and lost links against the virtual instrument's HID device.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/window_program.h"
#include "link/ini.h"
#include "app/startup.h"
#include "link/usb_link.h"
#include "sim/sim_hid.h"
#include "support/fakes.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::test {
namespace {

struct SimRig {
    SimRig(const QString& model, std::uint16_t product) : bus(options(model), hidOptions(product)) {
        ctx.link.ProgramFolder = dir.path();
    }
    static sim::InstrumentOptions options(const QString& model) {
        sim::InstrumentOptions o;
        o.model = model;
        o.manualClock = true;
        o.samples = sim::Samples::FullRange;
        return o;
    }
    static sim::SimHidOptions hidOptions(std::uint16_t product) {
        sim::SimHidOptions o;
        o.productId = product;
        return o;
    }
    QString ini(const char* name) const { return ini::GetIni(name, name, dir.path() + "/rovozo.ini"); }

    QTemporaryDir dir;
    FakeServices fs;
    sim::SimHidBus bus;
    WindowProgram ctx{fs.services(nullptr, &bus)};
};

struct SimModel {
    const char* model;
    std::uint16_t product;
    const char* productId;
    const char* tabs;
};

class SimFirstStartTest : public ::testing::TestWithParam<SimModel> {};

TEST_P(SimFirstStartTest, FindsIdentifiesAndLinks) {
    const SimModel& m = GetParam();
    SimRig rig(m.model, m.product);
    rig.bus.addOtherDevice(0x046D, 0xC52B);  // a receiver listed first
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
    EXPECT_EQ(rig.ini("System ID"), m.model);
    EXPECT_EQ(rig.ini("ProductId"), m.productId);
    EXPECT_EQ(rig.ini("Tabs"), m.tabs);
    EXPECT_EQ(rig.ini("ComPort"), "0");
    EXPECT_EQ(rig.ini("Caption"), "Rovozo Virtual Instrument");
    EXPECT_EQ(rig.ctx.form.frmMain.caption(), "Rovozo Virtual Instrument");

    rig.bus.resetStats();
    rig.ctx.form.cmdBttn[0].click();
    EXPECT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::LightGreen);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Connected");
    rig.ctx.form.cmdBttn[0].click();
    EXPECT_EQ(rig.bus.stats().commands, (QByteArrayList{"DFN??", "GTL"}));
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Models, SimFirstStartTest,
                         ::testing::Values(SimModel{"R7710", 0xE001, "-8191", "2"},
                                           SimModel{"R7610", 0xE003, "-8189", "1"},
                                           SimModel{"R7830", 0xE004, "-8188", "1"}),
                         [](const auto& info) { return std::string(info.param.model); });

TEST(SimUsb, UnplugAndPlugAgain) {
    SimRig rig("R7710", 0xE001);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.form.cmdBttn[0].click();
    ASSERT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::LightGreen);

    rig.bus.unplug();
    rig.ctx.usb->exchange("DRS??");
    ASSERT_EQ(rig.fs.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.fs.dialogs.shown[0].title, "Connection Error");
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");

    rig.bus.plug();
    rig.bus.resetStats();
    rig.ctx.usb->exchange("DRS??");
    EXPECT_EQ(rig.bus.stats().opens, 1);
    EXPECT_TRUE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.bus.stats().nextRequests, 4) << "a waveform record takes five reports";
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Connected");
    EXPECT_EQ(rig.fs.dialogs.shown.size(), 1u);
}

}  // namespace
}  // namespace rovozo::test
