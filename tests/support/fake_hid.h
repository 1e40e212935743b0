#pragma once
// HID devices whose far end the test plays: the bus lists them in a fixed order,
// each opened handle is counted (so a test sees which handles were left open), and
// reads answer at once from a queue (an empty queue is a time-out at once, nothing
// waits). ReportInstrument plays the instrument's side of the report protocol.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/services.h"

namespace rovozo::test {

using Report = std::vector<std::uint8_t>;

struct FakeHidDeviceState {
    HidDeviceInfo info;
    int inputLength = 65;
    int outputLength = 65;
    bool openFails = false;
    bool writeFails = false;
    bool readFails = false;       // reads return -1 (device error)
    std::deque<Report> input;     // reports waiting to be read, report id in byte 0
    std::vector<Report> writes;   // every output report written, as written
    std::vector<int> readLimits;  // time limit of every read that found nothing
    int opens = 0;
    int openHandles = 0;
    // The far end receives an output report (after it was recorded in `writes`).
    std::function<void(FakeHidDeviceState&, const Report&)> onWrite;
};

class FakeHidDevice : public HidDevice {
public:
    explicit FakeHidDevice(std::shared_ptr<FakeHidDeviceState> s) : s_(std::move(s)) { ++s_->openHandles; }
    ~FakeHidDevice() override { --s_->openHandles; }
    int inputReportLength() const override { return s_->inputLength; }
    int outputReportLength() const override { return s_->outputLength; }
    bool write(const std::uint8_t* data, size_t length) override {
        if (s_->writeFails) return false;
        Report r(data, data + length);
        s_->writes.push_back(r);
        if (s_->onWrite) s_->onWrite(*s_, r);
        return true;
    }
    int read(std::uint8_t* data, size_t capacity, int timeoutMs) override {
        if (s_->readFails) return -1;
        if (s_->input.empty()) {
            s_->readLimits.push_back(timeoutMs);
            return 0;
        }
        Report r = std::move(s_->input.front());
        s_->input.pop_front();
        const size_t n = std::min(capacity, r.size());
        std::copy_n(r.begin(), n, data);
        return static_cast<int>(n);
    }

private:
    std::shared_ptr<FakeHidDeviceState> s_;
};

class FakeHidBus : public HidBus {
public:
    std::shared_ptr<FakeHidDeviceState> add(std::uint16_t vendorId, std::uint16_t productId, QString path = {}) {
        auto s = std::make_shared<FakeHidDeviceState>();
        if (path.isEmpty()) path = QStringLiteral("/dev/hidraw%1").arg(devices.size());
        s->info = {path, vendorId, productId};
        devices.push_back(s);
        return s;
    }
    std::vector<HidDeviceInfo> enumerate() override {
        ++enumerations;
        std::vector<HidDeviceInfo> r;
        for (const auto& d : devices) r.push_back(d->info);
        return r;
    }
    std::unique_ptr<HidDevice> open(const QString& path) override {
        opened.push_back(path);
        for (const auto& d : devices) {
            if (d->info.path != path) continue;
            ++d->opens;
            if (d->openFails) return nullptr;
            return std::make_unique<FakeHidDevice>(d);
        }
        return nullptr;
    }
    int openHandles() const {
        int n = 0;
        for (const auto& d : devices) n += d->openHandles;
        return n;
    }
    std::vector<std::shared_ptr<FakeHidDeviceState>> devices;
    std::vector<QString> opened;  // every path asked for, in order
    int enumerations = 0;
};

// The instrument's side of the report protocol: collects a command frame from the
// data bytes of output reports, answers it with `answer` (command text -> answer
// frame, STX..ETX; empty: no answer), one report of 64 data bytes at a time, the
// next one after each 0x04 request.
class ReportInstrument {
public:
    using Answer = std::function<QByteArray(const QByteArray& command)>;
    explicit ReportInstrument(Answer answer) : answer_(std::move(answer)) {}

    void attach(FakeHidDeviceState& device) {
        device.onWrite = [this](FakeHidDeviceState& d, const Report& r) { receive(d, r); };
    }

    std::vector<QByteArray> commands;  // command texts received, in order
    int requests = 0;                  // 0x04 requests that asked for more
    int reportsPerChunk = 64;          // data bytes per input report (fewer: short reports)
    int inputReportBytes = 65;         // length of each input report, id included

private:
    void receive(FakeHidDeviceState& d, const Report& r) {
        if (r.size() < 2) return;
        if (!collecting_ && r[1] == 0x04 && sent_ < pending_.size()) {
            ++requests;
            queueNext(d);
            return;
        }
        for (size_t i = 1; i < r.size() && i <= 64; ++i) {
            const char b = static_cast<char>(r[i]);
            if (b == '\x02') {
                collecting_ = true;
                command_.clear();
                continue;
            }
            if (!collecting_) continue;
            if (b == '\x03') {
                collecting_ = false;
                commands.push_back(command_);
                pending_ = answer_ ? answer_(command_) : QByteArray();
                sent_ = 0;
                if (!pending_.isEmpty()) queueNext(d);
                return;
            }
            command_.append(b);
        }
    }
    void queueNext(FakeHidDeviceState& d) {
        const qsizetype n = std::min<qsizetype>(reportsPerChunk, pending_.size() - sent_);
        Report r(static_cast<size_t>(inputReportBytes), 0);
        for (qsizetype i = 0; i < n && static_cast<size_t>(i) + 1 < r.size(); ++i)
            r[static_cast<size_t>(i) + 1] = static_cast<std::uint8_t>(pending_[sent_ + i]);
        sent_ += n;
        d.input.push_back(std::move(r));
    }

    Answer answer_;
    bool collecting_ = false;
    QByteArray command_;
    QByteArray pending_;
    qsizetype sent_ = 0;
};

}  // namespace rovozo::test
