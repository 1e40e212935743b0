#pragma once
// The program's shared state, one plain struct per concern, owned by AppContext.
// Names are those the protocol and the window logic have always used.
#include <QString>

#include <array>
#include <cstdint>
#include <map>

namespace rovozo {

// The command channel: receive buffer, exchange flags, USB packing state.
struct ChannelState {
    static constexpr int RxBufSize = 601;  // indexes 0..600, STX at 0
    std::array<std::uint8_t, RxBufSize> RxBuf{};
    int RxCnt = 0;
    bool RxOverflow = false;  // the frame being assembled ran past RxBuf
    QString RxTok;

    bool TxBusy = false;
    bool AckRcv = false;
    bool EnqRcv = false;
    bool AckSeen = false;
    bool RxUpdate = false;
    bool CmdQueued = false;
    QString QueuedCmd;
    bool ComTimeout = false;
    bool PortSearch = false;

    bool UsbOpen = false;
    int UsbResult = 0;
    std::array<std::uint8_t, 65> OutReport{};
    int TxPos = 0;
    bool FrameDone = false;
};

// Link settings (kept in the INI file) and where the program's files live.
struct LinkSettings {
    QString ComPort;     // "0" = USB, "1".."4" = serial port number
    QString BaudRate;    // "1200" .. "9600", empty after a first start on USB
    QString ModelId;     // six characters from the "sim" answer
    QString Tabs;        // "1" or "2"
    std::int16_t ProductId = 0;
    int ComWait = 800;   // answer time-out of one serial exchange, ms
    QString IniPath;
    QString ProgramFolder;                 // no trailing separator
    std::map<int, QString> PortDevices;    // --port N=DEVICE overrides
    QString ComDevice;   // the device ComPort stood for when the instrument last answered there
};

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
