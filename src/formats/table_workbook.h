#pragma once
// A table of texts as a workbook, typed the way a spreadsheet takes a typed value: a
// text that reads as a number is stored as a number ("00001" -> 1), one that reads as
// a time of day as a time value shown hh:mm:ss, any other text as text (an empty one
// leaves the cell blank). Table row 0 holds the headings: sheet row 1, bold up to the
// first empty heading.
#include <QString>

#include <functional>

namespace rovozo::xls {

class Workbook;

// The headings (row 0) and table rows 1..rows-1, columns 0..cols-1, `text(row, col)` each.
void fillWorkbook(Workbook& wb, int rows, int cols, const std::function<QString(int row, int col)>& text);

}  // namespace rovozo::xls
