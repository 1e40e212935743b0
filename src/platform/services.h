#pragma once
// Platform services the logic uses, behind small interfaces so that tests run with
// fakes and the program with Qt, hidapi and the file system. Every call happens on
// the one UI thread. Implementations live in platform/ (production) and
// tests/support/ (fakes).
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rovozo {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // local date and time
};

enum class MsgIcon { None, Critical, Exclamation, Information, Question };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

// Modal message boxes and file dialogs. Filters use the "Description|*.ext" form.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) = 0;
    // Returns the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openFile(const QString& filter, const QString& defaultExt) = 0;
    virtual std::optional<QString> saveFile(const QString& filter, const QString& defaultExt) = 0;
};

// One serial port as a byte stream. `onReadyRead` fires on the UI thread whenever
// bytes have arrived; `onError` when the port fails (the other end hung up).
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual bool open(const QString& device, int baud) = 0;  // 8N1, no flow control
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;  // all bytes or failure
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    // The bytes the reader still waits for are due within `ms` on a line that brings
    // them at its rate: a port that gathers bytes before reporting them gathers no
    // longer than that (0: reports the next byte at once), and may gather that long
    // while its line is seen bringing them no faster. Other ports ignore it.
    virtual void restDueIn(int ms) { (void)ms; }
    std::function<void()> onReadyRead;
    std::function<void()> onError;
};

// The serial devices the machine has now, in the order serial ports 1..4 take them.
class SerialDevices {
public:
    virtual ~SerialDevices() = default;
    virtual std::vector<QString> list() = 0;
};

// One opened HID device. Reports carry the report id in byte 0.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual int inputReportLength() const = 0;   // report id included
    virtual int outputReportLength() const = 0;  // report id included
    // Writes one output report; returns false on failure.
    virtual bool write(const std::uint8_t* data, size_t length) = 0;
    // Reads one input report into `data` (at most `capacity` bytes), waiting at most
    // `timeoutMs`. Returns the bytes read, 0 on time-out (also at once when the device
    // goes away during the wait: no report can come any more), -1 on failure.
    virtual int read(std::uint8_t* data, size_t capacity, int timeoutMs) = 0;
};

struct HidDeviceInfo {
    QString path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

class HidBus {
public:
    virtual ~HidBus() = default;
    // Present devices in enumeration order, each path once.
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    virtual std::unique_ptr<HidDevice> open(const QString& path) = 0;
};

// Waits inside an exchange while still delivering events (timers, port data, user
// input). `waitUntil` returns once `done()` holds; it must sleep, not spin.
class EventWait {
public:
    virtual ~EventWait() = default;
    virtual void waitUntil(const std::function<bool()>& done) = 0;
    virtual void processPending() = 0;  // deliver what is pending, then return
};

// Ends the process at once with `exitStatus`: 0 on exit, non-zero when start-up
// failed.
class Terminator {
public:
    virtual ~Terminator() = default;
    virtual void endProgram(int exitStatus) = 0;
};

class Printer;        // platform/printer.h
class ScreenGrabber;  // platform/screen_grabber.h

// The services of one running program, not owned. Every pointer must be set except
// where noted.
struct Services {
    Beeper* beeper = nullptr;
    Clock* clock = nullptr;
    Dialogs* dialogs = nullptr;
    EventWait* wait = nullptr;
    Terminator* terminator = nullptr;
    SerialPort* serial = nullptr;            // the serial-port component (Mcom)
    SerialDevices* serialDevices = nullptr;  // may be null: no serial port has a default device
    HidBus* hid = nullptr;
    Printer* printer = nullptr;        // may be null: printing then reports no printer
    ScreenGrabber* grabber = nullptr;  // may be null: capture then reports failure
};

// Beeps, when there is a beeper.
inline void beep(Beeper* beeper) {
    if (beeper) beeper->beep();
}

}  // namespace rovozo
