#include "platform/xls_reader.h"

#include <QFile>

#include <freexl.h>

namespace rovozo::xls {

QString freexlErrorText(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("The file does not exist or cannot be read.");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("Not enough memory to read the workbook.");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return QStringLiteral("The file is not an Excel workbook.");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return QStringLiteral("The workbook file is truncated or unreadable.");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("The file holds no workbook.");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX: return QStringLiteral("The workbook has no worksheet.");
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("The workbook uses an unsupported character set.");
    default: return QStringLiteral("The workbook is damaged (error %1).").arg(code);
    }
}

Reader::~Reader() { close(); }

void Reader::close() {
    if (handle_) freexl_close(handle_);
    handle_ = nullptr;
    rows_ = cols_ = 0;
}

bool Reader::open(const QString& path) {
    close();
    error_.clear();
    const void* h = nullptr;
    QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &h);
    if (rc != FREEXL_OK) {
        if (h) freexl_close(h);
        error_ = freexlErrorText(rc);
        return false;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        freexl_close(h);
        error_ = freexlErrorText(FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
        return false;
    }
    rc = freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(h, &rows, &cols);
    if (rc != FREEXL_OK) {
        freexl_close(h);
        error_ = freexlErrorText(rc);
        return false;
    }
    handle_ = h;
    rows_ = rows;
    cols_ = cols;
    return true;
}

CellValue Reader::cell(unsigned row, unsigned col) const {
    CellValue v;
    if (!handle_ || row >= rows_ || col >= cols_) return v;
    FreeXL_CellValue c;
    if (freexl_get_cell_value(handle_, row, static_cast<unsigned short>(col), &c) != FREEXL_OK) return v;
    auto text = [&c] { return c.value.text_value ? QString::fromUtf8(c.value.text_value) : QString(); };
    switch (c.type) {
    case FREEXL_CELL_INT: v.kind = CellValue::Kind::Number; v.number = c.value.int_value; break;
    case FREEXL_CELL_DOUBLE: v.kind = CellValue::Kind::Number; v.number = c.value.double_value; break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        v.text = text();
        v.kind = v.text.isEmpty() ? CellValue::Kind::Empty : CellValue::Kind::Text;
        break;
    case FREEXL_CELL_DATE: v.kind = CellValue::Kind::Date; v.text = text(); break;
    case FREEXL_CELL_DATETIME: v.kind = CellValue::Kind::DateTime; v.text = text(); break;
    case FREEXL_CELL_TIME: v.kind = CellValue::Kind::Time; v.text = text(); break;
    default: break;
    }
    return v;
}

}  // namespace rovozo::xls
