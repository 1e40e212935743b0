#pragma once
// A reading as the instrument writes it, as a number in SI units and its unit.
//
// The instrument ends a reading with its unit: a logged reading carries it in its last
// characters ("  1.234" + 0x95, " 123.4m" + 0x95, "  3000" + 0x9C), a meter reading in
// the range field that follows it ("  1.234" + "VDC ", " 123.4" + "mVDC"). The unit is
// read from the longest trailing part of the text that is a unit spelling, optionally
// after an SI prefix (n, u, µ, m, k, M); everything before it must be a plain decimal
// number, an overload ("OL"), or nothing at all.
//
// Text is in the instrument's code page as decoded by platform/codepage (0x95 is U+2022).
#include <QString>

#include <optional>

namespace rovozo::reading {

struct Value {
    // The number in SI units: empty for an overload, for a text that is no number and
    // for a unit this table does not know (the number could not be given in SI). A
    // bare number without any unit is given as it stands.
    std::optional<double> number;
    // "V", "A", "Ω", "Hz", "s", "%", "rpm" or "°"; empty when the text has no unit or
    // one the table does not know.
    QString unit;
    bool overload = false;
};

Value parse(const QString& text);

// A meter reading: the reading field followed by its range and unit field.
inline Value parseMeter(const QString& reading, const QString& range) { return parse(reading + range); }

// The number in its shortest exact text form for a CSV cell ("0.001234", "1234",
// "1e-09"); empty for no number.
QString numberText(const std::optional<double>& number);

}  // namespace rovozo::reading
