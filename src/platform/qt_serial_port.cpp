#include "platform/qt_serial_port.h"

namespace rovozo {

QtSerialPort::QtSerialPort(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        if (onReadyRead) onReadyRead();
    });
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::handleError);
    holdTimer_.setSingleShot(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    connect(&holdTimer_, &QTimer::timeout, this, &QtSerialPort::endHold);
}

QtSerialPort::~QtSerialPort() {
    port_.disconnect(this);
    if (port_.isOpen()) port_.close();
}

bool QtSerialPort::open(const QString& device, int baud) {
    if (port_.isOpen()) port_.close();
    port_.setPortName(device);
    if (!port_.setBaudRate(baud) || !port_.setDataBits(QSerialPort::Data8) || !port_.setParity(QSerialPort::NoParity) ||
        !port_.setStopBits(QSerialPort::OneStop) || !port_.setFlowControl(QSerialPort::NoFlowControl)) {
        lastError_ = port_.errorString();
        return false;
    }
    if (!port_.open(QIODevice::ReadWrite)) {
        lastError_ = port_.errorString();
        return false;
    }
    // Bytes left in the driver from an earlier user of the port are not an answer.
    port_.clear(QSerialPort::AllDirections);
    baud_ = baud;
    lastRead_.invalidate();
    atLineRate_ = false;
    readNotifier_.clear();
    for (QSocketNotifier* n : port_.findChildren<QSocketNotifier*>()) {
        if (n->type() == QSocketNotifier::Read) readNotifier_ = n;
    }
    return true;
}

void QtSerialPort::close() {
    holdTimer_.stop();
    if (port_.isOpen()) port_.close();
}

bool QtSerialPort::isOpen() const { return port_.isOpen(); }

bool QtSerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen()) return false;
    if (port_.write(bytes) != bytes.size()) return false;
    // Hand the bytes to the driver now rather than at the next event-loop turn.
    port_.flush();
    return port_.isOpen();
}

qint64 QtSerialPort::bytesAvailable() const { return port_.isOpen() ? port_.bytesAvailable() : 0; }

QByteArray QtSerialPort::readAll() {
    if (!port_.isOpen()) return {};
    QByteArray bytes = port_.readAll();  // re-enables Qt's notifier
    if (!bytes.isEmpty()) {
        atLineRate_ = lastRead_.isValid() && atLineRate(lastRead_.elapsed(), bytes.size(), baud_, heldMs_);
        lastRead_.start();
    }
    if (readNotifier_ && (holdTimer_.isActive() || !bytes.isEmpty())) {
        readNotifier_->setEnabled(false);
        if (!holdTimer_.isActive()) {
            holdTimer_.start(ReadHoldMs);
            heldMs_ = ReadHoldMs;
        }
    }
    return bytes;
}

bool QtSerialPort::atLineRate(qint64 gapMs, qint64 bytes, int baud, int heldMs) {
    // Only a read that ended a hold measures the line: not a second read in the same
    // turn, nor one after the line fell silent.
    if (baud <= 0 || gapMs + 1 < heldMs || gapMs > qint64(heldMs) + ReadHoldMs) return false;
    // 10 bits a byte; a millisecond of rounding and two bytes in flight.
    return bytes * 10000 <= (gapMs + 1) * baud + 2 * 10000;
}

void QtSerialPort::restDueIn(int ms) {
    if (!readNotifier_ || !holdTimer_.isActive()) return;
    if (ms <= 0) {
        holdTimer_.stop();
        endHold();
        return;
    }
    // Where the line brings its bytes at its rate nothing completes the frame before
    // then; elsewhere (a pty, a USB device naming a rate) the rest may be there already.
    const int left = holdTimer_.remainingTime();
    if (ms < left || (atLineRate_ && ms > left)) {
        holdTimer_.start(ms);
        heldMs_ = ms;
    }
}

void QtSerialPort::endHold() {
    // Bytes that came during the hold make the notifier fire at once.
    if (readNotifier_ && port_.isOpen()) readNotifier_->setEnabled(true);
}

void QtSerialPort::handleError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError) return;
    lastError_ = port_.errorString();
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::WriteError:
        holdTimer_.stop();
        if (port_.isOpen()) port_.close();
        if (onError) onError();
        break;
    default:
        // Open failures and unsupported settings are reported by open()'s result.
        break;
    }
}

}  // namespace rovozo
