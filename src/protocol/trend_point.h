#pragma once
// A trend point as the "drt" answer carries it in the trend mode: the point's index
// in characters 5-7 (decimal digits, blanks ignored) and its value in characters 9-10
// (two hexadecimal digits; character 8 is not read). The value is kept as the trend
// buffer holds it, "&H" and the two characters as sent, and read as a number only
// where it is drawn or written out.
#include <QString>
#include <QStringView>

#include <optional>

namespace rovozo::protocol {

struct TrendPoint {
    int index = 0;  // as sent; whether it is one of the plot's points is the plot's matter
    QString entry;  // "&H" + characters 9-10, possibly short or not hexadecimal
};

TrendPoint trendPoint(QStringView token);

// The value a trend buffer entry denotes: an empty entry (a point never received)
// gives 0, "&H" (either case) with one or two hexadecimal digits their number,
// anything else nothing.
std::optional<int> trendEntryValue(QStringView entry);

// The entry for a value 0..255: "&H" and two upper-case hexadecimal digits.
QString trendEntry(int value);

}  // namespace rovozo::protocol
