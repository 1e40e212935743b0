#pragma once
// What the virtual instrument measures: the two scope inputs (channel A a sine with a
// DC part, channel B a square wave) and the meter's readings per function and range,
// with the instrument's text formats. Pure functions plus a small seeded generator,
// so every answer can be reproduced.
#include <QByteArray>

#include <cstdint>
#include <optional>

namespace rovozo::sim {

// Scope inputs.
inline constexpr double kSineHz = 1000.0;  // channel A
inline constexpr double kSineAmplitude = 2.0;
inline constexpr double kSineDc = 0.5;
inline constexpr double kSquareHz = 500.0;  // channel B, 0 V .. kSquareHigh
inline constexpr double kSquareHigh = 5.0;

inline constexpr int kSamples = 125;      // points per channel in a record
inline constexpr int kPointsPerDiv = 25;  // horizontal division
inline constexpr int kUnitsPerDiv = 20;   // vertical division, in sample units
inline constexpr int kSampleMin = 4;      // measured traces stay clear of the framing bytes
inline constexpr int kSampleMax = 239;    // and of 240, which hides a trace segment

// The link a record travels on decides which byte values its samples may take: USB
// carries every value but the frame end (ETX, 0x03); on a serial line a frame start
// (STX, 0x02) restarts the frame, so neither frame byte may stand inside a record.
enum class Link { Usb, Serial };
bool carriedInRecord(Link link, int byte);

// What the samples show: the measured inputs within the screen (kSampleMin..kSampleMax),
// or a sweep through every byte value the link carries, so that a program which takes a
// sample byte for framing loses records at once.
enum class Samples { Inputs, FullRange };
// Sample `index` (0..2*kSamples-1, channel A then B) of the full-range sweep in record
// `record`. Every record holds the lowest values (0x00, 0x01 and, on USB, 0x02) and all
// but the few highest; two successive records together hold every value the link carries.
int sweepSample(Link link, std::uint32_t record, int index);

double voltsPerDiv(int code);    // sensitivity code 0..12
double secondsPerDiv(int code);  // time-base code 0..20
inline constexpr int kSensitivityCodes = 13;
inline constexpr int kTimebaseCodes = 21;

// Input voltage of channel 0 (A) or 1 (B) at time t seconds; AC coupling removes the DC part.
double inputVolts(int channel, double t, bool ac);
// The smallest sensitivity that keeps the channel's peak-to-peak within four divisions.
int autoSensitivity(int channel);
// The time base that shows about two and a half periods of channel A.
int autoTimebase();
// First time in [0, period) at which `channel` crosses `level` volts with the given
// slope; nothing when the signal never reaches the level.
std::optional<double> triggerTime(int channel, double level, bool falling, bool ac);

// Meter.
inline constexpr int kFunctions = 9;  // DCV ACV OHM BZ Hz RPM PulseWidth Duty Dwell
int rangeCount(int function);
double nominalValue(int function);  // in the function's base unit (V, ohm, Hz, rpm, ms, %, degree)
int autoRange(int function, double value);

struct Reading {
    double value = 0;  // base unit
    bool overload = false;
    QByteArray meter;  // 6 characters, the "drm" reading
    QByteArray unit;   // 4 characters, the "drm" range and unit
    QByteArray log;    // 8 characters, unit symbol in the last two ("lgd", "drt", "drp")
};
Reading formatReading(int function, int range, double value);
// Right-aligned text of a value in `width` characters with the function's unit.
QByteArray formatQuantity(int function, double value, int width);
// Leading number of a text with an optional m/k/M/u prefix ("-1.234mV" -> -0.001234).
std::optional<double> parseQuantity(const QByteArray& text);

// xorshift32: tiny, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double uniform() { return (next() >> 8) * (2.0 / 16777216.0) - 1.0; }  // -1 .. 1
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }

private:
    std::uint32_t state_;
};

}  // namespace rovozo::sim
