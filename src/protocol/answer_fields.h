#pragma once
// The fields of the answers that both the window's logic and the command line read:
// the instrument's identity, the meter reading, the display function, the logger
// status bits and the trend parameters. Positions as in token_fields (the key is
// characters 1-3); a field that runs past the token's end holds what exists.
#include <QString>
#include <QStringView>

#include <optional>

namespace rovozo::protocol {

// "sid": the instrument's name, characters 5-34 as sent.
QString instrumentName(QStringView sidToken);
// "sim": the model, characters 5-10 as sent ("R7710 ").
QString modelId(QStringView simToken);
// The tabs the window shows for a model of the family (2: scope and meter, 1: meter
// only), blanks around the id ignored; nothing for any other model.
std::optional<int> tabsForModel(const QString& modelId);

// The model has the Dwell function, a ninth after the eight of the family.
bool hasDwell(const QString& modelId);

// "drm": the reading (characters 5-10) and its range and unit (11-14), as sent.
struct MeterReading {
    QString reading;
    QString range;
};
MeterReading meterReading(QStringView drmToken);

// "dfn": the display mode (character 5: 0 scope, 1-5 the meter's logger modes) and
// the meter function (character 6), each its leading decimal digits (0 when none).
struct DisplayFunction {
    int mode = 0;
    int function = 0;
};
DisplayFunction displayFunction(QStringView dfnToken);

// "sts" code bits in the meter's logger modes.
constexpr int StatusLogging = 0x10;       // the logger runs
constexpr int StatusReadingReady = 0x40;  // a logged reading waits for "DRT??"

// "dps" in the trend mode: the plot mode (character 5: 0 line, 1 dot), the offset
// (7-14) and the value per division (16-23), blanks trimmed, and the span code
// (character 25, one hexadecimal digit). Nothing when the plot mode is not 0 or 1.
struct TrendParameters {
    int plotMode = 0;
    QString offset;
    QString perDivision;
    std::optional<int> spanCode;  // empty when character 25 is no hexadecimal digit
};
std::optional<TrendParameters> trendParameters(QStringView dpsToken);

// The time per division of span codes 0-11 ("20Sec" .. "10Hour"); nothing for others.
std::optional<QString> spanText(int code);
constexpr int SpanCodes = 12;

}  // namespace rovozo::protocol
