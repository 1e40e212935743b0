#include "logger/log_frames.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"
#include "platform/services.h"

#include <algorithm>

#include "formats/log_csv.h"
#include "protocol/logger_block.h"

namespace rovozo {

const std::array<QString, 4>& LogFrames::headings() { return logHeadings(); }

LogFrames::LogFrames(MainForm& form, const ChannelState& ch, LoggerState& log, Beeper* beeper)
    : form_(form), ch_(ch), log_(log), beeper_(beeper) {
    form_.grdLog.onClick = [this] { beep(beeper_); };
}

void LogFrames::writeHeadings() {
    Grid& g = form_.grdLog;
    ensureRowExists(0);
    for (int c = 0; c < 4 && c < g.cols(); ++c) g.setTextMatrix(0, c, headings()[c]);
}

int LogFrames::currentRow() const { return log_.LogRow < 1 ? 1 : log_.LogRow; }

void LogFrames::ensureRowExists(int r) {
    Grid& g = form_.grdLog;
    if (g.cols() < 4) g.setCols(4);
    if (g.rows() <= r) g.setRows(r + 1);
}

void LogFrames::markEnd() {
    log_.LogEnd = true;
    form_.cmdLoad[1].setEnabled(true);
    beep(beeper_);
}

int LogFrames::placeRow(const QString& number, const QString& time, const QString& reading, bool follow, bool& grown) {
    const int r = currentRow();
    if (r >= RowLimit) {
        // The grid is full: every row so far is kept and the log ends here.
        if (!log_.LogEnd) markEnd();
        return -1;
    }
    Grid& g = form_.grdLog;
    ensureRowExists(r);
    g.setTextMatrix(r, 0, number);
    g.setTextMatrix(r, 1, time);
    g.setTextMatrix(r, 2, reading);
    if (follow && r > 10) {
        // Rows already below (a loaded log, say) are kept: the grid only grows.
        if (g.rows() < r + 3) g.setRows(r + 3);
        if (g.topRow() + 1 < g.rows()) g.setTopRow(g.topRow() + 1);
        grown = true;
    }
    log_.LogRow = static_cast<std::int16_t>(r + 1);
    return r;
}

bool LogFrames::writeRow(const QString& number, const QString& time, const QString& reading) {
    bool grown = false;
    const bool written = placeRow(number, time, reading, true, grown) >= 0;
    if (grown) form_.grdLog.refresh();
    return written;
}

void LogFrames::writeMarker(const QString& text, const QString& remark) {
    const int r = currentRow();
    ensureRowExists(r);
    form_.grdLog.setTextMatrix(r, 1, text);
    if (!remark.isEmpty()) form_.grdLog.setTextMatrix(r, 3, remark);
}

void LogFrames::dspLog() {
    const ChannelState& ch = ch_;
    // The router hands over complete frames, but RxCnt is read defensively: never
    // past the buffer.
    const int count = std::clamp(ch.RxCnt, 0, ChannelState::RxBufSize);
    const protocol::LoggerBlock block =
        protocol::parseLoggerBlock(std::span<const std::uint8_t>(ch.RxBuf.data(), static_cast<std::size_t>(count)));

    bool grown = false;
    for (const protocol::LoggerRecord& record : block.records) {
        const bool endRecord = record.isEnd();
        const int r = placeRow(record.number, record.time, record.reading, !endRecord, grown);
        if (r < 0) break;  // the grid is full
        if (endRecord) {
            markEnd();
            break;
        }
        form_.grdLog.setTextMatrix(r, 3, record.remark());
    }
    // One repaint per block: the view shows the block's last state either way, and a
    // repaint per row would make a long recall quadratic in a view that redraws all.
    if (grown) form_.grdLog.refresh();
}

}  // namespace rovozo
