#pragma once
// The virtual instrument as an in-process USB HID device behind the HidBus interface.
//
// Reports are one report-id byte and 64 data bytes (lengths configurable). Written
// reports are collected from STX to ETX into a command text, which the instrument
// answers; the answer is cut into input reports of (input length - 1) data bytes.
// The first input report is ready at once; each further one after an output report
// whose first data byte is 0x04. A read with nothing ready returns 0 (time-out) at
// once: the device never sleeps. Unplugged, enumerate() lists nothing, reads return
// -1 (or 0, configurable) and writes fail; handles opened before an unplug stay dead.
//
// The exchange state lives in the bus, not in the handle, so a program that opens the
// device twice (one handle to write, one to read) sees one device.
#include <QByteArrayList>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/services.h"
#include "sim/instrument.h"

namespace rovozo::sim {

struct SimHidOptions {
    std::uint16_t vendorId = 0x10C4;
    std::uint16_t productId = 0xE001;
    int inputReportLength = 65;          // report id included
    int outputReportLength = 65;         // report id included
    bool unpluggedReadTimesOut = false;  // unplugged reads return 0 instead of -1
};

// Counters for tests that check what the program sent.
struct SimHidStats {
    int opens = 0;
    int reportsWritten = 0;                // all output reports, 0x04 requests included
    int nextRequests = 0;                  // output reports asking for the next input report
    int reportsRead = 0;                   // input reports delivered
    int timeouts = 0;                      // reads that found nothing ready
    QByteArrayList commands;               // command texts received, in order (long runs keep the last 32768 or more)
    long long commandCount = 0;            // all commands received
    std::deque<QByteArray> outputReports;  // every output report as written (last 256)
};

class SimHidBus : public HidBus {
public:
    explicit SimHidBus(InstrumentOptions instrument = {}, SimHidOptions options = {});
    explicit SimHidBus(std::shared_ptr<Instrument> instrument, SimHidOptions options = {});
    ~SimHidBus() override;

    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const QString& path) override;

    Instrument& instrument();

    // Another HID device on the bus that is not the instrument (it never answers);
    // listed before the instrument unless `after`.
    void addOtherDevice(std::uint16_t vendorId, std::uint16_t productId, bool after = false);

    void unplug();
    void plug();
    bool plugged() const;

    const SimHidStats& stats() const;
    void resetStats();
    QString devicePath() const;

    struct State;  // shared by the bus and its handles; defined in sim_hid.cpp

private:
    std::shared_ptr<State> state_;
};

}  // namespace rovozo::sim
