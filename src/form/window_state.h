#pragma once
// The window logic's shared state, one plain struct per concern, owned by the
// program that builds the window and handed to the subsystems that read or write it
// (the link's state is in link/link_state.h). Names are those the protocol and the
// window logic have always used.
#include <QString>

#include <array>
#include <cstdint>

namespace rovozo {

// Reply interpretation and the label tables filled by initList.
struct ReplyState {
    bool OhmMode = false;
    int TrendIdx = 0;
    // The mode digit of the last "dfn" answer applied (0 scope, 1..5 meter with a
    // logger mode), -1 before the first: the mode the instrument is known to be in,
    // which the window's own list and tab run ahead of while a change is asked.
    int DfnMode = -1;
    std::array<QString, 13> VdivText;
    std::array<QString, 5> OhmText;
    std::array<QString, 26> TdivText;
    std::array<QString, 13> SpanText;
};

// The waveform record cache and save request.
struct ScopeState {
    std::array<QString, 10> WfmHdr;  // dfn vda vdb hdv vpa vpb trg tlv hpo flag
    bool WfmSavePending = false;
};

// Logger, sampling and trend state.
struct LoggerState {
    std::int16_t LogRow = 0;
    bool LogEnd = false;
    bool DrtReady = false;
    int SpanIdx = 0;
    std::array<QString, 120> TrendBuf;
};

}  // namespace rovozo
