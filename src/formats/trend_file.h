#pragma once
// The trend plot's files: the ".trd" file and the trend as CSV. A plot is its three
// scale labels as the instrument sent them (the offset, the value per division and the
// time per division) and its 120 entries: "&H" and two hexadecimal digits, or empty
// for a point never received (protocol/trend_point).
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace rovozo::trendfile {

constexpr int Points = 120;
using Entries = std::array<QString, Points>;

struct Labels {
    QString offset;       // vdtrd(7)
    QString perDivision;  // vdtrd(1)
    QString span;         // vdtrd(3)
};

// The ".trd" text: the three labels, then one line per point ("&H" and two upper-case
// digits, empty for a point never received or an entry that is no value), CR LF,
// Windows-1252 bytes.
QByteArray trdText(const Labels& labels, const Entries& entries);

// The entries' value codes and their values from the offset and the value per division as
// numbers in SI units of `unit` (protocol/reading_value), by the rule of csv().
struct Values {
    std::array<std::optional<int>, Points> codes;
    std::array<std::optional<double>, Points> values;
    QString unit;  // of every value; empty when none converts
};
Values values(const QString& offset, const QString& perDivision, const Entries& entries);

// point, value code, the value from the offset and the value per division as a number
// in SI units, and its unit (protocol/reading_value). A point without a code, or labels
// that do not read as numbers of one unit, leave the value empty.
QByteArray csv(const QString& offset, const QString& perDivision, const Entries& entries);

}  // namespace rovozo::trendfile
