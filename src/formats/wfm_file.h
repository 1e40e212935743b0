#pragma once
// The ".wfm" waveform file: the 289 bytes of one waveform record as text, one
// decimal value per line (" value " + CR LF). The Save command writes the next
// whole record shown, the load command reads one back.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

#include "protocol/waveform_record.h"

namespace rovozo::wfm {

constexpr int RecordSize = protocol::WaveformRecord::Size;
using Record = std::array<std::uint8_t, RecordSize>;

// The file's text for a record: 289 lines " value " CR LF, no header or trailer.
QByteArray format(const std::uint8_t* record);

// Writes the record to `path`. The old file (if any) is replaced only once the new
// one is complete on disk (temporary file in the same folder, then rename), so a
// failed write leaves a good file as it was. Returns false on any failure.
bool writeFile(const QString& path, const std::uint8_t* record);

struct ParseResult {
    bool ok = false;
    Record bytes{};  // valid only when ok
    QString error;   // what was wrong, for the user; empty when ok
};

// Strict reader: exactly 289 decimal numbers 0..255 separated by blanks, tabs and
// line ends (CR, LF). Anything else (a sign, a letter, a value above 255, too few
// or too many numbers) is an error naming the position.
ParseResult parse(const QByteArray& text);

// Reads and parses the file at `path`; a file that cannot be read is an error too.
// Files far larger than any record can be are rejected without reading them whole.
ParseResult readFile(const QString& path);

}  // namespace rovozo::wfm
