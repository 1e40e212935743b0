#include "protocol/answer_fields.h"

#include "protocol/token_fields.h"

namespace rovozo::protocol {

using tokens::field;

QString instrumentName(QStringView sidToken) { return field(sidToken, 5, 30).toString(); }

QString modelId(QStringView simToken) { return field(simToken, 5, 6).toString(); }

std::optional<int> tabsForModel(const QString& modelId) {
    const QString m = modelId.trimmed();
    if (m == QLatin1String("R7710")) return 2;
    if (m == QLatin1String("R7610") || m == QLatin1String("R7614") || m == QLatin1String("R7830")) return 1;
    return std::nullopt;
}

bool hasDwell(const QString& modelId) { return tokens::trimBlanks(modelId) == QLatin1String("R7830"); }

MeterReading meterReading(QStringView drmToken) {
    return {field(drmToken, 5, 6).toString(), field(drmToken, 11, 4).toString()};
}

DisplayFunction displayFunction(QStringView dfnToken) {
    return {tokens::number(field(dfnToken, 5, 1)), tokens::number(field(dfnToken, 6, 1))};
}

std::optional<TrendParameters> trendParameters(QStringView dpsToken) {
    int mode = 0;
    try {
        mode = tokens::digit(field(dpsToken, 5, 1));
    } catch (const tokens::TokenError&) {
        return std::nullopt;
    }
    if (mode > 1) return std::nullopt;
    TrendParameters p;
    p.plotMode = mode;
    p.offset = tokens::trimBlanks(field(dpsToken, 7, 8)).toString();
    p.perDivision = tokens::trimBlanks(field(dpsToken, 16, 8)).toString();
    try {
        p.spanCode = tokens::hexValue(field(dpsToken, 25, 1));
    } catch (const tokens::TokenError&) {}
    return p;
}

std::optional<QString> spanText(int code) {
    static const char* const Spans[SpanCodes] = {"20Sec", "40Sec", "1Min",  "2Min",  "5Min",  "10Min",
                                                 "20Min", "50Min", "1Hour", "2Hour", "5Hour", "10Hour"};
    if (code < 0 || code >= SpanCodes) return std::nullopt;
    return QString::fromLatin1(Spans[code]);
}

}  // namespace rovozo::protocol
