// The virtual instrument takes any command text without crashing, answers with one
// well-formed frame (or nothing), and its HID device takes any sequence of reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sim/instrument.h"
#include "sim/sim_hid.h"

using namespace rovozo::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    InstrumentOptions o;
    o.manualClock = true;
    o.loggerRecords = 30;
    o.readingEveryStatus = true;
    static Instrument inst(o);  // state carries over between inputs, as on a real line

    // Command texts: the input split at NUL bytes; the clock advances between them.
    size_t from = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) continue;
        const QByteArray text(reinterpret_cast<const char*>(data + from), static_cast<qsizetype>(i - from));
        const QByteArray a = inst.answer(text);
        if (!a.isEmpty()) {
            if (a.front() != 0x02 || a.back() != 0x03 || a.size() > 601) std::abort();
            if (a.mid(1, a.size() - 2).contains('\x03')) std::abort();
        }
        inst.advance(700);
        from = i + 1;
    }

    // The same bytes as raw output reports of a HID device.
    SimHidBus bus(o);
    auto dev = bus.open(bus.devicePath());
    std::vector<std::uint8_t> in(65);
    for (size_t pos = 0; pos < size; pos += 64) {
        std::vector<std::uint8_t> report(65, 0);
        for (size_t k = 0; k < 64 && pos + k < size; ++k) report[1 + k] = data[pos + k];
        dev->write(report.data(), report.size());
        if (dev->read(in.data(), in.size(), 6000) < 0) std::abort();
    }
    return 0;
}
