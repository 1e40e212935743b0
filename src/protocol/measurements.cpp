#include "protocol/measurements.h"

#include <QStringBuilder>

#include <algorithm>
#include <cstdint>
#include <cmath>

namespace rovozo::measure {

namespace {

constexpr std::array<double, 13> kVolts = {0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500};
constexpr std::array<double, 4> kOhms = {2e3, 20e3, 200e3, 2e6};
constexpr std::array<double, 21> kSeconds = {1e-6,   2e-6,   5e-6, 10e-6, 20e-6, 50e-6, 0.1e-3,
                                             0.2e-3, 0.5e-3, 1e-3, 2e-3,  5e-3,  10e-3, 20e-3,
                                             50e-3,  0.1,    0.2,  0.5,   1,     2,     5};

using protocol::WaveformRecord;
using Code = WaveformRecord::Code;

constexpr int kSuppressed = 240;

template <size_t N>
std::optional<double> at(const std::array<double, N>& table, int code) {
    if (code < 0 || code >= static_cast<int>(N)) return std::nullopt;
    return table[static_cast<size_t>(code)];
}

}  // namespace

std::optional<double> parseQuantity(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const qsizetype digits = i;
    while (i < t.size() && (t[i].isDigit() || t[i] == '.')) ++i;
    bool ok = false;
    const double number = t.left(i).toDouble(&ok);
    if (!ok || i == digits) return std::nullopt;
    double scale = 1;
    if (i < t.size()) {
        switch (t[i].unicode()) {
        case 'n': scale = 1e-9; break;
        case 'u': scale = 1e-6; break;
        case 'm': scale = 1e-3; break;
        case 'k': scale = 1e3; break;
        case 'M': scale = 1e6; break;
        default: break;
        }
    }
    return number * scale;
}

std::optional<double> voltsPerDivision(int code) { return at(kVolts, code); }
std::optional<double> ohmsPerDivision(int code) { return at(kOhms, code); }
std::optional<double> secondsPerDivision(int code) { return at(kSeconds, code); }

RecordScales scalesOf(const std::uint8_t* bytes) {
    const WaveformRecord record(bytes);
    RecordScales scales;
    // The function digit (second character of the dfn code) 2 or 3 is resistance or
    // continuity: channel A is in ohms and channel B is not shown.
    const int fn = record.codeBytes(Code::Dfn)[1];
    const bool ohm = fn == '2' || fn == '3';
    for (int ch = 0; ch < 2; ++ch) {
        auto vd = record.codeValue(ch == 0 ? Code::Vda : Code::Vdb);
        auto pos = record.codeValue(ch == 0 ? Code::Vpa : Code::Vpb);
        if (!vd || !pos) continue;
        if (ohm && ch == 1) continue;
        auto perDiv = ohm ? ohmsPerDivision(*vd & 15) : voltsPerDivision(*vd & 15);
        if (!perDiv) continue;
        ChannelScale s;
        s.unitsPerDiv = *perDiv;
        s.zeroSample = *pos - 13.0 / 3.0;
        s.unit = ohm ? QStringLiteral("Ω") : QStringLiteral("V");
        scales.channel[ch] = s;
    }
    if (auto tb = record.codeValue(Code::Hdv)) {
        if (auto sec = secondsPerDivision(*tb & 31)) scales.secondsPerPoint = *sec / PointsPerDivision;
    }
    return scales;
}

double sampleToValue(int sample, const ChannelScale& scale) {
    // Larger samples lie lower on the screen.
    return (scale.zeroSample - sample) / SamplesPerDivision * scale.unitsPerDiv;
}

std::optional<Measurements> measureChannel(const std::uint8_t* record, int channel) {
    if (channel < 0 || channel > 1) return std::nullopt;
    const RecordScales scales = scalesOf(record);
    if (!scales.channel[channel]) return std::nullopt;
    const ChannelScale& scale = *scales.channel[channel];
    const auto samples = WaveformRecord(record).samples(channel);

    std::array<double, Points> v{};
    std::array<bool, Points> used{};
    int n = 0;
    double lo = 0, hi = 0, sum = 0, sumSq = 0;
    for (int k = 0; k < Points; ++k) {
        if (channel == 0 && samples[k] == kSuppressed) continue;
        const double x = sampleToValue(samples[k], scale);
        v[k] = x;
        used[k] = true;
        if (n == 0) lo = hi = x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        sum += x;
        sumSq += x * x;
        ++n;
    }
    if (n == 0) return std::nullopt;

    Measurements m;
    m.unit = scale.unit;
    m.peakToPeak = hi - lo;
    m.mean = sum / n;
    m.rms = std::sqrt(sumSq / n);

    // Rising crossings of the mid level, with hysteresis of a tenth of the swing so
    // that one sample of noise does not count as a crossing. Needs a swing of at
    // least two sample units to mean anything.
    const double unit = scale.unitsPerDiv / SamplesPerDivision;
    if (scales.secondsPerPoint && m.peakToPeak >= 2 * unit) {
        const double mid = (hi + lo) / 2, hyst = m.peakToPeak / 10;
        std::vector<double> crossings;
        bool armed = false;
        int prev = -1;
        for (int k = 0; k < Points; ++k) {
            if (!used[k]) {
                prev = -1;
                continue;
            }
            if (v[k] < mid - hyst) armed = true;
            if (armed && prev >= 0 && v[prev] < mid && v[k] >= mid) {
                // Interpolate where the segment meets the mid level.
                const double t = prev + (mid - v[prev]) / (v[k] - v[prev]) * (k - prev);
                crossings.push_back(t);
                armed = false;
            }
            prev = k;
        }
        if (crossings.size() >= 2) {
            const double points = (crossings.back() - crossings.front()) / (crossings.size() - 1);
            m.period = points * *scales.secondsPerPoint;
            m.frequency = 1.0 / *m.period;
        }
    }
    return m;
}

namespace {

// QString::number(x, 'f', decimals) for a fraction of its cost (readouts format a dozen
// values a record): the double's exact value, m / 2^shift, rounded to `decimals` places
// in integers, halves away from zero as QString::number rounds them. Writes the digits
// to end at `end` and returns where they start, or nullptr for values too large or too
// small for that, and without 128-bit integers: those go to QString::number.
char* fixedDigits(double x, int decimals, char* end) {
#ifdef __SIZEOF_INT128__
    static constexpr std::uint64_t Scale[] = {1, 10, 100};
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);  // |x| = fraction * 2^exponent
    if (decimals < 0 || decimals > 2 || !std::isfinite(x) || exponent > 40 || exponent < -60) return nullptr;
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;  // 13 .. 113
    using Wide = unsigned __int128;
    const Wide scaled = Wide{mantissa} * Scale[decimals];
    Wide rounded = scaled >> shift;
    if (scaled - (rounded << shift) >= Wide{1} << (shift - 1)) ++rounded;
    auto v = static_cast<std::uint64_t>(rounded);  // below 2^47: at most 15 digits
    char* p = end;
    for (int i = 0; i < decimals; ++i, v /= 10) *--p = static_cast<char>('0' + v % 10);
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (x < 0) *--p = '-';
    return p;
#else
    (void)x, (void)decimals, (void)end;
    return nullptr;
#endif
}

}  // namespace

