#pragma once
// A small writer of BIFF8 workbooks (".xls"): one worksheet inside an OLE2 compound
// file. It covers what the log export needs: text, numbers and time-of-day values,
// bold cells, up to 65 536 rows and 256 columns. Files open in spreadsheet
// programs and in independent readers (xlrd, FreeXL).
#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace rovozo::xls {

constexpr int MaxRows = 65536;
constexpr int MaxCols = 256;

class XlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Workbook {
public:
    explicit Workbook(QString sheetName = QStringLiteral("Sheet1"));

    // Rows and columns are 0-based. A cell set twice keeps the last value.
    // Out-of-range positions throw XlsError. An empty text leaves the cell blank.
    void setText(int row, int col, const QString& text, bool bold = false);
    void setNumber(int row, int col, double value, bool bold = false);
    // `dayFraction` is the time of day as a fraction of 24 hours (09:27:05 = 0.39381);
    // the cell shows it as hh:mm:ss.
    void setTime(int row, int col, double dayFraction, bool bold = false);

    // The complete file. Throws XlsError when a limit is exceeded.
    QByteArray toBytes() const;

private:
    enum class Kind { Text, Number, Time };
    struct Cell {
        int row, col;
        Kind kind;
        bool bold;
        double number;
        QString text;
        size_t order;
    };
    void add(int row, int col, Kind kind, double number, const QString& text, bool bold);

    QString sheetName_;
    std::vector<Cell> cells_;
};

// Wraps a stream into an OLE2 compound file (version 3, 512-byte sectors) as its only
// stream, under `streamName`. Streams shorter than 4096 bytes are padded with zeros
// so that they live in normal sectors.
QByteArray compoundFile(const QString& streamName, QByteArray stream);

}  // namespace rovozo::xls
