#include "logger/log_frames.h"

#include <algorithm>

#include "app/app_context.h"
#include "protocol/logger_block.h"

namespace rovozo {

const std::array<QString, 4>& LogFrames::headings() {
    static const std::array<QString, 4> h = {QStringLiteral("  R/No"), QStringLiteral("Time"),
                                             QStringLiteral("Reading"), QStringLiteral("    Remarks")};
    return h;
}

LogFrames::LogFrames(AppContext& ctx) : ctx_(ctx) {
    ctx_.form.grdLog.onClick = [this] { ctx_.beep(); };
}

void LogFrames::writeHeadings() {
    Grid& g = ctx_.form.grdLog;
    ensureRowExists(0);
    for (int c = 0; c < 4 && c < g.cols(); ++c) g.setTextMatrix(0, c, headings()[c]);
}

int LogFrames::currentRow() const {
    return ctx_.log.LogRow < 1 ? 1 : ctx_.log.LogRow;
}

void LogFrames::ensureRowExists(int r) {
    Grid& g = ctx_.form.grdLog;
    if (g.cols() < 4) g.setCols(4);
    if (g.rows() <= r) g.setRows(r + 1);
}

void LogFrames::markEnd() {
    ctx_.log.LogEnd = true;
    ctx_.form.cmdLoad[1].setEnabled(true);
    ctx_.beep();
}

int LogFrames::placeRow(const QString& number, const QString& time, const QString& reading, bool follow,
                        bool& grown) {
    const int r = currentRow();
    if (r >= RowLimit) {
        // The grid is full: every row so far is kept and the log ends here.
        if (!ctx_.log.LogEnd) markEnd();
        return -1;
    }
    Grid& g = ctx_.form.grdLog;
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
    ctx_.log.LogRow = static_cast<std::int16_t>(r + 1);
    return r;
}

bool LogFrames::writeRow(const QString& number, const QString& time, const QString& reading) {
    bool grown = false;
    const bool written = placeRow(number, time, reading, true, grown) >= 0;
    if (grown) ctx_.form.grdLog.refresh();
    return written;
}

void LogFrames::writeMarker(const QString& text, const QString& remark) {
    const int r = currentRow();
    ensureRowExists(r);
    ctx_.form.grdLog.setTextMatrix(r, 1, text);
    if (!remark.isEmpty()) ctx_.form.grdLog.setTextMatrix(r, 3, remark);
}

void LogFrames::dspLog() {
    const ChannelState& ch = ctx_.ch;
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
        ctx_.form.grdLog.setTextMatrix(r, 3, record.remark());
    }
    // One repaint per block: the view shows the block's last state either way, and a
    // repaint per row would make a long recall quadratic in a view that redraws all.
    if (grown) ctx_.form.grdLog.refresh();
}

}  // namespace rovozo
