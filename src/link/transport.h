#pragma once
// One command exchange with the instrument, and how it ended. Both links (serial and
// USB HID) implement Transport; the command channel picks one by ComPort.
#include <QString>

namespace rovozo {

// How an exchange ended. An answer frame has been routed (FrameRouter::procRxd)
// before the exchange returns; the flags of ChannelState (AckRcv, EnqRcv, ComTimeout,
// UsbOpen) are set as they always were, for the logic that reads them.
enum class Outcome {
    Answered,  // a data frame came and was routed
    Accepted,  // the instrument answered 0x06: done
    Refused,   // the instrument answered 0x05: not accepted, nothing applied
    TimedOut,  // no whole answer came in time (an answer too long to hold counts so too);
               // the link itself may still be there
    LinkLost,  // the link is not there: the port or device is not open, failed or went away
    Queued,    // transKcmd only: parked until the running serial exchange ends
};

// The exchange brought no answer at all.
inline bool failed(Outcome o) { return o == Outcome::TimedOut || o == Outcome::LinkLost; }

class Transport {
public:
    virtual ~Transport() = default;
    // Sends `cmd` framed (STX cmd ETX) and waits for its answer. Returns when the
    // exchange has ended; never throws on anything the instrument sends.
    virtual Outcome exchange(const QString& cmd) = 0;
};

}  // namespace rovozo
