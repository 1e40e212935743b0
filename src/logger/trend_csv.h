#pragma once
// The trend plot as CSV (formats/trend_file): point, value code, the value from the plot's offset
// (vdtrd(7)) and value per division (vdtrd(1)) as a number in SI units, and its unit
// (protocol/reading_value). A point without a code, or a plot whose scale labels do not
// read as numbers of one unit, leaves the value empty.
#include <QByteArray>

namespace rovozo {

struct MainForm;
struct LoggerState;

QByteArray trendCsv(const MainForm& form, const LoggerState& log);

}  // namespace rovozo
