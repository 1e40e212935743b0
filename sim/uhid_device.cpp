#include "sim/uhid_device.h"

#include <linux/uhid.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rovozo::sim {

QByteArray instrumentDescriptor() {
    static const unsigned char d[] = {
        0x06, 0x00, 0xFF,  // usage page (vendor 0xFF00)
        0x09, 0x01,        // usage 1
        0xA1, 0x01,        // collection (application)
        0x15, 0x00,        //   logical minimum 0
        0x26, 0xFF, 0x00,  //   logical maximum 255
        0x75, 0x08,        //   report size 8
        0x95, 0x40,        //   report count 64
        0x09, 0x01,        //   usage 1
        0x81, 0x02,        //   input (data, variable, absolute)
        0x95, 0x40,        //   report count 64
        0x09, 0x01,        //   usage 1
        0x91, 0x02,        //   output (data, variable, absolute)
        0xC0,              // end collection
    };
    return QByteArray(reinterpret_cast<const char*>(d), sizeof d);
}

namespace {

void copyText(__u8* to, size_t room, const QString& text) {
    const QByteArray b = text.toUtf8().left(static_cast<qsizetype>(room) - 1);
    std::memcpy(to, b.constData(), static_cast<size_t>(b.size()));
    to[b.size()] = 0;
}

}  // namespace

UhidDevice::~UhidDevice() {
    destroy();
    if (fd_ >= 0) ::close(fd_);
}

bool UhidDevice::write(const void* event, size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd_, event, size);
        if (n == static_cast<ssize_t>(size)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool UhidDevice::create(const UhidIdentity& identity, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (identity.descriptor.isEmpty() || identity.descriptor.size() > HID_MAX_DESCRIPTOR_SIZE)
        return fail(QStringLiteral("report descriptor of %1 bytes").arg(identity.descriptor.size()));
    if (created_) return true;
    if (fd_ < 0) {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return fail(QStringLiteral("cannot open /dev/uhid: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    uhid_event ev{};
    ev.type = UHID_CREATE2;
    uhid_create2_req& c = ev.u.create2;
    copyText(c.name, sizeof c.name, identity.name);
    copyText(c.phys, sizeof c.phys, identity.phys);
    copyText(c.uniq, sizeof c.uniq, QString());
    c.rd_size = static_cast<__u16>(identity.descriptor.size());
    c.bus = identity.bus;
    c.vendor = identity.vendorId;
    c.product = identity.productId;
    c.version = 0x0100;
    c.country = 0;
    std::memcpy(c.rd_data, identity.descriptor.constData(), static_cast<size_t>(identity.descriptor.size()));
    if (!write(&ev, sizeof ev))
        return fail(
            QStringLiteral("the kernel refused the device: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    identity_ = identity;
    created_ = true;
    return true;
}

void UhidDevice::destroy() {
    if (!created_) return;
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    write(&ev, sizeof ev);
    created_ = false;
}

bool UhidDevice::sendInput(const QByteArray& report) {
    if (!created_ || report.size() > UHID_DATA_MAX) return false;
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    ev.u.input2.size = static_cast<__u16>(report.size());
    std::memcpy(ev.u.input2.data, report.constData(), static_cast<size_t>(report.size()));
    // Only the used part of the event is sent; the kernel reads no further.
    return write(&ev, offsetof(uhid_event, u.input2.data) + static_cast<size_t>(report.size()));
}

void UhidDevice::refuse(std::uint32_t replyType, std::uint32_t id) {
    uhid_event reply{};
    reply.type = replyType;
    // Both replies start with the request's id and an error number.
    if (replyType == UHID_GET_REPORT_REPLY) {
        reply.u.get_report_reply.id = id;
        reply.u.get_report_reply.err = EIO;
    } else {
        reply.u.set_report_reply.id = id;
        reply.u.set_report_reply.err = EIO;
    }
    write(&reply, sizeof reply);
}

std::optional<UhidDevice::Event> UhidDevice::readEvent() {
    if (fd_ < 0) return std::nullopt;
    uhid_event ev{};
    ssize_t n;
    do n = ::read(fd_, &ev, sizeof ev);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    Event out;
    switch (ev.type) {
    case UHID_START: out.kind = Event::Start; break;
    case UHID_STOP: out.kind = Event::Stop; break;
    case UHID_OPEN: out.kind = Event::Open; break;
    case UHID_CLOSE: out.kind = Event::Close; break;
    case UHID_OUTPUT:
        if (ev.u.output.rtype == UHID_OUTPUT_REPORT) {
            out.kind = Event::Output;
            out.data = QByteArray(reinterpret_cast<const char*>(ev.u.output.data),
                                  std::min<int>(ev.u.output.size, UHID_DATA_MAX));
        }
        break;
    // The instrument has no feature reports and takes no set-report requests.
    case UHID_GET_REPORT: refuse(UHID_GET_REPORT_REPLY, ev.u.get_report.id); break;
    case UHID_SET_REPORT: refuse(UHID_SET_REPORT_REPLY, ev.u.set_report.id); break;
    default: break;
    }
    return out;
}

QString UhidDevice::hidrawPath() const {
    if (!created_) return {};
    const QString phys = QStringLiteral("HID_PHYS=") + identity_.phys;
    const QDir classDir(QStringLiteral("/sys/class/hidraw"));
    for (const QString& node : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile uevent(classDir.filePath(node) + QStringLiteral("/device/uevent"));
        if (!uevent.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(uevent.readAll()).split(QLatin1Char('\n'));
        if (!lines.contains(phys)) continue;
        const QString dev = QStringLiteral("/dev/") + node;
        return QFile::exists(dev) ? dev : QString();
    }
    return {};
}

}  // namespace rovozo::sim
