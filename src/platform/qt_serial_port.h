#pragma once
// SerialPort on QSerialPort: 8 data bits, no parity, 1 stop bit, no flow control.
// The modem control lines (DTR/RTS) are left as the driver sets them: the program
// never needs them, and pseudo-terminals refuse those ioctls.
//
// Received bytes are gathered for a short hold after each read (8 ms, about eight
// bytes at 9600 baud) instead of waking the program for every single byte: a
// line that delivers byte by byte would otherwise cost one event-loop turn per
// byte. The reader shortens the hold when it knows when the rest is due (the end
// of a frame of known length), and ends it once a frame is complete, so that
// neither the end of an answer nor the start of the next one waits for it.
//
// On a read or resource error (the other end hung up, the adapter was pulled) the
// port is closed before onError is raised: Qt 6.4 would otherwise keep reporting
// the error from its read notifier at full CPU.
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
    void limitReadHold(int ms) override;

    // The last error Qt reported, as text (for diagnostics).
    QString lastError() const { return lastError_; }
    // The read hold in ms.
    static constexpr int ReadHoldMs = 8;

private:
    void handleError(QSerialPort::SerialPortError error);
    void endHold();

    QSerialPort port_;
    QString lastError_;
    // QSerialPort's own read notifier (its child); pausing it is what saves the
    // wake-ups. Without it (another Qt version) reads are simply not held.
    QPointer<QSocketNotifier> readNotifier_;
    QTimer holdTimer_;
};

}  // namespace rovozo
