#pragma once
// A waveform record of the virtual instrument without noise, with one channel's input on
// a chosen sensitivity and timebase: its signal is known, so what is made of the record
// can be checked against it.
#include <QByteArray>

#include <cstddef>

#include "sim/instrument.h"

namespace rovozo::test {

inline QByteArray quietRecord(int channel, int sensitivity, int timebase) {
    sim::InstrumentOptions o;
    o.waveNoise = 0;
    sim::Instrument inst(o);
    auto& ch = inst.scope().ch[static_cast<std::size_t>(channel)];
    ch.sensitivity = sensitivity;
    ch.position = 61;  // mid-screen, so no peak is clipped
    inst.scope().timebase = timebase;
    return inst.waveformRecord();
}

}  // namespace rovozo::test
