#pragma once
// Reads the first worksheet of an ".xls" workbook through FreeXL. Cells come back
// with their kind, so callers can tell a time value from a number or a text.
#include <QString>

namespace rovozo::xls {

struct CellValue {
    enum class Kind { Empty, Number, Text, Date, DateTime, Time };
    Kind kind = Kind::Empty;
    double number = 0.0;  // Number
    QString text;         // Text; Date "yyyy-mm-dd", DateTime "yyyy-mm-dd hh:mm:ss", Time "hh:mm:ss"
};

class Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the workbook and selects its first worksheet. On failure returns false and
    // error() says why; the reader stays closed.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    QString error() const { return error_; }

    // Used range of the worksheet: cells lie in rows [0, rows()) and columns [0, cols()).
    unsigned rows() const { return rows_; }
    unsigned cols() const { return cols_; }
    // A cell outside the used range, or one FreeXL cannot decode, is Empty.
    CellValue cell(unsigned row, unsigned col) const;

private:
    const void* handle_ = nullptr;
    unsigned rows_ = 0, cols_ = 0;
    QString error_;
};

// The message for a FreeXL error code.
QString freexlErrorText(int code);

}  // namespace rovozo::xls
