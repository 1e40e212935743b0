#include "protocol/trend_point.h"

#include "protocol/hex.h"
#include "protocol/token_fields.h"

namespace rovozo::protocol {

TrendPoint trendPoint(QStringView token) {
    TrendPoint p;
    p.index = tokens::number(tokens::field(token, 5, 3));
    p.entry = QStringLiteral("&H") + tokens::field(token, 9, 2).toString();
    return p;
}

std::optional<int> trendEntryValue(QStringView entry) {
    if (entry.isEmpty()) return 0;
    if (entry.size() < 3 || entry[0] != u'&' || (entry[1] != u'H' && entry[1] != u'h')) return std::nullopt;
    return hexByte(entry.mid(2));
}

QString trendEntry(int value) { return QStringLiteral("&H") + hexDigits(value, 2); }

}  // namespace rovozo::protocol
