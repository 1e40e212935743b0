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

Values values(const QString& offsetLabel, const QString& perDivisionLabel, const Entries& entries) {
    Values t;
    const reading::Value offset = reading::parse(offsetLabel);
    const reading::Value perDiv = reading::parse(perDivisionLabel);
    // A bare number ("0") takes the unit of the other label; two different units do not mix.
    const bool oneUnit = offset.unit.isEmpty() || perDiv.unit.isEmpty() || offset.unit == perDiv.unit;
    bool any = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto v = protocol::trendEntryValue(entries[i]);
        t.codes[i] = v;
        // The reference line (value 85) is the offset; 20 steps make a division.
        if (v && offset.number && perDiv.number && oneUnit) {
            t.values[i] = *offset.number + (85 - *v) / 20.0 * *perDiv.number;
            any = true;
        }
    }
    if (any) t.unit = perDiv.unit.isEmpty() ? offset.unit : perDiv.unit;
    return t;
}

QByteArray csv(const QString& offsetLabel, const QString& perDivisionLabel, const Entries& entries) {
    const Values t = values(offsetLabel, perDivisionLabel, entries);
    QByteArray out = "point,code,value,unit\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& code = t.codes[i];
        const auto& value = t.values[i];
        out +=
            QStringLiteral("%1,%2,%3,%4\n")
                .arg(i)
                .arg(code ? QString::number(*code) : QString(), reading::numberText(value), value ? t.unit : QString())
                .toUtf8();
    }
    return out;
}

}  // namespace rovozo::trendfile
