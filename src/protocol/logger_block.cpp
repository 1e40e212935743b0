#include "protocol/logger_block.h"

#include "platform/codepage.h"
#include "protocol/frame.h"

namespace rovozo::protocol {

namespace {

constexpr int DataStart = 5;  // STX, "lgd", one unused character

}  // namespace

bool LoggerRecord::isEnd() const { return time.trimmed() == LoggerEndMarker; }

QString LoggerRecord::remarkFor(std::uint8_t unit22, std::uint8_t unit23) {
    switch (unit23) {
    case 0x20:
        switch (unit22) {
        case 0x25: return QStringLiteral("Dty");
        case 0x53: return QStringLiteral("P/W");
        case 0x6B: return QStringLiteral("OHM or BZ");
        case 0x9C: return QStringLiteral("RPM");
        default: return QStringLiteral("Check!!");
        }
    case 0x53: return QStringLiteral("P/W");
    case 0x56: return QStringLiteral("DCV or ACV");
    case 0x7A: return QStringLiteral("FRQ (Hz)");
    case 0x8C: return QStringLiteral("OHM or BZ");
    case 0x95: return QStringLiteral("DCV");
    case 0x96: return QStringLiteral("ACV");
    default: return QStringLiteral("Check!!");
    }
}

LoggerBlock parseLoggerBlock(std::span<const std::uint8_t> frame) {
    LoggerBlock block;
    int end = static_cast<int>(frame.size());  // one past the data field
    if (end > 0 && frame[static_cast<std::size_t>(end - 1)] == ETX) --end;
    const int length = end - DataStart;
    block.whole = length >= 0 && length % LoggerRecord::Length == 0;
    if (length <= 0) return block;
    block.heldRecords = (length + LoggerRecord::Length - 1) / LoggerRecord::Length;

    const int records = length / LoggerRecord::Length;
    block.records.reserve(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) {
        const std::uint8_t* rec = frame.data() + DataStart + i * LoggerRecord::Length;
        LoggerRecord& r = block.records.emplace_back();
        r.number = codepage::decode(rec, 5);
        r.time = codepage::decode(rec + 6, 8);
        r.reading = codepage::decode(rec + 15, 8);
        r.unit22 = rec[21];
        r.unit23 = rec[22];
        if (r.isEnd()) break;
    }
    return block;
}

}  // namespace rovozo::protocol
