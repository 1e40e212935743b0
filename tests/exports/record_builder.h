#pragma once
// A waveform record with chosen header codes and samples, for exporter tests.
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>

#include "protocol/measurements.h"

namespace rovozo::test {

struct RecordCodes {
    const char* dfn = "00";  // DCV
    int vda = 4, vdb = 5;    // 1 V/div, 2 V/div
    int hdv = 9;             // 1 ms/div
    int vpa = 61, vpb = 81;
};

inline std::array<std::uint8_t, measure::RecordSize> makeRecord(const RecordCodes& c, const std::function<int(int)>& a,
                                                                const std::function<int(int)>& b) {
    std::array<std::uint8_t, measure::RecordSize> r{};
    r.fill('0');
    r[0] = 2;
    std::memcpy(&r[1], "drs", 3);
    char hex[3];
    auto put = [&](int offset, int code) {
        std::snprintf(hex, sizeof hex, "%02X", code);
        r[offset] = static_cast<std::uint8_t>(hex[0]);
        r[offset + 1] = static_cast<std::uint8_t>(hex[1]);
    };
    r[7] = static_cast<std::uint8_t>(c.dfn[0]);
    r[8] = static_cast<std::uint8_t>(c.dfn[1]);
    put(9, c.vda);
    put(11, c.vdb);
    put(13, c.hdv);
    put(15, c.vpa);
    put(17, c.vpb);
    put(21, 60);
    for (int k = 0; k < measure::Points; ++k) {
        r[29 + k] = static_cast<std::uint8_t>(a(k));
        r[154 + k] = static_cast<std::uint8_t>(b(k));
    }
    std::memcpy(&r[279], "  1.234VDC", 10);
    return r;
}

}  // namespace rovozo::test

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
