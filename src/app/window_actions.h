#pragma once
// What the reply interpreter and the file commands ask of the rest of the window,
// supplied from the subsystems that do it. Each forwards only; the program builds one
// of each beside the subsystems.
#include "files/file_actions.h"
#include "replies/reply_actions.h"

namespace rovozo {

class LogFrames;
class LoggerModes;
class MainWindowLogic;
class TrendPlot;
class Waveform;

class WindowReplyActions : public ReplyActions {
public:
    WindowReplyActions(MainWindowLogic& mainWindow, LoggerModes& loggerModes, TrendPlot& trend, LogFrames& logFrames)
        : mainWindow_(mainWindow), loggerModes_(loggerModes), trend_(trend), logFrames_(logFrames) {}
    void showTab() override;
    void setSubPan(int mode) override;
    void restartTrend() override;
    bool drawTrendPoint(int index, const QString& entry) override;
    bool saveTrd() override;
    bool writeLogRow(const QString& number, const QString& time, const QString& reading) override;
    void writeLogMarker(const QString& text) override;

private:
    MainWindowLogic& mainWindow_;
    LoggerModes& loggerModes_;
    TrendPlot& trend_;
    LogFrames& logFrames_;
};

class WindowFileActions : public FileActions {
public:
    WindowFileActions(Waveform& waveform, TrendPlot& trend) : waveform_(waveform), trend_(trend) {}
    void showWaveform(const protocol::WaveformRecord& record) override;
    bool saveTrd() override;
    bool loadTrd(const QString& path, QString* error) override;
    void restartTrend() override;

private:
    Waveform& waveform_;
    TrendPlot& trend_;
};

}  // namespace rovozo
