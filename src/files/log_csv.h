#pragma once
// The log grid as CSV: record, time, reading, remark for rows 1.. up to the first row
// whose column 0 is empty (the grid keeps spare rows beyond the data).
#include <QByteArray>
#include <QString>

namespace rovozo {

class Grid;

namespace csv {

// A field trimmed, and quoted (inner quotes doubled) when it holds a comma, a quote
// or a line break.
QString field(QString text);

}  // namespace csv

// Rows 1 .. n-1 of the grid hold records; returns n (1 when there is none).
int logGridEnd(const Grid& grid);

// "record,time,reading,remark" then one line per record, '\n' ends, UTF-8.
QByteArray logGridCsv(const Grid& grid);

}  // namespace rovozo
