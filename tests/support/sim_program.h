#pragma once
// The whole program context on the in-process virtual instrument over USB, set up as
// start-up leaves it (ComPort "0", product 0xE001, label tables filled), with fake
// services and a scratch program folder. Tests and benchmarks that drive the real
// program against the virtual instrument build one of these.
#include <QTemporaryDir>

#include <sys/resource.h>

#include "app/window_program.h"
#include "app/startup.h"
#include "replies/label_tables.h"
#include "sim/sim_hid.h"
#include "support/fakes.h"

namespace rovozo::test {

// The virtual instrument as the USB tests meet it: waveform samples over every byte
// value USB carries, so that a record the framing takes apart fails the test.
inline sim::InstrumentOptions fullRangeInstrument(sim::InstrumentOptions o = {}) {
    o.samples = sim::Samples::FullRange;
    return o;
}

// The settings start-up leaves for a USB link to product 0xE001 of an R7710, with the
// label tables filled; for any HID bus behind the context.
inline void asAfterUsbStartup(WindowProgram& ctx) {
    ctx.link.ComPort = "0";
    ctx.link.ProductId = static_cast<std::int16_t>(0xE001);
    ctx.link.ModelId = "R7710 ";
    ctx.ch.RxUpdate = true;
    ctx.labels->initList();
    ctx.ch.RxUpdate = false;
}

struct SimulatedProgram {
    explicit SimulatedProgram(sim::InstrumentOptions instrument = fullRangeInstrument(), EventWait* wait = nullptr)
        : bus(instrument), ctx(services(wait)) {
        asAfterUsbStartup(ctx);
        ctx.link.ProgramFolder = folder.path();
    }
    // Presses "L I N K"; true when the device is open afterwards.
    bool link() {
        ctx.startup->cmdBttn_Click(0);
        return ctx.ch.UsbOpen;
    }

    FakeServices fakes;
    sim::SimHidBus bus;
    QTemporaryDir folder;
    WindowProgram ctx;
    MainForm& form = ctx.form;

private:
    Services services(EventWait* wait) {
        Services s = fakes.services(nullptr, &bus);
        if (wait) s.wait = wait;
        return s;
    }
};

// CPU seconds (user + system) the process has used so far.
inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace rovozo::test
