#pragma once
// The trend buffer as CSV: point, value code, and the value from the plot's offset
// (vdtrd(7)) and value per division (vdtrd(1)); a point without a code, or a plot
// whose scale labels do not read as numbers, leaves the cells empty.
#include <QByteArray>

namespace rovozo {

struct MainForm;
struct LoggerState;

QByteArray trendCsv(const MainForm& form, const LoggerState& log);

}  // namespace rovozo
