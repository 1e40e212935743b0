#pragma once
// The log grid as CSV: record, time, reading, remark for rows 1.. up to the first row
// whose column 0 is empty (the grid keeps spare rows beyond the data), and beside the
// reading its value as a number in SI units and the unit (protocol/reading_value); an
// overload or a reading that does not convert leaves the number empty.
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

// "record,time,reading,remark,value,unit\n".
QByteArray logGridCsvHeading();
// The line of grid row `row`, '\n' included, UTF-8.
QByteArray logGridCsvLine(const Grid& grid, int row);
// The heading, then one line per record.
QByteArray logGridCsv(const Grid& grid);

}  // namespace rovozo
