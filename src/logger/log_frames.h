#pragma once
// Logger blocks into the log grid, and the grid's row rules shared with the live
// logger rows. The grid (form.grdLog) is the log: cells hold the texts exactly as
// the instrument sent them; nothing here parses a reading.
#include <QString>

#include <array>
#include <cstdint>

namespace rovozo {

class AppContext;

class LogFrames {
public:
    // One record of a block: number, blank, time, blank, reading, blank.
    static constexpr int RecordLength = 24;
    // The end-of-data marker in the time field, compared with blanks trimmed.
    static inline const QString EndMarker = QStringLiteral("--EOD---");
    // LogRow is 16-bit; no row at or beyond this one is ever written, so LogRow and
    // the grid's row count (LogRow + 3) stay below 32 768.
    static constexpr int RowLimit = 32760;
    // The four headings of row 0, leading blanks included.
    static const std::array<QString, 4>& headings();

    explicit LogFrames(AppContext& ctx);

    // Appends the records of the "lgd" frame in ctx.ch.RxBuf/RxCnt to the grid.
    // Whole 24-character records only: a short trailing part is dropped. At the end
    // record, or when the grid is full (RowLimit), sets LogEnd, enables cmdLoad(1),
    // beeps and ignores the rest. Never sends, never throws on frame content.
    void dspLog();

    // The live-row rule: writes the three texts into columns 0..2 of row LogRow,
    // grows the grid to LogRow + 3 rows and scrolls it one row when LogRow > 10,
    // repaints, and advances LogRow. Returns false (and writes nothing) when the
    // grid is full.
    bool writeRow(const QString& number, const QString& time, const QString& reading);

    // Writes the headings into row 0.
    void writeHeadings();

    // The remark for a reading by its last (pos23) and next-to-last (pos22) bytes.
    // A blank last byte with an unlisted next-to-last byte gives "Check!!".
    static QString remarkFor(std::uint8_t pos22, std::uint8_t pos23);

private:
    // Row LogRow as a valid data row (never the heading row).
    int currentRow() const;
    void ensureRowExists(int r);
    // Grow to r + 3 rows (never shrinking rows already there) and follow by one row.
    void growAndScroll(int r);
    void markEnd();

    AppContext& ctx_;
};

}  // namespace rovozo
