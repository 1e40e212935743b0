#include "sim/uhid_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <unistd.h>

namespace rovozo::sim {

namespace {
constexpr int kDataBytes = 64;
}

UhidServer::UhidServer(Instrument& instrument, UhidOptions options)
    : instrument_(instrument), options_(options), exchange_(instrument, kDataBytes) {}

UhidServer::~UhidServer() = default;

bool UhidServer::open(QString* error) { return plug(error); }

bool UhidServer::plug(QString* error) {
    if (device_.created()) return true;
    UhidIdentity id;
    id.name = QStringLiteral("Rovozo virtual instrument");
    id.phys = QStringLiteral("rovozo-sim/%1").arg(::getpid());
    id.vendorId = 0x10C4;
    id.productId = options_.productId;
    id.descriptor = instrumentDescriptor();
    if (!device_.create(id, error)) return false;
    if (!notifier_) {
        notifier_ = new QSocketNotifier(device_.fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }
    // The kernel binds the device and makes its node in the background.
    const QDeadlineTimer deadline(options_.nodeWaitMs);
    for (;;) {
        readEvents();
        hidraw_ = device_.hidrawPath();
        if (!hidraw_.isEmpty()) return true;
        if (deadline.hasExpired()) break;
        pollfd p{device_.fd(), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    device_.destroy();
    if (error)
        *error =
            QStringLiteral("no hidraw node appeared for the device (are the hid-generic and hidraw drivers there?)");
    return false;
}

void UhidServer::unplug() {
    device_.destroy();
    exchange_.reset();
    hidraw_.clear();
    ++answer_;
    holding_ = false;
}

void UhidServer::readEvents() {
    while (auto ev = device_.readEvent()) {
        if (ev->kind == UhidDevice::Event::Open) ++opens_;
        if (ev->kind != UhidDevice::Event::Output || ev->data.isEmpty()) continue;
        // Byte 0 is the report id (0: the reports are not numbered).
        const auto* data = reinterpret_cast<const std::uint8_t*>(ev->data.constData());
        const auto out = exchange_.output(data + 1, static_cast<size_t>(ev->data.size() - 1));
        if (out == ReportExchange::Output::Command) {
            ++answer_;
            holding_ = false;
        }
        if (out == ReportExchange::Output::Data || holding_ || !exchange_.ready()) continue;
        const int late = exchange_.lateMs();
        if (late > 0) {
            exchange_.setLateMs(0);
            holding_ = true;
            const int answer = answer_;
            QTimer::singleShot(late, this, [this, answer] {
                if (answer != answer_) return;
                holding_ = false;
                deliver(answer);
            });
        } else {
            deliver(answer_);
        }
    }
}

void UhidServer::deliver(int answer) {
    if (answer != answer_ || !exchange_.ready() || !device_.created()) return;
    device_.sendInput(exchange_.takeReport());
    if (exchange_.takeUnplugDue()) unplug();
}

}  // namespace rovozo::sim
