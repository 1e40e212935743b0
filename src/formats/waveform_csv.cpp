#include "formats/waveform_csv.h"

#include "protocol/waveform_record.h"
#include "protocol/measurements.h"

namespace rovozo::wfmcsv {

namespace {

constexpr int GapSample = 240;

QString value(const std::optional<measure::ChannelScale>& s, int sample) {
    return s ? QString::number(measure::sampleToValue(sample, *s), 'g', 6) : QString();
}

}  // namespace

QString headerLine() { return QStringLiteral("record,point,time_s,a_sample,a_value,a_unit,b_sample,b_value,b_unit"); }

QStringList pointLines(const std::uint8_t* record, int recordNumber) {
    const measure::RecordScales sc = measure::scalesOf(record);
    const protocol::WaveformRecord view(record);
    const auto samplesA = view.samples(0), samplesB = view.samples(1);
    const QString aUnit = sc.channel[0] ? sc.channel[0]->unit : QString();
    const QString bUnit = sc.channel[1] ? sc.channel[1]->unit : QString();
    QStringList lines;
    lines.reserve(measure::Points);
    for (int k = 0; k < measure::Points; ++k) {
        const int a = samplesA[k], b = samplesB[k];
        const QString t = sc.secondsPerPoint ? QString::number(k * *sc.secondsPerPoint, 'g', 6) : QString();
        const QString aValue = a == GapSample ? QString() : value(sc.channel[0], a);
        lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                     .arg(recordNumber)
                     .arg(k)
                     .arg(t)
                     .arg(a)
                     .arg(aValue, aUnit)
                     .arg(b)
                     .arg(value(sc.channel[1], b), bUnit);
    }
    return lines;
}

QByteArray document(const std::uint8_t* record) {
    QByteArray out = headerLine().toUtf8() + '\n';
    for (const QString& line : pointLines(record, 1)) out += line.toUtf8() + '\n';
    return out;
}

}  // namespace rovozo::wfmcsv
