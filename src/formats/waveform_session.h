#pragma once
// A waveform record as a sigrok session: channels "CHA" and "CHB" in volts from each
// channel's V/div and position, channel A in ohms in resistance mode ("CHA (ohm)"), the
// 125 points at the record's time base as the CSV gives them (25 points a division), held
// where that rate is not a whole number per second. A channel that is off in the record
// (its V/div code without the shown bit), one whose scale does not convert, and B in
// resistance mode are left out; a gap sample (240) on A has no value (NaN). The format has
// no place for the trigger position.
#include <QString>

#include <cstdint>
#include <optional>

#include "formats/sigrok_session.h"

namespace rovozo::wfmsession {

// Nothing, with *why, when neither channel can be written or the time base is unknown.
std::optional<sigrok::Session> session(const std::uint8_t* record, QString* why);

}  // namespace rovozo::wfmsession
