#include "cli/cli_trace.h"

#include <QTime>

#include "protocol/hex.h"

namespace rovozo::cli {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char Request = 0x04;  // USB: asks for the next input report of an answer

// One USB device: its reports give the frame log whole frames.
class ObservedHidDevice : public HidDevice {
public:
    ObservedHidDevice(std::unique_ptr<HidDevice> inner, FrameLog& log) : inner_(std::move(inner)), log_(log) {}
    int inputReportLength() const override { return inner_->inputReportLength(); }
    int outputReportLength() const override { return inner_->outputReportLength(); }

    bool write(const std::uint8_t* data, size_t length) override {
        if (log_.enabled() && length > 1) {
            // Data bytes follow the report id; a frame may span several reports.
            const char* bytes = reinterpret_cast<const char*>(data + 1);
            const QByteArray piece(bytes, static_cast<qsizetype>(length - 1));
            if (outgoing_.isEmpty() && piece.at(0) == Request) {
                log_.sent(QByteArray(1, Request));
            } else {
                const qsizetype etx = piece.indexOf(ETX);
                outgoing_ += etx >= 0 ? piece.left(etx + 1) : piece;
                if (etx >= 0) {
                    log_.sent(outgoing_);
                    outgoing_.clear();
                }
            }
        }
        return inner_->write(data, length);
    }

    int read(std::uint8_t* data, size_t capacity, int timeoutMs) override {
        const int n = inner_->read(data, capacity, timeoutMs);
        if (n > 1 && log_.enabled()) {
            QByteArray piece(reinterpret_cast<const char*>(data + 1), n - 1);
            // What follows the ETX in its report is filler, not part of any frame.
            const qsizetype etx = piece.indexOf(ETX);
            if (etx >= 0) piece.truncate(etx + 1);
            log_.received(piece);
        }
        return n;
    }

private:
    std::unique_ptr<HidDevice> inner_;
    FrameLog& log_;
    QByteArray outgoing_;
};

}  // namespace

QString FrameLog::printable(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '[')
            s += QLatin1Char(c);
        else
            s += QLatin1Char('[') + protocol::hexDigits(u, 2) + QLatin1Char(']');
    }
    return s;
}

void FrameLog::line(const char* direction, const QString& text) {
    const QByteArray b =
        (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + ' ' + direction + ' ' + text + '\n').toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), err_);
    std::fflush(err_);
}

void FrameLog::sent(const QByteArray& frame) {
    if (!enabled_) return;
    flush();
    line("TX", printable(frame));
}

void FrameLog::received(const QByteArray& bytes) {
    if (!enabled_) return;
    for (char c : bytes) {
        // An STX starts a frame: what came before it belongs to no frame.
        if (c == STX && !pending_.isEmpty()) flush();
        pending_ += c;
        if (c == ETX) {
            line("RX", printable(pending_));
            pending_.clear();
        }
    }
}

void FrameLog::note(const QString& text) {
    if (!enabled_) return;
    flush();
    line("--", text);
}

void FrameLog::flush() {
    if (!enabled_ || pending_.isEmpty()) return;
    line("RX", printable(pending_) + QStringLiteral(" (incomplete)"));
    pending_.clear();
}

ObservedSerialPort::ObservedSerialPort(SerialPort& inner, FrameLog& log) : inner_(inner), log_(log) {
    inner_.onReadyRead = [this] {
        if (onReadyRead) onReadyRead();
    };
    inner_.onError = [this] {
        failed_ = true;
        if (onError) onError();
    };
}

ObservedSerialPort::~ObservedSerialPort() {
    inner_.onReadyRead = nullptr;
    inner_.onError = nullptr;
}

bool ObservedSerialPort::open(const QString& device, int baud) {
    failed_ = false;
    return inner_.open(device, baud);
}

bool ObservedSerialPort::write(const QByteArray& bytes) {
    log_.sent(bytes);
    return inner_.write(bytes);
}

QByteArray ObservedSerialPort::readAll() {
    QByteArray bytes = inner_.readAll();
    received_ += bytes.size();
    log_.received(bytes);
    return bytes;
}

std::vector<HidDeviceInfo> ObservedHidBus::enumerate() {
    std::vector<HidDeviceInfo> all = inner_.enumerate();
    if (!only.isEmpty()) std::erase_if(all, [&](const HidDeviceInfo& d) { return d.path != only; });
    return all;
}

std::unique_ptr<HidDevice> ObservedHidBus::open(const QString& path) {
    std::unique_ptr<HidDevice> device = inner_.open(path);
    if (!device) return nullptr;
    return std::make_unique<ObservedHidDevice>(std::move(device), log_);
}

}  // namespace rovozo::cli
