#pragma once
// The virtual instrument as a real HID device through /dev/uhid: bus USB, vendor
// 0x10C4, one of the instrument's product ids, reports of 64 data bytes without report
// ids. Output reports written to its hidraw node go through the same report exchange
// as the in-process device; answers leave as input reports, the first at once, each
// further one on a 0x04 request. A late answer is held back for its delay; the unplug
// fault destroys the device after the answer's first report, and plug() brings it back.
// Runs on the Qt event loop of the calling thread.
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

#include "sim/report_exchange.h"
#include "sim/uhid_device.h"

class QSocketNotifier;

namespace rovozo::sim {

struct UhidOptions {
    std::uint16_t productId = 0xE001;
    int nodeWaitMs = 5000;  // how long to wait for the kernel's hidraw node after plugging in
};

class UhidServer : public QObject {
public:
    UhidServer(Instrument& instrument, UhidOptions options);
    ~UhidServer() override;

    // Plugs the device in and waits for its hidraw node; false with a reason.
    bool open(QString* error);
    QString hidrawPath() const { return hidraw_; }

    void unplug();
    bool plug(QString* error);
    bool plugged() const { return device_.created(); }
    int opens() const { return opens_; }  // times a program opened the device's first handle

    static bool supportedProduct(int id) { return id >= 0xE001 && id <= 0xE004; }

private:
    void readEvents();
    void deliver(int answer);

    Instrument& instrument_;
    UhidOptions options_;
    UhidDevice device_;
    ReportExchange exchange_;
    QSocketNotifier* notifier_ = nullptr;
    QString hidraw_;
    int answer_ = 0;        // counts answers, so a late one that was overtaken stays unsent
    bool holding_ = false;  // a late answer waits for its delay
    int opens_ = 0;
};

}  // namespace rovozo::sim
