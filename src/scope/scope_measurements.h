#pragma once
// Automatic measurements of the record on the scope screen: peak-to-peak, mean, RMS,
// frequency and period of each shown channel, in lblMeas(0) (A) and lblMeas(1) (B):
// the caption shows the first three that fit, the tooltip all five.
// Also keeps a copy of the last record drawn, so that it can be exported after RxBuf
// has been reused by other answers (or when it came from a file).
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "protocol/waveform_record.h"
#include "protocol/measurements.h"

namespace rovozo {

struct MainForm;
struct ReplyState;

class ScopeMeasurements {
public:
    static constexpr int RecordSize = measure::RecordSize;
    using Record = std::array<std::uint8_t, RecordSize>;

    ScopeMeasurements(MainForm& form, const ReplyState& rep);

    // `record` has just been drawn: keep a copy and update the readouts.
    void recordDrawn(const protocol::WaveformRecord& record);
    // Readouts for `record` as the screen shows it (channel on/off, ohm mode).
    void show(const std::uint8_t* record);

    // The last record drawn, if any.
    const std::optional<Record>& lastRecord() const { return last_; }

    // "A 4.00Vpp 500mV 1.00kHz": peak-to-peak, mean and frequency, as much as the
    // free space under the function selector holds; "—" for what cannot be measured.
    static QString caption(int channel, const std::optional<measure::Measurements>& m);
    // All five values in words ("Channel A: peak-to-peak 4.00V, mean 500mV, RMS 1.50V,
    // frequency 1.00kHz, period 1.00ms"): the label's tooltip, read by screen readers.
    static QString description(int channel, const std::optional<measure::Measurements>& m);

private:
    // The caption and the description together, each value formatted once.
    static std::pair<QString, QString> readout(int channel, const std::optional<measure::Measurements>& m);

    MainForm& form_;
    const ReplyState& rep_;
    std::optional<Record> last_;
};

}  // namespace rovozo
