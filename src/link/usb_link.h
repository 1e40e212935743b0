#pragma once
// The USB HID transport: find and open the instrument, write and read reports, and
// the USB half of one command exchange (packing into reports, 0x04 requests,
// assembly of the answer in RxBuf by protocol/frame_assembler, from the answer's
// first STX to its ETX). One hidapi handle serves reading and writing.
//
// Reports are one report-id byte and 64 data bytes. A device whose reports are
// shorter cannot carry the protocol and is not opened; longer reports are padded
// with zeros on output and only their first 64 data bytes are used on input.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/frame_assembler.h"

namespace rovozo {

class AppContext;
class HidDevice;

class UsbLink {
public:
    static constexpr std::uint16_t VendorId = 0x10C4;
    static constexpr int ReportLength = 65;     // report id + 64 data bytes
    static constexpr int DataBytes = 64;
    static constexpr int ReadTimeoutMs = 6000;
    // Input reports still queued from an earlier exchange; the kernel keeps 64.
    static constexpr int MaxStaleReports = 256;

    explicit UsbLink(AppContext& ctx);
    ~UsbLink();
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    // Opens the first device in enumeration order with vendor 0x10C4 and product
    // ctx.link.ProductId (both compared as signed 16-bit) whose open succeeds and
    // whose reports carry 64 data bytes. Sets UsbOpen.
    bool OpenHid();
    // Closes the handle (harmless when none is open) and clears UsbOpen.
    void CloseHid();
    // Writes report id 0 + OutReport[0..63]; UsbResult 1 on success, else 0.
    void WriteReport();
    // Reads one input report (6000 ms limit); UsbResult 1 on success, else 0. On a
    // time-out or a failed read: handle closed, UsbOpen cleared, panel 3
    // "Disconnected"; a time-out also beeps.
    void ReadReport();

    // One exchange of cmd over USB, from opening the device if needed to routing the
    // answer with procRxd. A failed exchange runs usbLost and routes nothing. An answer
    // that would not fit RxBuf fails the exchange as a read time-out does (handle
    // closed, "Disconnected", beep, usbLost), with RxOverflow set and RxCnt 0.
    void exchange(const QString& cmd);

private:
    enum class Received { Frame, Lost };
    void timedOut();
    void drainStaleInput();
    void setLamp(int index, unsigned color);
    bool sendFrame(const QString& cmd);
    Received receiveFrame();
    Received overlong();

    AppContext& ctx_;
    protocol::FrameAssembler assembler_;  // into ctx.ch.RxBuf, from the answer's first STX
    std::unique_ptr<HidDevice> device_;
    std::vector<std::uint8_t> inReport_;
    std::vector<std::uint8_t> outBuffer_;
    int inCount_ = 0;
};

}  // namespace rovozo
