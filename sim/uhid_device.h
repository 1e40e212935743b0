#pragma once
// One HID device presented through the kernel's /dev/uhid: the kernel's HID core, hidraw
// and udev see it exactly as a plugged-in device of the given bus and ids. create()
// plugs it in (UHID_CREATE2), destroy() pulls it out (UHID_DESTROY); the same object
// can plug it in again. Events from the kernel (output reports written to hidraw, the
// first open, the last close) are read with readEvent() when fd() is readable.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace rovozo::sim {

struct UhidIdentity {
    QString name;              // shown by the kernel and udev
    QString phys;              // names this device among others (the sim looks up its hidraw node by it)
    std::uint16_t bus = 0x03;  // BUS_USB
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    QByteArray descriptor;  // the report descriptor
};

// The instrument's descriptor: vendor page, one 64-byte input and one 64-byte output
// report, no report ids.
QByteArray instrumentDescriptor();

class UhidDevice {
public:
    UhidDevice() = default;
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Opens /dev/uhid on first use and creates the device; false with a reason.
    bool create(const UhidIdentity& identity, QString* error);
    void destroy();
    bool created() const { return created_; }
    int fd() const { return fd_; }

    // One input report as the device sends it (report id first only where the
    // descriptor numbers its reports).
    bool sendInput(const QByteArray& report);

    struct Event {
        enum Kind { Start, Stop, Open, Close, Output, Other } kind = Other;
        QByteArray data;  // Output: the report as written, report id byte first
    };
    // One event, or nothing when none is waiting. Requests for feature and
    // set reports are refused here (the instrument has none).
    std::optional<Event> readEvent();

    // The hidraw node the kernel made for this device ("/dev/hidraw3"), empty while
    // there is none yet.
    QString hidrawPath() const;

private:
    bool write(const void* event, size_t size);
    void refuse(std::uint32_t replyType, std::uint32_t id);

    int fd_ = -1;
    bool created_ = false;
    UhidIdentity identity_;
};

}  // namespace rovozo::sim
