#include "sim/signals.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace rovozo::sim {

namespace {

constexpr std::array<double, kSensitivityCodes> kVdiv{0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500};
constexpr std::array<double, kTimebaseCodes> kTdiv{1e-6,   2e-6,   5e-6, 10e-6, 20e-6, 50e-6, 0.1e-3,
                                                   0.2e-3, 0.5e-3, 1e-3, 2e-3,  5e-3,  10e-3, 20e-3,
                                                   50e-3,  0.1,    0.2,  0.5,   1,     2,     5};

// One meter range: the display shows value * scale with `decimals` digits and
// overloads beyond `full` (display units).
struct Range {
    double scale;
    double full;
    int decimals;
    const char* unit;  // 4 characters, "drm"; left-aligned, as the scope view shows only the first three
    const char* log;   // unit symbols of the 8-character reading, 2 or 3 characters
};

// Unit symbols in the instrument's code page: 0x95 DC volts, 0x96 AC volts,
// 0x8C ohm, 0x9C rpm, 0xB0 degree.
constexpr Range kDcv[] = {{1000, 400.0, 1, "mVDC", "m\x95"},
                          {1, 4.0, 3, "VDC ", " \x95"},
                          {1, 40.0, 2, "VDC ", " \x95"},
                          {1, 400.0, 1, "VDC ", " \x95"},
                          {1, 1000.0, 0, "VDC ", " \x95"}};
constexpr Range kAcv[] = {{1000, 400.0, 1, "mVAC", "m\x96"},
                          {1, 4.0, 3, "VAC ", " \x96"},
                          {1, 40.0, 2, "VAC ", " \x96"},
                          {1, 400.0, 1, "VAC ", " \x96"},
                          {1, 750.0, 0, "VAC ", " \x96"}};
constexpr Range kOhm[] = {{1, 400.0, 1, "Ohm ", " \x8C"},   {1e-3, 4.0, 3, "kOhm", "k\x8C"},
                          {1e-3, 40.0, 2, "kOhm", "k\x8C"}, {1e-3, 400.0, 1, "kOhm", "k\x8C"},
                          {1e-6, 4.0, 3, "MOhm", "M\x8C"},  {1e-6, 40.0, 2, "MOhm", "M\x8C"}};
constexpr Range kBz[] = {{1, 400.0, 1, "Ohm ", " \x8C"}};
constexpr Range kHz[] = {{1, 99.99, 2, "Hz  ", "Hz"},
                         {1, 999.9, 1, "Hz  ", "Hz"},
                         {1e-3, 9.999, 3, "kHz ", "kHz"},
                         {1e-3, 99.99, 2, "kHz ", "kHz"},
                         {1e-3, 999.9, 1, "kHz ", "kHz"}};
constexpr Range kRpm[] = {{1, 9999.0, 0, "RPM ", "\x9C "}};
constexpr Range kPw[] = {{1, 9.999, 3, "mS  ", "mS"}, {1, 99.99, 2, "mS  ", "mS"}, {1, 999.9, 1, "mS  ", "mS"}};
constexpr Range kDuty[] = {{1, 99.9, 1, "%   ", "% "}};
constexpr Range kDwell[] = {{1, 360.0, 1, "Deg ", "\xB0 "}};

struct Function {
    const Range* ranges;
    int count;
    double nominal;
    const char* baseUnit;  // for the logger's offset and limit texts
};
constexpr Function kFunctionTable[kFunctions] = {
    {kDcv, 5, 1.234, "V"},  {kAcv, 5, 2.300, "V"},  {kOhm, 6, 10000.0, "Ohm"},
    {kBz, 1, 12.34, "Ohm"}, {kHz, 5, 1234.0, "Hz"}, {kRpm, 1, 3000.0, "RPM"},
    {kPw, 3, 1.000, "mS"},  {kDuty, 1, 50.0, "%"},  {kDwell, 1, 45.0, "Deg"}};

const Function& fn(int function) { return kFunctionTable[(function >= 0 && function < kFunctions) ? function : 0]; }

QByteArray rightAligned(const char* text, int width) {
    QByteArray s(text);
    if (s.size() > width) s = s.left(width);
    return QByteArray(width - s.size(), ' ') + s;
}

}  // namespace

double voltsPerDiv(int code) {
    return kVdiv[static_cast<size_t>(code < 0 ? 0 : code >= kSensitivityCodes ? kSensitivityCodes - 1 : code)];
}
double secondsPerDiv(int code) {
    return kTdiv[static_cast<size_t>(code < 0 ? 0 : code >= kTimebaseCodes ? kTimebaseCodes - 1 : code)];
}

double inputVolts(int channel, double t, bool ac) {
    if (channel == 0) return (ac ? 0.0 : kSineDc) + kSineAmplitude * std::sin(2 * std::numbers::pi * kSineHz * t);
    double phase = t * kSquareHz;
    phase -= std::floor(phase);
    const double v = phase < 0.5 ? kSquareHigh : 0.0;
    return ac ? v - kSquareHigh / 2 : v;
}

