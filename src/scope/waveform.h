#pragma once
// The waveform record on the scope screen: a routed waveform frame, or a record
// loaded from a file, drawn through its typed view (protocol/waveform_record).
// Nothing here writes a file: a requested save is served beside the display.
#include <QString>

#include <functional>

#include "protocol/waveform_record.h"

namespace rovozo {

class ScopeMeasurements;
struct ChannelState;
struct MainForm;
struct ReplyState;
struct ScopeState;

class Waveform {
public:
    // `measurements` (may be null) gets every record drawn; `tokenSink` the header's
    // changed codes as reply tokens.
    Waveform(MainForm& form, const ChannelState& ch, const ReplyState& rep, ScopeState& scope,
             ScopeMeasurements* measurements, std::function<void(const QString& token)> tokenSink);

    // The routed waveform frame in RxBuf (RxCnt counts it): a whole record is shown
    // (dspWfm) and true returned. A frame that ends before the record's last byte has
    // lost bytes on the way: it is not shown, and false tells that a requested save
    // waits for the next whole frame.
    bool scopeDraw();
    // Draws `record` (a frame's, or one loaded from a file).
    void dspWfm(const protocol::WaveformRecord& record);

    // Where the header's changed codes go as reply tokens ("vda:52"): the reply
    // interpreter in the window. Tests and tools may observe the replay here.
    std::function<void(const QString& token)> tokenSink;

    // Screen geometry, twips.
    static constexpr int PointX0 = 510;   // x of point 0
    static constexpr int PointStep = 30;  // x step per point, y step per sample unit
    static constexpr int SampleYOffset = 170;
    static constexpr int Points = protocol::WaveformRecord::Points;
    static constexpr int Segments = 2 * (Points - 1);
    static constexpr int SuppressedSample = 240;  // channel A: no segment ends here

private:
    void applyHeader(const protocol::WaveformRecord& record);
    void sendToken(const QString& token);
    void addGraticule();
    MainForm& form_;
    const ChannelState& ch_;
    const ReplyState& rep_;
    ScopeState& scope_;
    ScopeMeasurements* measurements_;
};

}  // namespace rovozo
