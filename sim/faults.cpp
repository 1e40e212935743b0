#include "sim/faults.h"

#include <algorithm>
#include <array>

namespace rovozo::sim {

namespace {
struct Named {
    Fault fault;
    const char* name;
};
constexpr std::array<Named, 8> kNames{{{Fault::NoAnswer, "noanswer"},
                                       {Fault::Enq, "enq"},
                                       {Fault::GarbageBeforeStx, "garbage"},
                                       {Fault::DropBytes, "drop"},
                                       {Fault::Late, "late"},
                                       {Fault::Overlong, "overlong"},
                                       {Fault::Unplug, "unplug"},
                                       {Fault::Twice, "twice"}}};
}  // namespace

std::optional<Fault> parseFault(const QString& name) {
    const QString wanted = name.trimmed().toLower();
    for (const auto& n : kNames)
        if (wanted == QLatin1String(n.name)) return n.fault;
    return std::nullopt;
}

QString faultName(Fault fault) {
    for (const auto& n : kNames)
        if (n.fault == fault) return QString::fromLatin1(n.name);
    return {};
}

void Faults::inject(Fault kind, int count) {
    if (count <= 0) return;
    if (!queue_.empty() && queue_.back().first == kind)
        queue_.back().second += count;
    else
        queue_.emplace_back(kind, count);
}

std::optional<Fault> Faults::take() {
    if (queue_.empty()) return std::nullopt;
    const Fault f = queue_.front().first;
    if (--queue_.front().second == 0) queue_.pop_front();
    return f;
}

int Faults::pending() const {
    int n = 0;
    for (const auto& e : queue_) n += e.second;
    return n;
}

QByteArray withGarbage(const QByteArray& frame) { return kGarbage + frame; }

QByteArray withDroppedBytes(const QByteArray& frame) {
    if (frame.size() < 3) return QByteArray();
    // Keep STX and ETX so that the receiver sees a complete but short frame.
    const qsizetype inner = frame.size() - 2;
    const qsizetype drop = std::max<qsizetype>(1, std::min<qsizetype>(8, inner / 2));
    const qsizetype at = 1 + (inner - drop) / 2;
    QByteArray out = frame;
    out.remove(at, drop);
    return out;
}

QByteArray overlong(const QByteArray& frame, int length) {
    if (frame.size() >= length || frame.isEmpty()) return frame;
    QByteArray out = frame.left(frame.size() - 1);
    out.append(QByteArray(length - frame.size(), '#'));
    out.append(frame.back());
    return out;
}

}  // namespace rovozo::sim
