#include "instrument.h"

namespace rovozo::sim {

Instrument::Instrument() = default;

QByteArray Instrument::answer(const QByteArray&) { return QByteArray("\x02\x06\x03", 3); }

}  // namespace rovozo::sim
