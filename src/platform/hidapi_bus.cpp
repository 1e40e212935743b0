#include "platform/hidapi_bus.h"

#include <hidapi.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <vector>

namespace rovozo {

namespace {

// Layout assumed when the descriptor cannot be read: the instrument's own.
constexpr int DefaultReportLength = 65;

class HidapiDevice : public HidDevice {
public:
    HidapiDevice(hid_device* dev, const HidReportLayout& layout) : dev_(dev), layout_(layout) {}
    ~HidapiDevice() override { hid_close(dev_); }

    int inputReportLength() const override { return layout_.inputLength; }
    int outputReportLength() const override { return layout_.outputLength; }

    bool write(const std::uint8_t* data, size_t length) override {
        if (length == 0) return false;
        const int n = hid_write(dev_, data, length);
        return n >= 0 && static_cast<size_t>(n) == length;
    }

    int read(std::uint8_t* data, size_t capacity, int timeoutMs) override {
        if (capacity < 2) return -1;
        // Unnumbered reports arrive without the id byte: read behind it and put 0 there.
        std::uint8_t* target = layout_.numbered ? data : data + 1;
        const size_t room = layout_.numbered ? capacity : capacity - 1;
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        int wait = timeoutMs;
        for (;;) {
            errno = 0;
            const int n = hid_read_timeout(dev_, target, room, wait);
            if (n > 0) {
                if (layout_.numbered) return n;
                data[0] = 0;
                return n + 1;
            }
            if (n == 0) return 0;
            // A signal interrupted the wait: go on waiting for what is left of the limit.
            if (errno == EINTR) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) return 0;
                wait = static_cast<int>(left);
                continue;
            }
            // The device went away during the wait (hidraw reports the hang-up through
            // poll, or the read fails with EIO): no report can come any more, which is
            // what a time-out says, only without waiting for it.
            if (errno == 0 || errno == EIO || errno == ENODEV) return 0;
            return -1;
        }
    }

private:
    hid_device* dev_;
    HidReportLayout layout_;
};

HidReportLayout layoutOf(const QString& path) {
    HidReportLayout fallback;
    fallback.inputLength = fallback.outputLength = DefaultReportLength;
    fallback.valid = true;
    const QByteArray p = path.toLocal8Bit();
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fallback;
    int size = 0;
    hidraw_report_descriptor desc{};
    HidReportLayout layout;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        desc.size = static_cast<__u32>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &desc) == 0) layout = parseReportDescriptor(desc.value, desc.size);
    }
    ::close(fd);
    return layout.valid && layout.inputLength > 1 ? layout : fallback;
}

}  // namespace

HidReportLayout parseReportDescriptor(const std::uint8_t* data, size_t length) {
    struct Globals {
        std::uint32_t size = 0, count = 0;
    };
    Globals g;
    std::vector<Globals> stack;
    std::uint32_t reportId = 0;
    std::map<std::uint32_t, std::uint64_t> inputBits, outputBits;
    HidReportLayout out;
    size_t i = 0;
    while (i < length) {
        const std::uint8_t prefix = data[i];
        if (prefix == 0xFE) {  // long item: size byte, tag byte, data
            if (i + 2 >= length) return out;
            const size_t skip = 3u + data[i + 1];
            if (i + skip > length) return out;
            i += skip;
            continue;
        }
        const size_t sizes[4] = {0, 1, 2, 4};
        const size_t n = sizes[prefix & 3];
        if (i + 1 + n > length) return out;
        std::uint32_t value = 0;
        for (size_t k = 0; k < n; ++k) value |= static_cast<std::uint32_t>(data[i + 1 + k]) << (8 * k);
        const int type = (prefix >> 2) & 3;
        const int tag = (prefix >> 4) & 0xF;
        if (type == 1) {  // global
            switch (tag) {
            case 7: g.size = value; break;
            case 8:
                reportId = value;
                out.numbered = true;
                break;
            case 9: g.count = value; break;
            case 10: stack.push_back(g); break;
            case 11:
                if (!stack.empty()) {
                    g = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == 0) {  // main
            const std::uint64_t bits = static_cast<std::uint64_t>(g.size) * g.count;
            if (tag == 8)
                inputBits[reportId] += bits;
            else if (tag == 9)
                outputBits[reportId] += bits;
        }
        i += 1 + n;
    }
    auto longest = [](const std::map<std::uint32_t, std::uint64_t>& m) {
        std::uint64_t best = 0;
        for (const auto& [id, bits] : m) best = std::max(best, (bits + 7) / 8);
        return static_cast<int>(std::min<std::uint64_t>(best, 1u << 20)) + 1;
    };
    out.inputLength = longest(inputBits);
    out.outputLength = longest(outputBits);
    out.valid = true;
    return out;
}

HidapiBus::HidapiBus() { initialised_ = hid_init() == 0; }

HidapiBus::~HidapiBus() {
    if (initialised_) hid_exit();
}

std::vector<HidDeviceInfo> uniqueDevices(const hid_device_info* list) {
    std::vector<HidDeviceInfo> result;
    std::set<QString> seen;
    for (const hid_device_info* d = list; d; d = d->next) {
        if (!d->path) continue;
        const QString path = QString::fromLocal8Bit(d->path);
        if (!seen.insert(path).second) continue;
        result.push_back({path, d->vendor_id, d->product_id});
    }
    return result;
}

std::vector<HidDeviceInfo> HidapiBus::enumerate() {
    if (!initialised_) return {};
    hid_device_info* list = hid_enumerate(0, 0);
    std::vector<HidDeviceInfo> result = uniqueDevices(list);
    hid_free_enumeration(list);
    return result;
}

std::unique_ptr<HidDevice> HidapiBus::open(const QString& path) {
    if (!initialised_ || path.isEmpty()) return nullptr;
    const QByteArray p = path.toLocal8Bit();
    hid_device* dev = hid_open_path(p.constData());
    if (!dev) return nullptr;
    return std::make_unique<HidapiDevice>(dev, layoutOf(path));
}

}  // namespace rovozo
