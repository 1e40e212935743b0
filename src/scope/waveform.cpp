#include "scope/waveform.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"

#include "platform/codepage.h"
#include "protocol/waveform_record.h"
#include "scope/scope_measurements.h"

namespace rovozo {

namespace {

using protocol::WaveformRecord;
constexpr int FlagIndex = WaveformRecord::CodeCount;  // WfmHdr entry of the flag character

int sampleY(std::uint8_t s) { return Waveform::PointStep * s - Waveform::SampleYOffset; }
int pointX(int k) { return Waveform::PointX0 + Waveform::PointStep * k; }

}  // namespace

Waveform::Waveform(MainForm& form, const ChannelState& ch, const ReplyState& rep, ScopeState& scope,
                   ScopeMeasurements* measurements, std::function<void(const QString& token)> tokenSink)
    : tokenSink(std::move(tokenSink)), form_(form), ch_(ch), rep_(rep), scope_(scope), measurements_(measurements) {
    addGraticule();
    form_.picScope.reserve(Segments);
}

void Waveform::addGraticule() {
    using Style = PictureSurface::Style;
    auto& pic = form_.picScope;
    constexpr Color Horizontal = rgb(255, 255, 0);
    constexpr Color Vertical = rgb(255, 255, 128);
    pic.addFixedLine(480, 330, 4230, 330, Horizontal, Style::Solid);
    pic.addFixedLine(480, 3030, 4230, 3030, Horizontal, Style::Solid);
    pic.addFixedLine(480, 330, 480, 3030, Vertical, Style::Solid);
    pic.addFixedLine(4230, 330, 4230, 3030, Vertical, Style::Solid);
    for (int y : {480, 1080, 1680, 2280, 2880}) pic.addFixedLine(480, y, 4230, y, Horizontal, Style::Dot);
    for (int x : {1230, 1980, 2730, 3480}) pic.addFixedLine(x, 330, x, 3030, Vertical, Style::Dot);
}

bool Waveform::scopeDraw() {
    // The record's 289 bytes (STX at offset 0) and the ETX behind them.
    if (ch_.RxCnt < WaveformRecord::FrameLength) return false;
    dspWfm(WaveformRecord(ch_.RxBuf.data()));
    return true;
}

void Waveform::sendToken(const QString& token) {
    // A token the interpreter rejects is abandoned; the rest of the record still applies.
    try {
        if (tokenSink) tokenSink(token);
    } catch (...) {}
}

void Waveform::applyHeader(const WaveformRecord& record) {
    auto& hdr = scope_.WfmHdr;
    for (std::size_t i = 0; i < WaveformRecord::Codes.size(); ++i) {
        const WaveformRecord::Code c = WaveformRecord::Codes[i];
        // Most records repeat the last header: compared before any text is made.
        const auto b = record.codeBytes(c);
        if (hdr[i].size() == 2 && hdr[i][0] == codepage::toChar(b[0]) && hdr[i][1] == codepage::toChar(b[1])) continue;
        const QString code = record.codeText(c);
        hdr[i] = code;
        sendToken(QLatin1String(WaveformRecord::key(c)) + QLatin1Char(':') + code);
    }
    const QString flag(codepage::toChar(record.flag()));
    if (flag != hdr[FlagIndex]) {
        hdr[FlagIndex] = flag;
        form_.posDV[1].setCaption(record.referenceOnB() ? "REF" : "CHB");
    }
}

void Waveform::dspWfm(const WaveformRecord& record) {
    auto& f = form_;

    // Trigger marker: the source options are read before the header replay below,
    // so a source change in this record moves the marker from the next record on.
    int tl = record.leadingCodeValue(WaveformRecord::Code::Tlv);
    f.markT.setVisible(true);
    if (f.optTS[0].value()) {
        if (tl > 122) tl = 122;
    } else if (f.optTS[1].value()) {
        if (tl < 123) tl = 123;
    } else if (f.optTS[2].value()) {
        f.markT.setVisible(false);
    }
    f.markT.setTop(PointStep * record.afterFlag(tl) - 300);

    applyHeader(record);

    auto& pic = f.picScope;
    pic.erase();
    const bool showA = f.chkVof[0].value() == 1;
    const bool showB = !rep_.OhmMode && f.chkVof[1].value() == 1;
    const auto a = record.samples(0), b = record.samples(1);
    for (std::size_t k = 1; k < a.size(); ++k) {
        const int x1 = pointX(static_cast<int>(k) - 1), x2 = pointX(static_cast<int>(k));
        if (showA && a[k] != SuppressedSample) pic.line(x1, sampleY(a[k - 1]), x2, sampleY(a[k]), colors::Red);
        if (showB) pic.line(x1, sampleY(b[k - 1]), x2, sampleY(b[k]), colors::Green);
    }
    pic.refresh();

    f.lblDmm.setCaption(record.meterText());
    if (measurements_) measurements_->recordDrawn(record);
}

}  // namespace rovozo
