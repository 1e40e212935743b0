#include "files/log_csv.h"

#include <QStringList>

#include "platform/controls.h"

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

QByteArray logGridCsv(const Grid& grid) {
    QByteArray out = "record,time,reading,remark\n";
    const int end = logGridEnd(grid);
    for (int r = 1; r < end; ++r) {
        QStringList fields;
        // A grid with fewer than four columns still gives four fields per line.
        for (int c = 0; c < 4; ++c) fields << (c < grid.cols() ? csv::field(grid.textMatrix(r, c)) : QString());
        out += fields.join(',').toUtf8() + '\n';
    }
    return out;
}

}  // namespace rovozo
