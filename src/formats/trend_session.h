#pragma once
// The trend plot as a sigrok session: one channel "Trend" with the 120 points in the
// plot's units (the trend CSV's values, the unit in the name where it is not volts), each
// point at the span's spacing: the time per division ("20Sec" ... "10Hour") over 20
// points. A point never received, or whose entry is not a code, has no value (NaN).
#include <QString>

#include <optional>

#include "formats/sigrok_session.h"
#include "formats/trend_file.h"

namespace rovozo::trendfile {

// Seconds per division of a span label: "20Sec" 20, "1Min" 60, "2Hour" 7200; nothing for
// another text.
std::optional<double> spanSeconds(const QString& label);

// Nothing, with *why, when the span or the scale labels do not read or no point has a value.
std::optional<sigrok::Session> session(const Labels& labels, const Entries& entries, QString* why);

}  // namespace rovozo::trendfile
