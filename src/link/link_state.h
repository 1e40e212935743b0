#pragma once
// The link's state: the receive buffer and exchange flags of the command channel, and
// the link settings. Plain structs, owned by whoever builds the link (the window's
// program or the command line); the channel, the transports and the window's logic
// share them. Names are those the protocol and the window logic have always used.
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
    QString ComPort;   // "0" = USB, "1".."4" = serial port number
    QString BaudRate;  // "1200" .. "9600", empty after a first start on USB
    QString ModelId;   // six characters from the "sim" answer
    QString Tabs;      // "1" or "2"
    std::int16_t ProductId = 0;
    int ComWait = 800;  // answer time-out of one serial exchange, ms
    QString IniPath;
    QString ProgramFolder;               // no trailing separator
    std::map<int, QString> PortDevices;  // --port N=DEVICE overrides
    QString ComDevice;                   // the device ComPort stood for when the instrument last answered there

    bool onUsb() const { return ComPort == QLatin1String("0"); }
};

}  // namespace rovozo
