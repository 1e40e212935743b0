#pragma once
// What the file commands ask of the rest of the window: the scope screen for a loaded
// waveform, and the trend plot for its file and the print button. The file commands
// declare it; the program that builds the window supplies it from those subsystems.
#include <QString>

namespace rovozo {

namespace protocol {
class WaveformRecord;
}

class FileActions {
public:
    virtual ~FileActions() = default;

    // Draws a waveform record on the scope screen (RxUpdate is set by the caller).
    virtual void showWaveform(const protocol::WaveformRecord& record) = 0;

    // The trend plot's ".trd" file: written from the plot (false on failure, already
    // told), or read into it (false with the reason, the plot unchanged).
    virtual bool saveTrd() = 0;
    virtual bool loadTrd(const QString& path, QString* error) = 0;
    // The trend plot erased, bar at 0.
    virtual void restartTrend() = 0;
};

}  // namespace rovozo
