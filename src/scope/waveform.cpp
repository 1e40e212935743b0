#include "scope/waveform.h"

#include "app/app_context.h"
#include "platform/codepage.h"
#include "protocol/waveform_record.h"
#include "replies/reply_interpreter.h"
#include "scope/scope_measurements.h"

namespace rovozo {

namespace {

using protocol::WaveformRecord;
constexpr int FlagIndex = WaveformRecord::CodeCount;  // WfmHdr entry of the flag character

int sampleY(std::uint8_t s) { return Waveform::PointStep * s - Waveform::SampleYOffset; }
int pointX(int k) { return Waveform::PointX0 + Waveform::PointStep * k; }

}  // namespace

Waveform::Waveform(AppContext& ctx) : ctx_(ctx) {
    addGraticule();
    ctx_.form.picScope.reserve(Segments);
}

void Waveform::addGraticule() {
    using Style = PictureSurface::Style;
    auto& pic = ctx_.form.picScope;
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
    if (ctx_.ch.RxCnt < WaveformRecord::FrameLength) return false;
    dspWfm(WaveformRecord(ctx_.ch.RxBuf.data()));
    return true;
}

void Waveform::sendToken(const QString& token) {
    // A token the interpreter rejects is abandoned; the rest of the record still applies.
    try {
        if (tokenSink)
            tokenSink(token);
        else if (ctx_.replies)
            ctx_.replies->dspSinf(token);
    } catch (...) {
    }
}

void Waveform::applyHeader(const WaveformRecord& record) {
    auto& hdr = ctx_.scope.WfmHdr;
    for (std::size_t i = 0; i < WaveformRecord::Codes.size(); ++i) {
        const WaveformRecord::Code c = WaveformRecord::Codes[i];
        const QString code = record.codeText(c);
        if (code == hdr[i]) continue;
        hdr[i] = code;
        sendToken(QLatin1String(WaveformRecord::key(c)) + QLatin1Char(':') + code);
    }
    const QString flag(codepage::toChar(record.flag()));
    if (flag != hdr[FlagIndex]) {
        hdr[FlagIndex] = flag;
        ctx_.form.posDV[1].setCaption(record.referenceOnB() ? "REF" : "CHB");
    }
}

void Waveform::dspWfm(const WaveformRecord& record) {
    auto& f = ctx_.form;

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
    const bool showB = !ctx_.rep.OhmMode && f.chkVof[1].value() == 1;
    const auto a = record.samples(0), b = record.samples(1);
    for (std::size_t k = 1; k < a.size(); ++k) {
        const int x1 = pointX(static_cast<int>(k) - 1), x2 = pointX(static_cast<int>(k));
        if (showA && a[k] != SuppressedSample) pic.line(x1, sampleY(a[k - 1]), x2, sampleY(a[k]), colors::Red);
        if (showB) pic.line(x1, sampleY(b[k - 1]), x2, sampleY(b[k]), colors::Green);
    }
    pic.refresh();

    f.lblDmm.setCaption(record.meterText());
    if (ctx_.measurements) ctx_.measurements->recordDrawn(record);
}

}  // namespace rovozo
