#include "sim/sim_hid.h"

#include <algorithm>
#include <cstring>

#include "sim/command_framer.h"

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

    // Exchange.
    CommandFramer framer;
    QByteArray answer;      // the answer being delivered
    qsizetype answerPos = 0;
    bool reportReady = false;
    int lateMs = 0;         // read time still to pass before the answer shows
    bool unplugAfterFirst = false;
    SimHidStats stats;

    QString path() const { return QStringLiteral("sim-hid:%1:%2").arg(options.vendorId, 4, 16, QChar('0')).arg(options.productId, 4, 16, QChar('0')); }

    void received(const std::uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const char b = static_cast<char>(data[i]);
            if (b == kStx) {
                answer.clear();  // a new command abandons the answer not yet fetched
                reportReady = false;
            }
            if (framer.push(b)) {
                finishCommand(framer.command());
                return;  // bytes behind the ETX are leftovers of earlier reports
            }
        }
    }

    void finishCommand(const QByteArray& command) {
        stats.commands.append(command);
        ++stats.commandCount;
        if (stats.commands.size() > kKeptCommands) stats.commands.erase(stats.commands.begin(), stats.commands.begin() + kKeptCommands / 2);
        const Reply r = instrument->reply(command);
        answer = r.bytes;
        answerPos = 0;
        reportReady = !answer.isEmpty();
        lateMs = r.lateMs;
        unplugAfterFirst = r.unplug;
    }

    void unplug() {
        plugged = false;
        ++generation;
        framer.reset();
        answer.clear();
        reportReady = false;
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
        if (s.stats.outputReports.size() > kKeptReports) s.stats.outputReports.erase(s.stats.outputReports.begin());
        if (!instrument_) return true;
        const std::uint8_t* payload = data + 1;
        const size_t n = std::min(length - 1, static_cast<size_t>(std::max(0, s.options.outputReportLength - 1)));
        if (!s.framer.collecting() && n > 0 && payload[0] == 0x04) {
            ++s.stats.nextRequests;
            if (!s.answer.isEmpty() && s.answerPos < s.answer.size()) s.reportReady = true;
            return true;
        }
        s.received(payload, n);
        return true;
    }

    int read(std::uint8_t* data, size_t capacity, int timeoutMs) override {
        auto& s = *state_;
        if (!alive()) return s.options.unpluggedReadTimesOut ? 0 : -1;
        if (!s.reportReady || data == nullptr) {
            ++s.stats.timeouts;
            return 0;
        }
        if (s.lateMs > 0) {
            // A late answer: this read's whole wait passes without it.
            if (s.lateMs > timeoutMs) {
                s.lateMs -= std::max(timeoutMs, 0);
                ++s.stats.timeouts;
                return 0;
            }
            s.lateMs = 0;
        }
        const int length = std::max(1, s.options.inputReportLength);
        const qsizetype chunk = std::min<qsizetype>(length - 1, s.answer.size() - s.answerPos);
        std::vector<std::uint8_t> report(static_cast<size_t>(length), 0);
        std::memcpy(report.data() + 1, s.answer.constData() + s.answerPos, static_cast<size_t>(chunk));
        s.answerPos += chunk;
        s.reportReady = false;
        if (s.answerPos >= s.answer.size()) s.answer.clear();
        const size_t copied = std::min(capacity, report.size());
        std::memcpy(data, report.data(), copied);
        ++s.stats.reportsRead;
        if (s.unplugAfterFirst) {
            s.unplugAfterFirst = false;
            s.unplug();
        }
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
    const bool known = std::any_of(listed.begin(), listed.end(), [&](const HidDeviceInfo& i) { return i.path == path; });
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
