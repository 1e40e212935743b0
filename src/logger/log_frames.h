#pragma once
// Logger blocks into the log grid, and the one row rule for logged readings that the
// recall's blocks and the live rows of the "drt" reply share. The grid (form.grdLog)
// is the log: cells hold the texts exactly as the instrument sent them; nothing here
// parses a reading.
#include <QString>

#include <array>

namespace rovozo {

class Beeper;
struct ChannelState;
struct LoggerState;
struct MainForm;

class LogFrames {
public:
    // LogRow is 16-bit; no row at or beyond this one is ever written, so LogRow and
    // the grid's row count (LogRow + 3) stay below 32 768.
    static constexpr int RowLimit = 32760;
    // The four headings of row 0, leading blanks included.
    static const std::array<QString, 4>& headings();

    // `beeper` may be null.
    LogFrames(MainForm& form, const ChannelState& ch, LoggerState& log, Beeper* beeper);

    // Appends the records of the "lgd" frame in ctx.ch.RxBuf/RxCnt (as protocol/
    // logger_block reads them) to the grid by the row rule, each with its remark. Whole
    // 24-character records only: a short trailing part is dropped. The end record is
    // written without a remark and ends the block (LogEnd, cmdLoad(1) enabled, a beep);
    // so does a full grid. Never sends, never throws on frame content.
    void dspLog();

    // The row rule: writes the three texts into columns 0..2 of row LogRow (row 1 when
    // LogRow points at the heading row or above it), and when that row is above 10
    // grows the grid to keep two empty rows below it (never shrinking it) and moves
    // the view down one row; then advances LogRow. A full grid (LogRow at RowLimit)
    // takes no row and returns false: the log ends there, as at the end record, once.
    bool writeRow(const QString& number, const QString& time, const QString& reading);

    // Writes a marker into column 1 of row LogRow (and a remark into column 3, when
    // given) without advancing LogRow; the row is made when the grid is shorter, and
    // the heading row is never written.
    void writeMarker(const QString& text, const QString& remark = QString());

    // Writes the headings into row 0.
    void writeHeadings();

private:
    // Row LogRow as a valid data row (never the heading row).
    int currentRow() const;
    void ensureRowExists(int r);
    // The row rule without the repaint; `follow` false leaves the grid's size and
    // view alone (the end record). Returns the row written, or -1 for a full grid.
    int placeRow(const QString& number, const QString& time, const QString& reading, bool follow, bool& grown);
    void markEnd();

    MainForm& form_;
    const ChannelState& ch_;
    LoggerState& log_;
    Beeper* beeper_;
};

}  // namespace rovozo
