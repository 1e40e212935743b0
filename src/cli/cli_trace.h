#pragma once
// What the command line sees of the link's bytes. The transports are wrapped, not
// changed: the wrappers count what arrives during an exchange (so that an answer cut
// off is told from silence), notice a serial port that closed, and with --debug write
// every frame sent and received to standard error:
//
//   09:27:05.120 TX [02]DRM??[03]
//   09:27:05.131 RX [02]drm: 1.234VDC [03]
//
// Bytes outside printable ASCII, and "[" itself, are written as [hex]. A received line
// ends at each ETX; bytes still without one are written, marked "(incomplete)", before
// the next frame is sent and at the end of the run.
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <memory>

#include "platform/services.h"

namespace rovozo::cli {

class FrameLog {
public:
    FrameLog(std::FILE* err, bool enabled) : err_(err), enabled_(enabled) {}
    bool enabled() const { return enabled_; }
    void sent(const QByteArray& frame);
    void received(const QByteArray& bytes);
    // A line about the link between frames ("no answer within 800 ms").
    void note(const QString& text);
    void flush();

    // `bytes` with everything outside printable ASCII (and "[") as [hex].
    static QString printable(const QByteArray& bytes);

private:
    void line(const char* direction, const QString& text);

    std::FILE* err_;
    bool enabled_;
    QByteArray pending_;  // received bytes not yet ended by an ETX
};

// A serial port seen through the frame log.
class ObservedSerialPort : public SerialPort {
public:
    ObservedSerialPort(SerialPort& inner, FrameLog& log);
    ~ObservedSerialPort() override;

    bool open(const QString& device, int baud) override;
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    bool write(const QByteArray& bytes) override;
    qint64 bytesAvailable() const override { return inner_.bytesAvailable(); }
    QByteArray readAll() override;
    void restDueIn(int ms) override { inner_.restDueIn(ms); }

    qint64 received() const { return received_; }  // bytes read since the port was made
    bool failed() const { return failed_; }        // the port closed under us since open()

private:
    SerialPort& inner_;
    FrameLog& log_;
    qint64 received_ = 0;
    bool failed_ = false;
};

// HID devices seen through the frame log. `only` restricts enumeration to one device
// path (the scan opens each instrument in turn this way).
class ObservedHidBus : public HidBus {
public:
    ObservedHidBus(HidBus& inner, FrameLog& log) : inner_(inner), log_(log) {}
    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const QString& path) override;
    QString only;

private:
    HidBus& inner_;
    FrameLog& log_;
};

}  // namespace rovozo::cli