QString formatValue(double value, const QString& unit) {
    struct Prefix {
        double scale;
        char name;
    };
    static const Prefix prefixes[] = {{1e6, 'M'}, {1e3, 'k'}, {1, 0}, {1e-3, 'm'}, {1e-6, 'u'}, {1e-9, 'n'}};
    const double a = std::fabs(value);
    if (a == 0) return QLatin1Char('0') + unit;
    for (const auto& p : prefixes) {
        if (a >= p.scale * 0.9995 || p.scale == 1e-9) {
            const double x = value / p.scale;
            const int decimals = std::fabs(x) >= 99.95 ? 0 : std::fabs(x) >= 9.995 ? 1 : 2;
            char text[24];
            char* end = text + sizeof text - 1;
            char* digits = fixedDigits(x, decimals, end);
            if (!digits) {
                const QString number = QString::number(x, 'f', decimals);
                if (!p.name) return number + unit;
                return number % QLatin1Char(p.name) % unit;
            }
            if (p.name) *end++ = p.name;
            // One allocation: a readout joins several of these with every record.
            const auto n = static_cast<qsizetype>(end - digits);
            QString s(n + unit.size(), Qt::Uninitialized);
            QChar* out = s.data();
            for (const char* c = digits; c != end; ++c) *out++ = QLatin1Char(*c);
            std::copy_n(unit.constData(), unit.size(), out);
            return s;
        }
    }
    return QString::number(value) + unit;
}

}  // namespace rovozo::measure
