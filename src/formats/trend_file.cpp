#include "formats/trend_file.h"

#include "platform/codepage.h"
#include "protocol/reading_value.h"
#include "protocol/trend_point.h"

namespace rovozo::trendfile {

QByteArray trdText(const Labels& labels, const Entries& entries) {
    QByteArray text;
    auto line = [&](const QString& s) {
        text += codepage::encode(s);
        text += "\r\n";
    };
    line(labels.offset);
    line(labels.perDivision);
    line(labels.span);
    for (const QString& e : entries) {
        // The format has only values and empty lines; an entry that is not a value
        // could never be drawn, so it is written as never received.
        const auto v = protocol::trendEntryValue(e);
        line(v && !e.isEmpty() ? protocol::trendEntry(*v) : QString());
    }
    return text;
}

QByteArray csv(const QString& offsetLabel, const QString& perDivisionLabel, const Entries& entries) {
    QByteArray out = "point,code,value,unit\n";
    const reading::Value offset = reading::parse(offsetLabel);
    const reading::Value perDiv = reading::parse(perDivisionLabel);
    // A bare number ("0") takes the unit of the other label; two different units do not mix.
    const bool oneUnit = offset.unit.isEmpty() || perDiv.unit.isEmpty() || offset.unit == perDiv.unit;
    const QString unit = perDiv.unit.isEmpty() ? offset.unit : perDiv.unit;
    for (int i = 0; i < Points; ++i) {
        const auto v = protocol::trendEntryValue(entries[static_cast<size_t>(i)]);
        std::optional<double> value;
        // The reference line (value 85) is the offset; 20 steps make a division.
        if (v && offset.number && perDiv.number && oneUnit) value = *offset.number + (85 - *v) / 20.0 * *perDiv.number;
        out += QStringLiteral("%1,%2,%3,%4\n")
                   .arg(i)
                   .arg(v ? QString::number(*v) : QString(), reading::numberText(value), value ? unit : QString())
                   .toUtf8();
    }
    return out;
}

}  // namespace rovozo::trendfile
