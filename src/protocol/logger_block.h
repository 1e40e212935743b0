#pragma once
// The logger's "lgd" block: STX, "lgd", one unused byte, a data field of 24-character
// records, ETX. A record is the record number (positions 1-5), the time stamp "hh:mm:ss"
// or the end-of-data marker (7-14) and the reading (16-23), whose last two characters
// carry its unit; positions 6, 15 and 24 are not used. Texts are as sent, in the
// instrument's code page.
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace rovozo::protocol {

struct LoggerRecord {
    static constexpr int Length = 24;

    QString number;
    QString time;
    QString reading;
    // The reading's next-to-last and last bytes (positions 22 and 23): its unit.
    std::uint8_t unit22 = 0;
    std::uint8_t unit23 = 0;

    // The time field, blanks trimmed, is the end-of-data marker.
    bool isEnd() const;
    // The meter function the unit bytes name ("DCV", "FRQ (Hz)" ...), "Check!!" for
    // units the table does not know.
    QString remark() const { return remarkFor(unit22, unit23); }

    static QString remarkFor(std::uint8_t unit22, std::uint8_t unit23);
};

// The time field of the record that closes the logger's memory.
inline const QString LoggerEndMarker = QStringLiteral("--EOD---");

struct LoggerBlock {
    // The whole records in frame order, up to and including an end record; whatever
    // follows an end record is not data.
    std::vector<LoggerRecord> records;
    // The data field holds whole records only: no byte of the block was lost.
    bool whole = false;
    // The records the data field held, a short remainder counting as one more.
    int heldRecords = 0;
};

// Reads the block in `frame` (from its STX; the ETX, when the last byte is one, is not
// data). Never fails: a frame without a data field gives no records, a short trailing
// part of a record is left out.
LoggerBlock parseLoggerBlock(std::span<const std::uint8_t> frame);

}  // namespace rovozo::protocol