int autoSensitivity(int channel) {
    const double pp = channel == 0 ? 2 * kSineAmplitude : kSquareHigh;
    for (int c = 0; c < kSensitivityCodes; ++c)
        if (pp / voltsPerDiv(c) <= 4.0) return c;
    return kSensitivityCodes - 1;
}

int autoTimebase() {
    const double wanted = 2.5 / kSineHz / 5;  // 2.5 periods over the five divisions
    int best = 0;
    for (int c = 0; c < kTimebaseCodes; ++c)
        if (std::fabs(std::log(secondsPerDiv(c) / wanted)) < std::fabs(std::log(secondsPerDiv(best) / wanted)))
            best = c;
    return best;
}

std::optional<double> triggerTime(int channel, double level, bool falling, bool ac) {
    if (channel == 0) {
        const double x = (level - (ac ? 0.0 : kSineDc)) / kSineAmplitude;
        if (x < -1.0 || x > 1.0) return std::nullopt;
        double angle = falling ? std::numbers::pi - std::asin(x) : std::asin(x);
        if (angle < 0) angle += 2 * std::numbers::pi;
        return angle / (2 * std::numbers::pi * kSineHz);
    }
    const double low = ac ? -kSquareHigh / 2 : 0.0, high = ac ? kSquareHigh / 2 : kSquareHigh;
    if (level <= low || level >= high) return std::nullopt;
    return falling ? 0.5 / kSquareHz : 0.0;
}

bool carriedInRecord(Link link, int byte) {
    if (byte < 0 || byte > 255 || byte == 0x03) return false;
    return link == Link::Usb || byte != 0x02;
}

int sweepSample(Link link, std::uint32_t record, int index) {
    // The values the link carries, ascending, read from a start that alternates between
    // 0 and 2*kSamples: the even records end a few values short of 0xFF, the odd ones
    // begin with those values and wrap round to 0x00.
    static const auto table = [] {
        std::array<std::array<std::uint8_t, 256>, 2> values{};
        std::array<int, 2> counts{};
        for (int l = 0; l < 2; ++l)
            for (int b = 0; b < 256; ++b)
                if (carriedInRecord(l == 0 ? Link::Usb : Link::Serial, b))
                    values[static_cast<size_t>(l)][static_cast<size_t>(counts[static_cast<size_t>(l)]++)] =
                        static_cast<std::uint8_t>(b);
        return std::pair{values, counts};
    }();
    const size_t l = link == Link::Usb ? 0 : 1;
    const int count = table.second[l];
    const int start = (record % 2) * 2 * kSamples;
    const int i = ((start + index) % count + count) % count;
    return table.first[l][static_cast<size_t>(i)];
}

int rangeCount(int function) { return fn(function).count; }
double nominalValue(int function) { return fn(function).nominal; }

int autoRange(int function, double value) {
    const Function& f = fn(function);
    for (int r = 0; r < f.count; ++r)
        if (std::fabs(value * f.ranges[r].scale) < f.ranges[r].full) return r;
    return f.count - 1;
}

Reading formatReading(int function, int range, double value) {
    const Function& f = fn(function);
    const Range& r = f.ranges[range < 0 ? 0 : range >= f.count ? f.count - 1 : range];
    Reading out;
    out.value = value;
    const double shown = value * r.scale;
    out.overload = std::fabs(shown) >= r.full + std::pow(10.0, -r.decimals) / 2;
    char buf[32] = "OL";
    if (!out.overload) {
        // As "%.*f" prints it (every record takes a reading: printf is the slow way there).
        const auto [end, error] = std::to_chars(buf, buf + sizeof buf - 1, shown, std::chars_format::fixed, r.decimals);
        if (error == std::errc{})
            *end = '\0';
        else
            std::snprintf(buf, sizeof buf, "%.*f", r.decimals, shown);
    }
    out.meter = rightAligned(buf, 6);
    out.unit = QByteArray(r.unit);
    const int logUnit = static_cast<int>(std::strlen(r.log));
    out.log = rightAligned(buf, 8 - logUnit) + QByteArray(r.log);
    return out;
}

QByteArray formatQuantity(int function, double value, int width) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g%s", value, fn(function).baseUnit);
    return rightAligned(buf, width);
}

std::optional<double> parseQuantity(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const qsizetype digitsFrom = i;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) ++i;
    if (i == digitsFrom) return std::nullopt;
    bool ok = false;
    double v = t.left(i).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    if (i < t.size()) {
        switch (t[i]) {
        case 'u': v *= 1e-6; break;
        case 'm': v *= 1e-3; break;
        case 'k': v *= 1e3; break;
        case 'M': v *= 1e6; break;
        default: break;
        }
    }
    return v;
}

}  // namespace rovozo::sim
