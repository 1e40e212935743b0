#pragma once
// Reads the first worksheet of an ".xls" workbook through FreeXL. Cells come back
// with their kind, so callers can tell a time value from a number or a text.
// Formula cells, which FreeXL skips, come back with their stored results.
//
// FreeXL runs in a short-lived child process: a damaged or hostile workbook can
// make the library read outside its buffers, and that must cost the program
// nothing but an error message. The child sends the used cells back through a pipe;
// the parent checks every length it receives.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rovozo::xls {

struct CellValue {
    enum class Kind { Empty, Number, Text, Date, DateTime, Time };
    Kind kind = Kind::Empty;
    double number = 0.0;  // Number
    QString text;         // Text; Date "yyyy-mm-dd", DateTime "yyyy-mm-dd hh:mm:ss", Time "hh:mm:ss"
    // The cell holds a formula: the value is the result the spreadsheet program stored
    // with it (a number or a text; Empty when it stored none).
    bool formula = false;
};

class Reader {
public:
    // Columns read from each row (A..Z); the rest of a wider sheet is ignored.
    static constexpr unsigned MaxReadCols = 26;
    // A workbook that takes longer than this to read is given up.
    static constexpr int TimeoutMs = 60000;

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the workbook's first worksheet. On failure returns false and error() says
    // why; the reader is then empty.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return open_; }
    QString error() const { return error_; }

    // Used range of the worksheet: cells lie in rows [0, rows()) and columns [0, cols()).
    unsigned rows() const { return rows_; }
    unsigned cols() const { return cols_; }
    // A cell outside the used range, beyond column Z, or one FreeXL cannot decode is Empty.
    CellValue cell(unsigned row, unsigned col) const;
    // The last row holding a cell that is not Empty (in columns A..Z); nothing for a
    // sheet without one.
    std::optional<unsigned> lastFilledRow() const { return lastFilledRow_; }

private:
    bool open_ = false;
    unsigned rows_ = 0, cols_ = 0;
    std::optional<unsigned> lastFilledRow_;
    // The cells read, in the order the worksheet holds them (row by row): a lookup is a
    // binary search over their keys.
    std::vector<std::uint64_t> keys_;
    std::vector<CellValue> cells_;
    QString error_;
};

// The message for a FreeXL error code.
QString freexlErrorText(int code);

}  // namespace rovozo::xls
