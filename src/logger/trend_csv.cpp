#include "logger/trend_csv.h"

#include "app/main_form.h"
#include "app/state.h"
#include "logger/trend_plot.h"
#include "scope/measurements.h"

namespace rovozo {

QByteArray trendCsv(const MainForm& f, const LoggerState& log) {
    QByteArray csv = "point,code,value\n";
    const auto offset = measure::parseQuantity(f.vdtrd[7].caption());
    const auto perDiv = measure::parseQuantity(f.vdtrd[1].caption());
    for (int i = 0; i < TrendPlot::Points; ++i) {
        const auto v = TrendPlot::entryValue(log.TrendBuf[static_cast<size_t>(i)]);
        QString physical;
        // The reference line (value 85) is the offset; 20 steps make a division.
        if (v && offset && perDiv) physical = QString::number(*offset + (85 - *v) / 20.0 * *perDiv, 'g', 6);
        csv += QStringLiteral("%1,%2,%3\n").arg(i).arg(v ? QString::number(*v) : QString(), physical).toUtf8();
    }
    return csv;
}

}  // namespace rovozo
