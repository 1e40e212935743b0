#pragma once
// SerialPort on QSerialPort: 8 data bits, no parity, 1 stop bit, no flow control.
// The modem control lines (DTR/RTS) are left as the driver sets them: the program
// never needs them, and pseudo-terminals refuse those ioctls.
//
// On a read or resource error (the other end hung up, the adapter was pulled) the
// port is closed before onError is raised: Qt 6.4 would otherwise keep reporting
// the error from its read notifier at full CPU.
#include <QObject>
#include <QSerialPort>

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

    // The last error Qt reported, as text (for diagnostics).
    QString lastError() const { return lastError_; }

private:
    void handleError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString lastError_;
};

}  // namespace rovozo
