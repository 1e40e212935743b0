#include "formats/waveform_session.h"

#include "protocol/waveform_record.h"
#include "protocol/measurements.h"

namespace rovozo::wfmsession {

namespace {

constexpr int GapSample = 240;
constexpr int ShownBit = 0x40;

}  // namespace

std::optional<sigrok::Session> session(const std::uint8_t* record, QString* why) {
    auto fail = [why](const QString& text) -> std::optional<sigrok::Session> {
        if (why) *why = text;
        return std::nullopt;
    };
    const protocol::WaveformRecord view(record);
    const measure::RecordScales sc = measure::scalesOf(record);
    if (!sc.secondsPerPoint) return fail(QStringLiteral("The record's time base is unknown"));
    const auto timing = sigrok::timingFor(*sc.secondsPerPoint);
    if (!timing) return fail(QStringLiteral("The record's time base has no sample rate in a session file"));

    sigrok::Session s;
    s.samplerate = timing->samplerate;
    using Code = protocol::WaveformRecord::Code;
    for (int ch = 0; ch < 2; ++ch) {
        const auto& scale = sc.channel[ch];
        const auto code = view.codeValue(ch == 0 ? Code::Vda : Code::Vdb);
        if (!scale || !code || !(*code & ShownBit)) continue;
        sigrok::Channel c;
        c.name = QString::fromLatin1(ch == 0 ? "CHA" : "CHB");
        if (scale->unit != QLatin1String("V")) c.name += sigrok::unitSuffix(scale->unit);
        const auto samples = view.samples(ch);
        c.samples.reserve(static_cast<size_t>(measure::Points) * static_cast<size_t>(timing->repeat));
        for (int k = 0; k < measure::Points; ++k) {
            std::optional<double> v;
            if (ch == 1 || samples[k] != GapSample) v = measure::sampleToValue(samples[k], *scale);
            sigrok::hold(c, v, timing->repeat);
        }
        s.channels.push_back(std::move(c));
    }
    if (s.channels.empty()) return fail(QStringLiteral("Both channels are off or have no scale in this record"));
    return s;
}

}  // namespace rovozo::wfmsession
