#include "sim/sim_hid.h"

#include <algorithm>
#include <cstring>

#include "sim/report_exchange.h"

namespace rovozo::sim {

namespace {
constexpr size_t kKeptReports = 256;
constexpr qsizetype kKeptCommands = 65536;
}  // namespace

struct SimHidBus::State {
    std::shared_ptr<Instrument> instrument;
    SimHidOptions options;
    bool plugged = true;
    int generation = 0;  // bumped by unplug: older handles are dead
    struct Other {
        HidDeviceInfo info;
        bool after;
    };
    std::vector<Other> others;

    std::unique_ptr<ReportExchange> exchange;
    SimHidStats stats;

    QString path() const {
        return QStringLiteral("sim-hid:%1:%2")
            .arg(options.vendorId, 4, 16, QChar('0'))
            .arg(options.productId, 4, 16, QChar('0'));
    }

    void unplug() {
        plugged = false;
        ++generation;
        exchange->reset();
    }
};

namespace {

class SimHidDevice : public HidDevice {
public:
    SimHidDevice(std::shared_ptr<SimHidBus::State> state, bool instrument)
        : state_(std::move(state)), generation_(state_->generation), instrument_(instrument) {}

    int inputReportLength() const override { return state_->options.inputReportLength; }
    int outputReportLength() const override { return state_->options.outputReportLength; }

    bool alive() const { return state_->plugged && generation_ == state_->generation; }

    bool write(const std::uint8_t* data, size_t length) override {
        if (!alive() || data == nullptr || length < 1) return false;
        auto& s = *state_;
        ++s.stats.reportsWritten;
        s.stats.outputReports.emplace_back(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
        if (s.stats.outputReports.size() > kKeptReports) s.stats.outputReports.pop_front();
        if (!instrument_) return true;
        const size_t n = std::min(length - 1, static_cast<size_t>(std::max(0, s.options.outputReportLength - 1)));
        switch (s.exchange->output(data + 1, n)) {
        case ReportExchange::Output::NextRequest: ++s.stats.nextRequests; break;
        case ReportExchange::Output::Command:
            s.stats.commands.append(s.exchange->lastCommand());
            ++s.stats.commandCount;
            if (s.stats.commands.size() > kKeptCommands)
                s.stats.commands.erase(s.stats.commands.begin(), s.stats.commands.begin() + kKeptCommands / 2);
            break;
        case ReportExchange::Output::Data: break;
        }
        return true;
    }

    int read(std::uint8_t* data, size_t capacity, int timeoutMs) override {
        auto& s = *state_;
        if (!alive()) return s.options.unpluggedReadTimesOut ? 0 : -1;
        ReportExchange& x = *s.exchange;
        if (!x.ready() || data == nullptr) {
            ++s.stats.timeouts;
            return 0;
        }
        if (x.lateMs() > 0) {
            // A late answer: this read's whole wait passes without it.
            if (x.lateMs() > timeoutMs) {
                x.setLateMs(x.lateMs() - std::max(timeoutMs, 0));
                ++s.stats.timeouts;
                return 0;
            }
            x.setLateMs(0);
        }
        std::vector<std::uint8_t> report(static_cast<size_t>(std::max(1, s.options.inputReportLength)), 0);
        const QByteArray chunk = x.takeReport();
        std::memcpy(report.data() + 1, chunk.constData(), static_cast<size_t>(chunk.size()));
        const size_t copied = std::min(capacity, report.size());
        std::memcpy(data, report.data(), copied);
        ++s.stats.reportsRead;
        if (x.takeUnplugDue()) s.unplug();
        return static_cast<int>(copied);
    }

private:
    std::shared_ptr<SimHidBus::State> state_;
    int generation_;
    bool instrument_;
};

}  // namespace

SimHidBus::SimHidBus(InstrumentOptions instrument, SimHidOptions options)
    : SimHidBus(std::make_shared<Instrument>(std::move(instrument)), options) {}

SimHidBus::SimHidBus(std::shared_ptr<Instrument> instrument, SimHidOptions options)
    : state_(std::make_shared<State>()) {
    state_->instrument = std::move(instrument);
    state_->options = options;
    state_->exchange =
        std::make_unique<ReportExchange>(*state_->instrument, std::max(0, options.inputReportLength - 1));
}

SimHidBus::~SimHidBus() = default;

std::vector<HidDeviceInfo> SimHidBus::enumerate() {
    std::vector<HidDeviceInfo> out;
    if (!state_->plugged) return out;
    int n = 0;
    auto other = [&](const State::Other& o) {
        HidDeviceInfo info = o.info;
        info.path = QStringLiteral("sim-hid-other:%1").arg(n++);
        out.push_back(info);
    };
    for (const auto& o : state_->others)
        if (!o.after) other(o);
    out.push_back({state_->path(), state_->options.vendorId, state_->options.productId});
    for (const auto& o : state_->others)
        if (o.after) other(o);
    return out;
}

std::unique_ptr<HidDevice> SimHidBus::open(const QString& path) {
    if (!state_->plugged) return nullptr;
    const auto listed = enumerate();
    const bool known =
        std::any_of(listed.begin(), listed.end(), [&](const HidDeviceInfo& i) { return i.path == path; });
    if (!known) return nullptr;
    ++state_->stats.opens;
    return std::make_unique<SimHidDevice>(state_, path == state_->path());
}

Instrument& SimHidBus::instrument() { return *state_->instrument; }

void SimHidBus::addOtherDevice(std::uint16_t vendorId, std::uint16_t productId, bool after) {
    state_->others.push_back({{QString(), vendorId, productId}, after});
}

void SimHidBus::unplug() { state_->unplug(); }
void SimHidBus::plug() { state_->plugged = true; }
bool SimHidBus::plugged() const { return state_->plugged; }
const SimHidStats& SimHidBus::stats() const { return state_->stats; }
void SimHidBus::resetStats() { state_->stats = SimHidStats{}; }
QString SimHidBus::devicePath() const { return state_->path(); }

}  // namespace rovozo::sim
