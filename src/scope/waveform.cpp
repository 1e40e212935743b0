#include "scope/waveform.h"

#include <iterator>

#include "app/app_context.h"
#include "platform/codepage.h"
#include "platform/file_name.h"
#include "replies/reply_interpreter.h"
#include "scope/scope_measurements.h"
#include "scope/wfm_file.h"

namespace rovozo {

namespace {

constexpr int ChannelAOffset = 29;
constexpr int ChannelBOffset = 154;
constexpr int MeterTextOffset = 279;
constexpr int MeterTextLength = 10;
constexpr int FlagOffset = 27;
constexpr int FlagIndex = 9;       // WfmHdr entry of the flag character
constexpr int ReferenceBit = 2;    // flag: channel B holds a stored reference

struct HeaderField {
    const char* key;
    int offset;
};
// In WfmHdr order; the replay order matters (dfn first switches the view).
constexpr HeaderField HeaderFields[] = {
    {"dfn", 7}, {"vda", 9}, {"vdb", 11}, {"hdv", 13}, {"vpa", 15},
    {"vpb", 17}, {"trg", 19}, {"tlv", 21}, {"hpo", 25},
};

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two characters read as hexadecimal, stopping at the first non-digit.
int leadingHex(std::uint8_t c1, std::uint8_t c2) {
    const int d1 = hexDigit(c1);
    if (d1 < 0) return 0;
    const int d2 = hexDigit(c2);
    return d2 < 0 ? d1 : d1 * 16 + d2;
}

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

void Waveform::scopeDraw() {
    dspWfm();
    if (!ctx_.scope.WfmSavePending) return;
    ctx_.scope.WfmSavePending = false;
    const QString name = ctx_.form.txtFn[0].text() + ".wfm";
    // A failed write is quiet by design; the display above stands and the old file stays.
    // A name that would leave the program folder is never written (Save refuses it too).
    if (!isPlainFileName(name)) return;
    wfm::writeFile(ctx_.link.ProgramFolder + "/" + name, ctx_.ch.RxBuf.data());
}

void Waveform::frameArrived() {
    // The record's 289 bytes (STX at offset 0) and the ETX behind them.
    if (ctx_.ch.RxCnt < wfm::RecordSize + 1) return;
    scopeDraw();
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

void Waveform::applyHeader() {
    const auto& buf = ctx_.ch.RxBuf;
    auto& hdr = ctx_.scope.WfmHdr;
    for (size_t i = 0; i < std::size(HeaderFields); ++i) {
        const int at = HeaderFields[i].offset;
        QString code;
        code.reserve(2);
        code.append(codepage::toChar(buf[at]));
        code.append(codepage::toChar(buf[at + 1]));
        if (code == hdr[i]) continue;
        hdr[i] = code;
        sendToken(QLatin1String(HeaderFields[i].key) + QLatin1Char(':') + code);
    }
    const QString flag(codepage::toChar(buf[FlagOffset]));
    if (flag != hdr[FlagIndex]) {
        hdr[FlagIndex] = flag;
        ctx_.form.posDV[1].setCaption((buf[FlagOffset] & ReferenceBit) ? "REF" : "CHB");
    }
}

void Waveform::dspWfm() {
    auto& f = ctx_.form;
    const auto& buf = ctx_.ch.RxBuf;

    // Trigger marker: the source options are read before the header replay below,
    // so a source change in this record moves the marker from the next record on.
    int tl = leadingHex(buf[21], buf[22]);
    f.markT.setVisible(true);
    if (f.optTS[0].value()) {
        if (tl > 122) tl = 122;
    } else if (f.optTS[1].value()) {
        if (tl < 123) tl = 123;
    } else if (f.optTS[2].value()) {
        f.markT.setVisible(false);
    }
    f.markT.setTop(PointStep * buf[static_cast<size_t>(tl + FlagOffset)] - 300);

    applyHeader();

    auto& pic = f.picScope;
    pic.erase();
    const bool showA = f.chkVof[0].value() == 1;
    const bool showB = !ctx_.rep.OhmMode && f.chkVof[1].value() == 1;
    for (int k = 1; k < Points; ++k) {
        const int x1 = pointX(k - 1), x2 = pointX(k);
        const std::uint8_t a = buf[static_cast<size_t>(ChannelAOffset + k)];
        if (showA && a != SuppressedSample)
            pic.line(x1, sampleY(buf[static_cast<size_t>(ChannelAOffset + k - 1)]), x2, sampleY(a), colors::Red);
        if (showB)
            pic.line(x1, sampleY(buf[static_cast<size_t>(ChannelBOffset + k - 1)]), x2,
                     sampleY(buf[static_cast<size_t>(ChannelBOffset + k)]), colors::Green);
    }
    pic.refresh();

    f.lblDmm.setCaption(codepage::decode(buf.data() + MeterTextOffset, MeterTextLength));
    if (ctx_.measurements) ctx_.measurements->recordDrawn();
}

}  // namespace rovozo
