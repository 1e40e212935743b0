#pragma once
// The log as files hold it, row by row: the ".txt" line, the CSV line, and the log
// grid as CSV. A row is record, time, reading, remark, as the instrument sent them.
// Beside the reading, CSV gives its value as a number in SI units and the unit
// (protocol/reading_value); an overload or a reading that does not convert leaves the
// number empty.
#include <QByteArray>
#include <QString>

#include <array>

namespace rovozo {

class Grid;

// One row of the log: record number, time (or a marker), reading, remark.
struct LogRow {
    QString number, time, reading, remark;
};

// The four headings of the log's first row, leading blanks included.
const std::array<QString, 4>& logHeadings();
// The headings as a row.
LogRow logHeadingRow();

// The row's line in a ".txt" log: TAB-separated, the time as hh:mm:ss, CR LF,
// Windows-1252 bytes.
QByteArray logTextLine(const LogRow& row);

namespace csv {

// A field trimmed, and quoted (inner quotes doubled) when it holds a comma, a quote
// or a line break.
QString field(QString text);

}  // namespace csv

// "record,time,reading,remark,value,unit\n".
QByteArray logCsvHeading();
// The row's CSV line, '\n' included, UTF-8.
QByteArray logCsvLine(const LogRow& row);

// The grid's columns 0-3 of row `row` (empty texts for cells it lacks).
LogRow logGridRow(const Grid& grid, int row);
// Rows 1 .. n-1 of the grid hold records (up to the first row whose column 0 is
// empty: the grid keeps spare rows beyond the data); returns n (1 when there is none).
int logGridEnd(const Grid& grid);
// The line of grid row `row`.
QByteArray logGridCsvLine(const Grid& grid, int row);
// The heading, then one line per record.
QByteArray logGridCsv(const Grid& grid);

}  // namespace rovozo
