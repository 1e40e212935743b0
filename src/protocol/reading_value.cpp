#include "protocol/reading_value.h"

#include <QRegularExpression>

#include <cstring>
#include <vector>

#include "platform/codepage.h"

namespace rovozo::reading {

namespace {

// Every unit spelling the instrument uses, in its code page: the unit bytes of logged
// readings and the letter forms of the meter's range field. A spelling may follow an
// SI prefix; "k" on its own is how a logged resistance in kilohms ends when the ohm
// symbol does not fit.
struct Spelling {
    const char* bytes;
    const char* unit;  // UTF-8
    double factor;
};
constexpr Spelling kSpellings[] = {
    {"\x95", "V", 1},  {"\x96", "V", 1},  {"V", "V", 1},    {"VDC", "V", 1}, {"VAC", "V", 1}, {"A", "A", 1},
    {"ADC", "A", 1},   {"AAC", "A", 1},   {"\x8C", "Ω", 1}, {"Ohm", "Ω", 1}, {"OHM", "Ω", 1}, {"k", "Ω", 1e3},
    {"Hz", "Hz", 1},   {"HZ", "Hz", 1},   {"S", "s", 1},    {"s", "s", 1},   {"%", "%", 1},   {"\x9C", "rpm", 1},
    {"RPM", "rpm", 1}, {"rpm", "rpm", 1}, {"\xB0", "°", 1}, {"Deg", "°", 1},
};
constexpr const char* kStandAlone = "k";  // takes no prefix

struct Prefix {
    char16_t letter;
    double factor;
};
constexpr Prefix kPrefixes[] = {{u'n', 1e-9}, {u'u', 1e-6}, {u'\u00B5', 1e-6}, {u'm', 1e-3}, {u'k', 1e3}, {u'M', 1e6}};

struct Known {
    QString text;  // the spelling as decoded text
    const Spelling* spelling;
};

const std::vector<Known>& known() {
    static const std::vector<Known> table = [] {
        std::vector<Known> t;
        for (const Spelling& s : kSpellings) t.push_back({codepage::decode(QByteArray(s.bytes)), &s});
        return t;
    }();
    return table;
}

const Spelling* lookup(QStringView text) {
    for (const Known& k : known())
        if (text == k.text) return k.spelling;
    return nullptr;
}

struct Unit {
    QString unit;
    double factor = 1;
};

// The unit a trailing text names, with or without a prefix.
std::optional<Unit> unitOf(QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    if (const Spelling* s = lookup(text)) return Unit{QString::fromUtf8(s->unit), s->factor};
    for (const Prefix& p : kPrefixes) {
        if (text.size() < 2 || text[0] != QChar(p.letter)) continue;
        const Spelling* s = lookup(text.mid(1));
        if (s && std::strcmp(s->bytes, kStandAlone) != 0) return Unit{QString::fromUtf8(s->unit), s->factor * p.factor};
    }
    return std::nullopt;
}

bool isNumberStart(QChar c) { return c.isDigit() || c == u'.' || c == u'+' || c == u'-'; }

}  // namespace

Value parse(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^([+-]?) *(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    static const QRegularExpression overload(QStringLiteral(R"(^[+-]?O\.?L\.?$)"));
    Value v;
    const QString t = text.trimmed();

    // The longest trailing part that names a unit; it never starts inside the number.
    qsizetype unitAt = t.size();
    std::optional<Unit> unit;
    for (qsizetype i = 0; i < t.size() && !unit; ++i) {
        if (isNumberStart(t[i]) || t[i].isSpace()) continue;
        unit = unitOf(QStringView(t).mid(i).trimmed());
        unitAt = i;
    }
    // Without a known unit the whole text must read as a number (a bare number has no
    // unit); a text with a unit this table does not know gives no number.
    const QString head = unit ? t.left(unitAt).trimmed() : t;
    if (overload.match(head).hasMatch()) {
        v.overload = true;
    } else if (const auto m = number.match(head); m.hasMatch()) {
        bool ok = false;
        const double n = (m.captured(1) + m.captured(2) + m.captured(3)).toDouble(&ok);
        if (ok) v.number = n * (unit ? unit->factor : 1.0);
    }
    if (unit) v.unit = unit->unit;
    return v;
}

QString numberText(const std::optional<double>& number) {
    if (!number) return {};
    return QString::number(*number, 'g', 12);
}

}  // namespace rovozo::reading
