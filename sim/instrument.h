#pragma once
// The virtual instrument's protocol engine: it keeps the instrument's settings and
// answers command frames as the instrument does. Transport-free: the pty server and
// the in-process HID device feed it bytes and send back what it returns.
#include <QByteArray>

namespace rovozo::sim {

class Instrument {
public:
    Instrument();
    // One command text (without STX/ETX); returns the answer frame, STX..ETX
    // included, or an empty array when the instrument gives no answer.
    QByteArray answer(const QByteArray& commandText);
};

}  // namespace rovozo::sim
