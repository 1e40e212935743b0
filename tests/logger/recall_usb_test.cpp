// Recall over USB against the in-process HID instrument: the whole exchange path,
// and a device that goes away part way through the transfer.
#include <gtest/gtest.h>

#include "logger_fixture.h"
#include "sim/sim_hid.h"

using namespace rovozo;
using namespace rovozo::test;

namespace {

struct UsbRecall : ::testing::Test {
    sim::SimHidBus bus{[] {
        sim::InstrumentOptions o;
        o.loggerRecords = 100;  // four full blocks, then 4 records and the end record
        o.manualClock = true;
        return o;
    }()};
    FakeServices fakes;
    WindowProgram ctx{fakes.services(nullptr, &bus)};

    UsbRecall() {
        ctx.link.ComPort = "0";
        ctx.link.ProductId = static_cast<std::int16_t>(0xE001);
        ctx.ch.RxUpdate = true;
        ctx.labels->initList();
        ctx.form.cmbDmod.setListIndex(LoggerModes::DataLogger);
        ctx.loggerModes->setSubPan(LoggerModes::DataLogger);
        ctx.ch.RxUpdate = false;
    }
    int blockRequests() const {
        return static_cast<int>(std::count(bus.stats().commands.begin(), bus.stats().commands.end(), "DPC03"));
    }
};

TEST_F(UsbRecall, WholeMemoryArrivesUntilTheEndRecord) {
    ctx.form.chkLog0.userClick();
    EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), LoggerControl::RecallEnd::EndOfData);
    EXPECT_EQ(blockRequests(), 5);
    EXPECT_EQ(ctx.log.LogRow, 102);  // 100 readings and the end row
    EXPECT_EQ(ctx.form.grdLog.textMatrix(101, 1), "--EOD---");
    EXPECT_NE(ctx.form.grdLog.textMatrix(100, 3), "");
    EXPECT_TRUE(ctx.form.cmdLoad[1].enabled());
}

TEST_F(UsbRecall, UnplugDuringTheTransferEndsItKeepingTheRows) {
    // Pull the cable as soon as the second block has been written into the grid.
    ctx.form.grdLog.gridObserver = [this](const Grid::Change& c) {
        if (c.kind == Grid::Change::Cell && c.row == 48 && c.col == 3) bus.unplug();
    };
    ctx.form.chkLog0.userClick();
    ctx.form.grdLog.gridObserver = nullptr;
    EXPECT_EQ(ctx.loggerControl->lastRecallEnd(), LoggerControl::RecallEnd::LinkLost);
    EXPECT_EQ(blockRequests(), 2);  // the third request never reached the device
    EXPECT_EQ(ctx.log.LogRow, 49);
    EXPECT_FALSE(ctx.log.LogEnd);
    EXPECT_FALSE(ctx.ch.UsbOpen);
    EXPECT_EQ(ctx.form.grdLog.textMatrix(48, 0), "00048");
    // The link's report, then how far the recall came.
    ASSERT_EQ(fakes.dialogs.shown.size(), 2u);
    EXPECT_EQ(fakes.dialogs.shown[0].title, "Connection Error");
    EXPECT_EQ(fakes.dialogs.shown[1].title, "Recall");
    EXPECT_TRUE(fakes.dialogs.shown[1].text.contains("48 records arrived"));
    EXPECT_EQ(ctx.form.grdLog.textMatrix(49, 1), LoggerControl::StopMarker);
}

}  // namespace
