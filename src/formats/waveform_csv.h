#pragma once
// A waveform record as CSV: one line per point with the time from the record's time
// base and, per channel, the raw sample and its physical value from the record's
// sensitivity and position. The command-line tool and the window write the same text.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace rovozo::wfmcsv {

// "record,point,time_s,a_sample,a_value,a_unit,b_sample,b_value,b_unit"
QString headerLine();

// The 125 point lines of one record (289 bytes), numbered `recordNumber` in column 1,
// without line ends. A value whose scale does not convert is left empty, as is a
// channel A value at a gap sample (240).
QStringList pointLines(const std::uint8_t* record, int recordNumber);

// Header plus the lines of one record numbered 1, each line ended by '\n', UTF-8.
QByteArray document(const std::uint8_t* record);

}  // namespace rovozo::wfmcsv
