#include "link/usb_link.h"

#include <algorithm>

#include "link/frame_router.h"
#include "link/link_events.h"
#include "link/link_state.h"
#include "platform/codepage.h"
#include "platform/services.h"

namespace rovozo {

namespace {

using protocol::ETX;
using protocol::FrameAssembler;
using protocol::STX;
constexpr std::uint8_t NextReportRequest = 0x04;
// The largest report hidraw can carry; anything claiming more is not our device.
constexpr int MaxReportLength = 16385;

}  // namespace

UsbLink::UsbLink(ChannelState& ch, const LinkSettings& link, HidBus* bus, FrameRouter& router, LinkEvents& events)
    : ch_(ch),
      link_(link),
      bus_(bus),
      router_(router),
      events_(events),
      assembler_(ch.RxBuf, ch.RxCnt, ch.RxOverflow, FrameAssembler::Start::AtFirstStx) {}

UsbLink::~UsbLink() = default;

bool UsbLink::OpenHid() {
    ch_.UsbOpen = false;
    device_.reset();
    if (!bus_) return false;
    for (const HidDeviceInfo& info : bus_->enumerate()) {
        if (static_cast<std::int16_t>(info.vendorId) != static_cast<std::int16_t>(VendorId)) continue;
        if (static_cast<std::int16_t>(info.productId) != link_.ProductId) continue;
        std::unique_ptr<HidDevice> dev = bus_->open(info.path);
        if (!dev) continue;
        const int in = dev->inputReportLength();
        const int out = dev->outputReportLength();
        // Reports that cannot hold 64 data bytes cannot carry the protocol.
        if (in < ReportLength || out < ReportLength || in > MaxReportLength || out > MaxReportLength) continue;
        device_ = std::move(dev);
        inReport_.assign(static_cast<size_t>(in), 0);
        outBuffer_.assign(static_cast<size_t>(out), 0);
        inCount_ = 0;
        ch_.UsbOpen = true;
        return true;
    }
    return false;
}

void UsbLink::CloseHid() {
    device_.reset();
    ch_.UsbOpen = false;
}

void UsbLink::WriteReport() {
    ChannelState& ch = ch_;
    ch.UsbResult = 0;
    if (!device_) return;
    outBuffer_[0] = 0;  // report id
    std::copy_n(ch.OutReport.begin(), DataBytes, outBuffer_.begin() + 1);
    ch.UsbResult = device_->write(outBuffer_.data(), outBuffer_.size()) ? 1 : 0;
}

void UsbLink::ReadReport() {
    ChannelState& ch = ch_;
    ch.UsbResult = 0;
    inCount_ = 0;
    const int n = device_ ? device_->read(inReport_.data(), inReport_.size(), ReadTimeoutMs) : -1;
    if (n > 0) {
        inCount_ = std::min(n, static_cast<int>(inReport_.size()));
        ch.UsbResult = 1;
        return;
    }
    // Time-out or failure: the handle is of no further use either way.
    if (n == 0) {
        timedOut();
        return;
    }
    readTimedOut_ = false;
    CloseHid();
    events_.usbDisconnected(false);
}

void UsbLink::timedOut() {
    readTimedOut_ = true;
    CloseHid();
    events_.usbDisconnected(true);
}

void UsbLink::drainStaleInput() {
    if (!device_) return;
    for (int i = 0; i < MaxStaleReports; ++i)
        if (device_->read(inReport_.data(), inReport_.size(), 0) <= 0) break;
    inCount_ = 0;
}

void UsbLink::setLamp(int which, bool on) {
    // The exchange holds the thread: the lamp is repainted at once.
    events_.lamp(which == 0 ? LinkEvents::Lamp::Transmit : LinkEvents::Lamp::Receive, on, true);
}

bool UsbLink::sendFrame(const QString& cmd) {
    ChannelState& ch = ch_;
    const int length = static_cast<int>(cmd.size());
    ch.TxPos = 1;
    ch.FrameDone = false;
    ch.OutReport[0] = STX;
    int index = 1;
    for (;;) {
        while (index <= DataBytes - 1) {
            if (ch.TxPos == length + 1) {
                ch.OutReport[static_cast<size_t>(index)] = ETX;
                ch.FrameDone = true;
                // Nothing of an earlier report is left behind the ETX.
                std::fill(ch.OutReport.begin() + index + 1, ch.OutReport.begin() + DataBytes, 0);
                break;
            }
            ch.OutReport[static_cast<size_t>(index)] = codepage::toByte(cmd[ch.TxPos - 1]);
            ++ch.TxPos;
            ++index;
        }
        WriteReport();
        if (ch.UsbResult != 1) {
            CloseHid();
            events_.usbLost();
            return false;
        }
        if (ch.FrameDone) return true;
        index = 0;  // continuation reports carry no STX
    }
}

Outcome UsbLink::receiveFrame() {
    ChannelState& ch = ch_;
    ch.FrameDone = false;
    // The frame starts at its STX: noise before it is dropped (else it would shift the
    // key and misroute the answer). From there every byte up to the ETX is the answer's,
    // a 0x02 among them too: waveform samples take any value but the ETX.
    assembler_.clear();
    // Every useful report adds a byte, so a frame that fits needs at most this many.
    for (int reports = 0; reports <= ChannelState::RxBufSize; ++reports) {
        ReadReport();
        if (ch.UsbResult != 1) {
            events_.usbLost();
            return readTimedOut_ ? Outcome::TimedOut : Outcome::LinkLost;
        }
        const int data = std::min(inCount_ - 1, DataBytes);
        if (data > 0) {
            const FrameAssembler::Fed fed = assembler_.feed({inReport_.data() + 1, static_cast<std::size_t>(data)});
            if (fed.outcome == FrameAssembler::Outcome::Overflow) return overlong();
            if (fed.outcome == FrameAssembler::Outcome::Complete) {
                ch.FrameDone = true;  // bytes after the ETX are ignored
                return Outcome::Answered;
            }
        }
        ch.OutReport[0] = NextReportRequest;
        std::fill(ch.OutReport.begin() + 1, ch.OutReport.begin() + DataBytes, 0);
        WriteReport();  // a failed request shows as the next read's time-out
    }
    return overlong();
}

Outcome UsbLink::overlong() {
    // No more requests: the instrument sends the next report only when asked, so the
    // rest of the answer is never sent. The answer is lost, and the exchange ends as
    // one whose answer never came: on the serial line too an overlong answer is a
    // failed exchange, not a silent success.
    assembler_.clear();
    ch_.RxOverflow = true;
    ch_.FrameDone = false;
    timedOut();
    events_.usbLost();
    return Outcome::TimedOut;
}

Outcome UsbLink::exchange(const QString& cmd) {
    ChannelState& ch = ch_;
    if (!ch.UsbOpen || !device_) {
        if (!OpenHid()) {
            events_.usbLost();
            return Outcome::LinkLost;
        }
    }
    drainStaleInput();
    events_.usbConnected();
    setLamp(0, true);
    if (!sendFrame(cmd)) return Outcome::LinkLost;
    setLamp(0, false);
    setLamp(1, true);
    if (const Outcome received = receiveFrame(); received != Outcome::Answered) return received;
    setLamp(1, false);
    return router_.procRxd();
}

}  // namespace rovozo
