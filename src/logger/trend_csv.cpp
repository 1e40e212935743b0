#include "logger/trend_csv.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "logger/trend_plot.h"
#include "protocol/reading_value.h"
#include "protocol/trend_point.h"

namespace rovozo {

QByteArray trendCsv(const MainForm& f, const LoggerState& log) {
    QByteArray csv = "point,code,value,unit\n";
    const reading::Value offset = reading::parse(f.vdtrd[7].caption());
    const reading::Value perDiv = reading::parse(f.vdtrd[1].caption());
    // A bare number ("0") takes the unit of the other label; two different units do not mix.
    const bool oneUnit = offset.unit.isEmpty() || perDiv.unit.isEmpty() || offset.unit == perDiv.unit;
    const QString unit = perDiv.unit.isEmpty() ? offset.unit : perDiv.unit;
    for (int i = 0; i < TrendPlot::Points; ++i) {
        const auto v = protocol::trendEntryValue(log.TrendBuf[static_cast<size_t>(i)]);
        std::optional<double> value;
        // The reference line (value 85) is the offset; 20 steps make a division.
        if (v && offset.number && perDiv.number && oneUnit) value = *offset.number + (85 - *v) / 20.0 * *perDiv.number;
        csv += QStringLiteral("%1,%2,%3,%4\n")
                   .arg(i)
                   .arg(v ? QString::number(*v) : QString(), reading::numberText(value), value ? unit : QString())
                   .toUtf8();
    }
    return csv;
}

}  // namespace rovozo
