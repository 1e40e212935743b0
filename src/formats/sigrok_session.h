#pragma once
// The sigrok session file (".sr", format version 2), as PulseView and sigrok-cli read it:
// a zip archive of "version" ("2"), "metadata" (INI: [global] with the sigrok version,
// [device 1] with samplerate, total analog and analog1..N = channel names) and, for analog
// channel N, the file "analog-1-N-1" of its samples as little-endian 32-bit floats.
//
// The format counts whole samples per second and has no units: readers show every analog
// channel in volts. Points slower than a whole rate are held for several samples
// (timingFor), and a channel in another unit says so in its name. NaN marks a sample that
// has no value; the readers show it as "nan".
//
// The archive is built in memory with libzip and written with writeWholeFile, so a failed
// write leaves an earlier file as it was.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/log_csv.h"

namespace rovozo {

class Grid;

namespace sigrok {

struct Channel {
    QString name;  // printable ASCII without a backslash
    std::vector<float> samples;
};

struct Session {
    std::uint64_t samplerate = 0;  // samples per second
    std::vector<Channel> channels;
};

// Most samples a channel may have: a log of six months at one sample per second.
constexpr std::size_t MaxSamples = std::size_t{1} << 24;

// Points `secondsPerPoint` apart at a whole number of samples per second: the rate and how
// many samples each point is held for (the fewest that make the rate whole). Nothing for a
// spacing that is not positive or needs more than 3600 samples per point.
struct Timing {
    std::uint64_t samplerate = 0;
    int repeat = 1;
};
std::optional<Timing> timingFor(double secondsPerPoint);

// Appends `value` `repeat` times, NaN for no value.
void hold(Channel& channel, std::optional<double> value, int repeat);

// The channel-name suffix of a unit as reading values give it, in the ASCII the metadata
// allows: "V" gives " (V)", "Ω" " (ohm)", "°" " (deg)", no unit none.
QString unitSuffix(const QString& unit);

// The archive's bytes. Empty, with *why, for a session the format cannot hold: no channel,
// no samples, channels of different lengths, more than MaxSamples, a rate of 0, or a name
// that is empty or not printable ASCII.
QByteArray archive(const Session& session, QString* why);

// The archive written whole to `path`; on failure *why says what went wrong and an earlier
// file of that name is unchanged.
bool writeFile(const QString& path, const Session& session, QString* why);

// The log's rows (the end-of-data row left out): the readings in SI units, one channel per
// unit in the order they first appear ("Reading (V)", "Reading (A)", ...; "Reading" for
// bare numbers), NaN where a row's reading is in another unit or has no
// value (overload, empty, a unit the table does not know). The time stamps place the rows
// at one sample per second, each reading held until the next; where a time is missing or
// does not advance (a wrap past midnight advances), every row is held for
// `secondsPerRecord` samples instead. Nothing, with *why, when no reading has a value or
// the log is too long.
std::optional<Session> logSession(const std::vector<LogRow>& rows, int secondsPerRecord, QString* why);

// logSession() of the log grid's rows 1 up to the first empty record number.
std::optional<Session> logGridSession(const Grid& grid, int secondsPerRecord, QString* why);

// The logger's sample time in seconds from its text box ("00005" is 5); 1 when the text
// is not a whole number of at least 1.
int loggerSecondsPerRecord(const QString& sampleTimeText);

}  // namespace sigrok
}  // namespace rovozo
