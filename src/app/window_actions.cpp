#include "app/window_actions.h"

#include "app/main_window_logic.h"
#include "logger/log_frames.h"
#include "logger/logger_modes.h"
#include "logger/trend_plot.h"
#include "scope/waveform.h"

namespace rovozo {

void WindowReplyActions::showTab() { mainWindow_.showTab(); }
void WindowReplyActions::setSubPan(int mode) { loggerModes_.setSubPan(mode); }
void WindowReplyActions::restartTrend() { trend_.restart(); }
bool WindowReplyActions::drawTrendPoint(int index, const QString& entry) { return trend_.drawPoint(index, entry); }
bool WindowReplyActions::saveTrd() { return trend_.saveTrd(); }
bool WindowReplyActions::writeLogRow(const QString& number, const QString& time, const QString& reading) {
    return logFrames_.writeRow(number, time, reading);
}
void WindowReplyActions::writeLogMarker(const QString& text) { logFrames_.writeMarker(text); }

void WindowFileActions::showWaveform(const protocol::WaveformRecord& record) { waveform_.dspWfm(record); }
bool WindowFileActions::saveTrd() { return trend_.saveTrd(); }
bool WindowFileActions::loadTrd(const QString& path, QString* error) { return trend_.loadTrd(path, error); }
void WindowFileActions::restartTrend() { trend_.restart(); }

}  // namespace rovozo
