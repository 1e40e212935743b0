#include "formats/table_workbook.h"

#include "formats/cell_text.h"
#include "formats/xls_writer.h"

namespace rovozo::xls {

namespace {

void putValue(Workbook& wb, int row, int col, const QString& text, bool bold) {
    if (auto n = celltext::readNumber(text)) {
        wb.setNumber(row, col, *n, bold);
    } else if (auto t = celltext::readTimeOnly(text)) {
        wb.setTime(row, col, t->msecsSinceStartOfDay() / 86'400'000.0, bold);
    } else {
        wb.setText(row, col, text, bold);
    }
}

}  // namespace

void fillWorkbook(Workbook& wb, int rows, int cols, const std::function<QString(int row, int col)>& text) {
    bool bold = true;
    for (int c = 0; c < cols; ++c) {
        const QString h = text(0, c);
        if (h.isEmpty()) bold = false;
        putValue(wb, 0, c, h, bold);
    }
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < cols; ++c) putValue(wb, r, c, text(r, c), false);
}

}  // namespace rovozo::xls
