#include "files/log_csv.h"

#include <QStringList>

#include "platform/controls.h"
#include "protocol/reading_value.h"

namespace rovozo {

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

int logGridEnd(const Grid& grid) {
    if (grid.cols() < 1) return 1;
    int rows = 1;
    while (rows < grid.rows() && !grid.textMatrix(rows, 0).isEmpty()) ++rows;
    return rows;
}

QByteArray logGridCsvHeading() { return "record,time,reading,remark,value,unit\n"; }

QByteArray logGridCsvLine(const Grid& grid, int row) {
    QStringList fields;
    // A grid with fewer than four columns still gives every field of a line.
    for (int c = 0; c < 4; ++c) fields << (c < grid.cols() ? csv::field(grid.textMatrix(row, c)) : QString());
    const reading::Value v = reading::parse(grid.cols() > 2 ? grid.textMatrix(row, 2) : QString());
    fields << reading::numberText(v.number) << v.unit;
    return fields.join(',').toUtf8() + '\n';
}

QByteArray logGridCsv(const Grid& grid) {
    QByteArray out = logGridCsvHeading();
    const int end = logGridEnd(grid);
    for (int r = 1; r < end; ++r) out += logGridCsvLine(grid, r);
    return out;
}

}  // namespace rovozo
