#include "link/usb_link.h"

#include <algorithm>

#include "app/app_context.h"
#include "link/command_channel.h"
#include "link/startup.h"
#include "platform/codepage.h"

namespace rovozo {

namespace {

using protocol::FrameAssembler;
using protocol::STX;
using protocol::ETX;
constexpr std::uint8_t NextReportRequest = 0x04;
// The largest report hidraw can carry; anything claiming more is not our device.
constexpr int MaxReportLength = 16385;

}  // namespace

UsbLink::UsbLink(AppContext& ctx)
    : ctx_(ctx), assembler_(ctx.ch.RxBuf, ctx.ch.RxCnt, ctx.ch.RxOverflow, FrameAssembler::Start::AtFirstStx) {}

UsbLink::~UsbLink() = default;

bool UsbLink::OpenHid() {
    ctx_.ch.UsbOpen = false;
    device_.reset();
    if (!ctx_.svc.hid) return false;
    for (const HidDeviceInfo& info : ctx_.svc.hid->enumerate()) {
        if (static_cast<std::int16_t>(info.vendorId) != static_cast<std::int16_t>(VendorId)) continue;
        if (static_cast<std::int16_t>(info.productId) != ctx_.link.ProductId) continue;
        std::unique_ptr<HidDevice> dev = ctx_.svc.hid->open(info.path);
        if (!dev) continue;
        const int in = dev->inputReportLength();
        const int out = dev->outputReportLength();
        // Reports that cannot hold 64 data bytes cannot carry the protocol.
        if (in < ReportLength || out < ReportLength || in > MaxReportLength || out > MaxReportLength) continue;
        device_ = std::move(dev);
        inReport_.assign(static_cast<size_t>(in), 0);
        outBuffer_.assign(static_cast<size_t>(out), 0);
        inCount_ = 0;
        ctx_.ch.UsbOpen = true;
        return true;
    }
    return false;
}

void UsbLink::CloseHid() {
    device_.reset();
    ctx_.ch.UsbOpen = false;
}

void UsbLink::WriteReport() {
    ChannelState& ch = ctx_.ch;
    ch.UsbResult = 0;
    if (!device_) return;
    outBuffer_[0] = 0;  // report id
    std::copy_n(ch.OutReport.begin(), DataBytes, outBuffer_.begin() + 1);
    ch.UsbResult = device_->write(outBuffer_.data(), outBuffer_.size()) ? 1 : 0;
}

void UsbLink::ReadReport() {
    ChannelState& ch = ctx_.ch;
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
    CloseHid();
    ctx_.form.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
}

void UsbLink::timedOut() {
    CloseHid();
    ctx_.form.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
    ctx_.beep();
}

void UsbLink::drainStaleInput() {
    if (!device_) return;
    for (int i = 0; i < MaxStaleReports; ++i)
        if (device_->read(inReport_.data(), inReport_.size(), 0) <= 0) break;
    inCount_ = 0;
}

void UsbLink::setLamp(int index, unsigned color) {
    Lamp& lamp = ctx_.form.Txled[static_cast<size_t>(index)];
    lamp.setFillColor(color);
    lamp.refresh();
}

bool UsbLink::sendFrame(const QString& cmd) {
    ChannelState& ch = ctx_.ch;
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
            ctx_.startup->usbLost();
            return false;
        }
        if (ch.FrameDone) return true;
        index = 0;  // continuation reports carry no STX
    }
}

UsbLink::Received UsbLink::receiveFrame() {
    ChannelState& ch = ctx_.ch;
    ch.FrameDone = false;
    // The frame starts at its STX: noise before it is dropped (else it would shift the
    // key and misroute the answer). From there every byte up to the ETX is the answer's,
    // a 0x02 among them too: waveform samples take any value but the ETX.
    assembler_.clear();
    // Every useful report adds a byte, so a frame that fits needs at most this many.
    for (int reports = 0; reports <= ChannelState::RxBufSize; ++reports) {
        ReadReport();
        if (ch.UsbResult != 1) {
            ctx_.startup->usbLost();
            return Received::Lost;
        }
        const int data = std::min(inCount_ - 1, DataBytes);
        if (data > 0) {
            const FrameAssembler::Fed fed = assembler_.feed({inReport_.data() + 1, static_cast<std::size_t>(data)});
            if (fed.outcome == FrameAssembler::Outcome::Overflow) return overlong();
            if (fed.outcome == FrameAssembler::Outcome::Complete) {
                ch.FrameDone = true;  // bytes after the ETX are ignored
                return Received::Frame;
            }
        }
        ch.OutReport[0] = NextReportRequest;
        std::fill(ch.OutReport.begin() + 1, ch.OutReport.begin() + DataBytes, 0);
        WriteReport();  // a failed request shows as the next read's time-out
    }
    return overlong();
}

UsbLink::Received UsbLink::overlong() {
    // No more requests: the instrument sends the next report only when asked, so the
    // rest of the answer is never sent. The answer is lost, and the exchange ends as
    // one whose answer never came: on the serial line too an overlong answer is a
    // failed exchange, not a silent success.
    assembler_.clear();
    ctx_.ch.RxOverflow = true;
    ctx_.ch.FrameDone = false;
    timedOut();
    ctx_.startup->usbLost();
    return Received::Lost;
}

void UsbLink::exchange(const QString& cmd) {
    ChannelState& ch = ctx_.ch;
    if (!ch.UsbOpen || !device_) {
        if (!OpenHid()) {
            ctx_.startup->usbLost();
            return;
        }
    }
    drainStaleInput();
    ctx_.form.StatusBar1.setPanel(3, QStringLiteral("Connected"));
    setLamp(0, colors::Red);
    if (!sendFrame(cmd)) return;
    setLamp(0, colors::White);
    setLamp(1, colors::Green);
    if (receiveFrame() == Received::Lost) return;
    setLamp(1, colors::White);
    ctx_.channel->procRxd();
}

}  // namespace rovozo
