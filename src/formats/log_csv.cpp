#include "formats/log_csv.h"

#include <QStringList>

#include "formats/cell_text.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "protocol/reading_value.h"

namespace rovozo {

const std::array<QString, 4>& logHeadings() {
    static const std::array<QString, 4> h = {QStringLiteral("  R/No"), QStringLiteral("Time"),
                                             QStringLiteral("Reading"), QStringLiteral("    Remarks")};
    return h;
}

LogRow logHeadingRow() {
    const auto& h = logHeadings();
    return {h[0], h[1], h[2], h[3]};
}

QByteArray logTextLine(const LogRow& row) {
    return codepage::encode(row.number + QLatin1Char('\t') + celltext::asTimeOfDay(row.time) + QLatin1Char('\t') +
                            row.reading + QLatin1Char('\t') + row.remark + QStringLiteral("\r\n"));
}

namespace csv {

QString field(QString text) {
    text = text.trimmed();
    if (text.contains(',') || text.contains('"') || text.contains('\n') || text.contains('\r')) {
        text.replace('"', "\"\"");
        return '"' + text + '"';
    }
    return text;
}

}  // namespace csv

QByteArray logCsvHeading() { return "record,time,reading,remark,value,unit\n"; }

QByteArray logCsvLine(const LogRow& row) {
    const reading::Value v = reading::parse(row.reading);
    const QStringList fields{csv::field(row.number), csv::field(row.time),          csv::field(row.reading),
                             csv::field(row.remark), reading::numberText(v.number), v.unit};
    return fields.join(',').toUtf8() + '\n';
}

LogRow logGridRow(const Grid& grid, int row) {
    auto cell = [&](int c) {
        return row >= 0 && row < grid.rows() && c < grid.cols() ? grid.textMatrix(row, c) : QString();
    };
    return {cell(0), cell(1), cell(2), cell(3)};
}

int logGridEnd(const Grid& grid) {
    if (grid.cols() < 1) return 1;
    int rows = 1;
    while (rows < grid.rows() && !grid.textMatrix(rows, 0).isEmpty()) ++rows;
    return rows;
}

QByteArray logGridCsvLine(const Grid& grid, int row) { return logCsvLine(logGridRow(grid, row)); }

QByteArray logGridCsv(const Grid& grid) {
    QByteArray out = logCsvHeading();
    const int end = logGridEnd(grid);
    for (int r = 1; r < end; ++r) out += logGridCsvLine(grid, r);
    return out;
}

}  // namespace rovozo
