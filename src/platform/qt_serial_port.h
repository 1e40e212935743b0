#pragma once
// SerialPort on QSerialPort: 8 data bits, no parity, 1 stop bit, no flow control.
// The modem control lines (DTR/RTS) are left as the driver sets them: the program
// never needs them, and pseudo-terminals refuse those ioctls.
//
// Received bytes are gathered for a short hold after each read (8 ms, about eight
// bytes at 9600 baud) instead of waking the program for every single byte: a
// line that delivers byte by byte would otherwise cost one event-loop turn per
// byte. The reader says when the rest is due (the end of a frame of known length)
// and the hold ends then at the latest, and at once when a frame is complete, so
// that neither the end of an answer nor the start of the next one waits for it.
// While the line is seen bringing its bytes no faster than its baud rate (a real
// line, as opposed to a pty or a USB device that only names a rate), the hold
// lasts until the rest is due: nothing can complete the frame before then, and a
// waveform answer at 9600 baud is read in a few gulps instead of one every 8 ms.
//
// On a read or resource error (the other end hung up, the adapter was pulled) the
// port is closed before onError is raised: Qt 6.4 would otherwise keep reporting
// the error from its read notifier at full CPU.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/services.h"

namespace rovozo {

class QtSerialPort : public QObject, public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool open(const QString& device, int baud) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void restDueIn(int ms) override;

    // The last error Qt reported, as text (for diagnostics).
    QString lastError() const { return lastError_; }
    // The read hold in ms.
    static constexpr int ReadHoldMs = 8;
    // Whether `bytes` read `gapMs` after the previous read, whose hold was `heldMs`,
    // came no faster than `baud` brings them (with a byte or two in flight). A read
    // that did not end a hold has nothing to measure and says no.
    static bool atLineRate(qint64 gapMs, qint64 bytes, int baud, int heldMs);
    // The hold last started, in ms (for diagnostics).
    int heldMs() const { return heldMs_; }

private:
    void handleError(QSerialPort::SerialPortError error);
    void endHold();

    QSerialPort port_;
    QString lastError_;
    // QSerialPort's own read notifier (its child); pausing it is what saves the
    // wake-ups. Without it (another Qt version) reads are simply not held.
    QPointer<QSocketNotifier> readNotifier_;
    QTimer holdTimer_;
    int baud_ = 0;
    QElapsedTimer lastRead_;   // the last read that brought bytes
    int heldMs_ = 0;           // the hold that followed it
    bool atLineRate_ = false;  // its bytes came no faster than the line's rate
};

}  // namespace rovozo
