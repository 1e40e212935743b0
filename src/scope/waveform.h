#pragma once
// The waveform record: drawing it on the scope screen and writing it to a file.
// The record is RxBuf[0..288], read through protocol/waveform_record.
#include <QString>

#include <functional>

#include "protocol/waveform_record.h"

namespace rovozo {

class AppContext;

class Waveform {
public:
    explicit Waveform(AppContext& ctx);

    // A waveform frame arrived: show it, then write it if a save was requested.
    void scopeDraw();
    // A routed waveform frame (RxCnt counts it): a frame that ends before the
    // record's last byte has lost bytes on the way; it is neither shown nor saved,
    // and a requested save waits for the next whole frame. Else scopeDraw.
    void frameArrived();
    // Draws the record in RxBuf (also used by the load command).
    void dspWfm();

    // Where the header's changed codes go as reply tokens ("vda:52"); unset means
    // the reply interpreter. Tests and tools may observe the replay here.
    std::function<void(const QString& token)> tokenSink;

    // Screen geometry, twips.
    static constexpr int PointX0 = 510;     // x of point 0
    static constexpr int PointStep = 30;    // x step per point, y step per sample unit
    static constexpr int SampleYOffset = 170;
    static constexpr int Points = protocol::WaveformRecord::Points;
    static constexpr int Segments = 2 * (Points - 1);
    static constexpr int SuppressedSample = 240;  // channel A: no segment ends here

private:
    void applyHeader();
    void sendToken(const QString& token);
    void addGraticule();
    AppContext& ctx_;
};

}  // namespace rovozo
