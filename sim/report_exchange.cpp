#include "sim/report_exchange.h"

#include <algorithm>

namespace rovozo::sim {

ReportExchange::Output ReportExchange::output(const std::uint8_t* data, size_t n) {
    if (!framer_.collecting() && n > 0 && data[0] == 0x04) {
        if (!answer_.isEmpty() && answerPos_ < answer_.size()) reportReady_ = true;
        return Output::NextRequest;
    }
    for (size_t i = 0; i < n; ++i) {
        const char b = static_cast<char>(data[i]);
        if (b == kStx) {
            answer_.clear();  // a new command abandons the answer not yet fetched
            reportReady_ = false;
        }
        if (framer_.push(b)) {
            const Reply r = instrument_.reply(framer_.command());
            answer_ = r.bytes;
            answerPos_ = 0;
            reportReady_ = !answer_.isEmpty();
            lateMs_ = r.lateMs;
            unplugAfterFirst_ = r.unplug;
            firstSent_ = false;
            return Output::Command;  // bytes behind the ETX are leftovers of earlier reports
        }
    }
    return Output::Data;
}

QByteArray ReportExchange::takeReport() {
    QByteArray report(std::max(dataBytes_, 0), '\0');
    const qsizetype chunk = std::min<qsizetype>(report.size(), answer_.size() - answerPos_);
    if (chunk > 0) std::copy_n(answer_.constData() + answerPos_, chunk, report.data());
    answerPos_ += std::max<qsizetype>(chunk, 0);
    reportReady_ = false;
    firstSent_ = true;
    if (answerPos_ >= answer_.size()) answer_.clear();
    return report;
}

bool ReportExchange::takeUnplugDue() {
    if (!unplugAfterFirst_ || !firstSent_) return false;
    unplugAfterFirst_ = false;
    return true;
}

void ReportExchange::reset() {
    framer_.reset();
    answer_.clear();
    answerPos_ = 0;
    reportReady_ = false;
    lateMs_ = 0;
    unplugAfterFirst_ = false;
}

}  // namespace rovozo::sim
