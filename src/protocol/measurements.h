#pragma once
// Physical values of a waveform record and the automatic measurements of a channel.
// The record's header carries the scales: sensitivity (vda/vdb low 4 bits), time base
// (hdv low 5 bits) and the channel positions (vpa/vpb). On the screen one vertical
// division is 600 twips = 20 sample units, one horizontal division 750 twips = 25
// points; a channel's zero level is its position marker's top, (code - 21) * 30 + 330
// twips, which is sample value code - 13/3.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/waveform_record.h"

namespace rovozo::measure {

constexpr int RecordSize = protocol::WaveformRecord::Size;
constexpr int Points = protocol::WaveformRecord::Points;
constexpr double SamplesPerDivision = 20.0;
constexpr double PointsPerDivision = 25.0;

// A number with an optional sign, SI prefix (n, u, m, k, M) and unit letters, as the
// instrument writes its scale labels: "+100mV" -> 0.1, "-1.234mV", "2k" -> 2000,
// "0" -> 0. Nothing when the text does not start with a number.
std::optional<double> parseQuantity(const QString& text);

// Volts per division for a sensitivity code (0..12), ohms per division for a
// resistance range code (0..3), seconds per division for a time-base code (0..20).
std::optional<double> voltsPerDivision(int code);
std::optional<double> ohmsPerDivision(int code);
std::optional<double> secondsPerDivision(int code);

struct ChannelScale {
    double unitsPerDiv = 0;  // volts, or ohms for channel A in resistance mode
    double zeroSample = 0;   // sample value of 0
    QString unit = "V";
};

struct RecordScales {
    std::optional<ChannelScale> channel[2];
    std::optional<double> secondsPerPoint;
};

// Reads the scales from a record's header; a field that does not convert is left empty.
RecordScales scalesOf(const std::uint8_t* record);

double sampleToValue(int sample, const ChannelScale& scale);

struct Measurements {
    QString unit;  // "V", or "Ω" in resistance mode
    double peakToPeak = 0;
    double mean = 0;
    double rms = 0;                   // DC included
    std::optional<double> period;     // seconds, from rising crossings of the mid level
    std::optional<double> frequency;  // hertz
};

// Measures one channel (0 = A, 1 = B) of a record. Channel A points of value 240 are
// gaps on the screen and are left out. Nothing when the scales do not convert or no
// sample is usable.
std::optional<Measurements> measureChannel(const std::uint8_t* record, int channel);

// "12.3mV", "1.25kHz", "400uS": three significant digits with an SI prefix.
QString formatValue(double value, const QString& unit);

}  // namespace rovozo::measure
