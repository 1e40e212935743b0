#pragma once
// The USB HID transport: find and open the instrument, write and read reports, and
// the USB half of one command exchange (packing into reports, 0x04 requests,
// assembly of the answer in RxBuf by protocol/frame_assembler, from the answer's
// first STX to its ETX). One hidapi handle serves reading and writing.
// What the user should see of it (lamps, a lost device) goes to LinkEvents.
//
// Reports are one report-id byte and 64 data bytes. A device whose reports are
// shorter cannot carry the protocol and is not opened; longer reports are padded
// with zeros on output and only their first 64 data bytes are used on input.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "link/transport.h"
#include "protocol/frame_assembler.h"

namespace rovozo {

class FrameRouter;
class HidBus;
class HidDevice;
class LinkEvents;
struct ChannelState;
struct LinkSettings;

class UsbLink : public Transport {
public:
    static constexpr std::uint16_t VendorId = 0x10C4;
    static constexpr int ReportLength = 65;  // report id + 64 data bytes
    static constexpr int DataBytes = 64;
    static constexpr int ReadTimeoutMs = 6000;
    // Input reports still queued from an earlier exchange; the kernel keeps 64.
    static constexpr int MaxStaleReports = 256;
    // The product ids of the instrument family, in the order a first start tries them.
    static constexpr std::uint16_t ProductIds[4] = {0xE001, 0xE002, 0xE003, 0xE004};

    // `bus` may be null: no device ever opens.
    UsbLink(ChannelState& ch, const LinkSettings& link, HidBus* bus, FrameRouter& router, LinkEvents& events);
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    // Opens the first device in enumeration order with vendor 0x10C4 and product
    // link.ProductId (both compared as signed 16-bit) whose open succeeds and
    // whose reports carry 64 data bytes. Sets UsbOpen.
    bool OpenHid();
    // Closes the handle (harmless when none is open) and clears UsbOpen.
    void CloseHid();
    // Writes report id 0 + OutReport[0..63]; UsbResult 1 on success, else 0.
    void WriteReport();
    // Reads one input report (6000 ms limit); UsbResult 1 on success, else 0. On a
    // time-out or a failed read: handle closed, UsbOpen cleared, usbDisconnected.
    void ReadReport();

    // One exchange of cmd over USB, from opening the device if needed to routing the
    // answer with procRxd. A failed exchange reports usbLost and routes nothing: a
    // device that does not open, a report that cannot be written and a failed read
    // are LinkLost, a read that waited in vain TimedOut. An answer that would not fit
    // RxBuf fails the exchange as a read time-out does (handle closed,
    // usbDisconnected, usbLost, TimedOut), with RxOverflow set and RxCnt 0.
    Outcome exchange(const QString& cmd) override;

private:
    void timedOut();
    void drainStaleInput();
    void setLamp(int which, bool on);
    bool sendFrame(const QString& cmd);
    // Answered, or how the answer failed.
    Outcome receiveFrame();
    Outcome overlong();

    ChannelState& ch_;
    const LinkSettings& link_;
    HidBus* bus_;
    FrameRouter& router_;
    LinkEvents& events_;
    protocol::FrameAssembler assembler_;  // into ch.RxBuf, from the answer's first STX
    bool readTimedOut_ = false;           // the last failed read waited in vain
    std::unique_ptr<HidDevice> device_;
    std::vector<std::uint8_t> inReport_;
    std::vector<std::uint8_t> outBuffer_;
    int inCount_ = 0;
};

}  // namespace rovozo
