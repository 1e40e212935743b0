#pragma once
// Faults the virtual instrument can play on request, so the program's failure paths
// can be exercised: each injected fault spoils the next answers, one per answer.
#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>
#include <utility>

namespace rovozo::sim {

enum class Fault {
    NoAnswer,          // the command is lost: nothing comes back
    Enq,               // the command is refused: STX 0x05 ETX
    GarbageBeforeStx,  // line noise precedes the answer frame
    DropBytes,         // a run of bytes in the middle of the frame is lost (STX and ETX survive)
    Late,              // the answer comes after a delay
    Overlong,          // the frame grows past 601 bytes before its ETX
    Unplug,            // the device goes away part way through the answer
    Twice,             // the answer frame comes twice, back to back, in one piece
};

// "noanswer", "enq", "garbage", "drop", "late", "overlong", "unplug", "twice" (any case).
std::optional<Fault> parseFault(const QString& name);
QString faultName(Fault fault);

// A queue of pending faults: inject(kind, n) spoils the next n answers with kind,
// after the faults already waiting.
class Faults {
public:
    void inject(Fault kind, int count);
    std::optional<Fault> take();
    void clear() { queue_.clear(); }
    int pending() const;

private:
    std::deque<std::pair<Fault, int>> queue_;
};

// Byte-level spoilers, shared by the transports and Instrument::answer.
inline const QByteArray kGarbage = QByteArray::fromRawData("\x00\xff\x55x\x7f\x06", 6);
QByteArray withGarbage(const QByteArray& frame);
QByteArray withDroppedBytes(const QByteArray& frame);
// Pads the content before the ETX until the frame is `length` bytes long.
QByteArray overlong(const QByteArray& frame, int length);

}  // namespace rovozo::sim
