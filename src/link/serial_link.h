#pragma once
// The serial transport on the Mcom port: open, one command exchange, frame assembly
// from received bytes, the answer timer (tmrCom) and the port search. What the user
// should see of it (lamps, the search, a failed exchange) goes to LinkEvents.
//
// Guarantees:
//  - Frames are assembled by protocol/frame_assembler, restarting at every STX.
//    Nothing is ever stored beyond RxBuf. A frame that reaches 601 bytes without its
//    ETX is discarded (RxOverflow set, bytes dropped until the next STX); during an
//    exchange this ends the exchange at once as failed (ComTimeout, TimedOut).
//  - Bytes outside a frame (before an STX, or after an ETX) are dropped; RxBuf keeps
//    the last complete frame.
//  - The answer timer measures silence: it restarts whenever bytes arrive, so a long
//    answer at a slow rate is not cut off while it is still coming in.
//  - A port error during an exchange (also one first heard while the command is
//    being written) ends it as a time-out does (ComTimeout, serialFailed), as
//    LinkLost. A port error while no exchange runs is reported by the next exchange,
//    which cannot write, in the same way instead of failing silently for ever.
#include <QString>

#include <array>
#include <map>

#include "link/transport.h"
#include "protocol/frame_assembler.h"

namespace rovozo {

class EventWait;
class FrameRouter;
class LinkEvents;
class SerialDevices;
class SerialPort;
class Timer;
struct ChannelState;
struct LinkSettings;

class SerialLink : public Transport {
public:
    // `port` may be null (no serial port: every open fails); `devices` may be null (no
    // port has a device of the machine's). `answerTimer` is the answer timer (tmrCom):
    // the link sets its interval and handler and enables it during an exchange.
    SerialLink(ChannelState& ch, LinkSettings& link, SerialPort* port, SerialDevices* devices, EventWait& wait,
               Timer& answerTimer, FrameRouter& router, LinkEvents& events);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // (Re)opens the port named by ComPort at BaudRate (8N1). Any failure sets
    // ComTimeout, silently, and returns false.
    bool com_open();
    // One exchange, then any queued command. Returns when it has ended, with the
    // outcome of the last exchange it made. A failure outside a port search is
    // reported (serialFailed) and leaves a queued command queued.
    Outcome trans_rs2(const QString& cmd);
    Outcome exchange(const QString& cmd) override { return trans_rs2(cmd); }
    // Receive handler (the port's readyRead): assembles and routes frames.
    void Mcom_OnComm();
    // The answer timer expired.
    void tmrCom_Timer();
    // Searches ports 1..4 at 9600, 4800, 2400, 1200 baud for the instrument. The
    // probes use their own port, rate and time-out (SearchWait): the link settings
    // change only when the instrument answers, and then ComPort, BaudRate, ComDevice
    // and ComWait (for the rate found) name it (portFound). When nothing
    // answers they keep their values, ModelId too, ComTimeout is set and no port is
    // left open. Returns whether the instrument was found.
    bool findCom();

    // The device each serial port stands for now (PortMap over the machine's serial
    // devices, the overrides and the remembered ComDevice).
    std::map<int, QString> portDevices() const;
    // The device a ComPort text stands for now; empty when none.
    QString deviceFor(const QString& comPort) const;
    // The device the port was last opened on; empty while it is not open.
    QString openDevice() const;

    // Answer time-out (ms) for a baud rate. Rates outside the table get 3200, the
    // longest one: since the timer restarts with every received byte it bounds only
    // the silence before and within an answer, which suits any rate.
    static int comWaitFor(const QString& baudRate);
    static constexpr int SearchWait = 500;  // ms per probe of the port search
    // The baud rates the search tries on each port, in this order.
    static constexpr std::array<int, 4> SearchRates{9600, 4800, 2400, 1200};

private:
    void openPort(const QString& device, const QString& baudRate);
    void frameComplete();
    void endFailed(Outcome why);
    void portError();
    void restartAnswerTimer();

    ChannelState& ch_;
    LinkSettings& link_;
    SerialPort* port_;
    SerialDevices* devices_;
    EventWait& wait_;
    Timer& timer_;
    FrameRouter& router_;
    LinkEvents& events_;
    Outcome failure_ = Outcome::TimedOut;  // why ComTimeout was last set
    Outcome answer_ = Outcome::Answered;   // what the last complete frame was
    protocol::FrameAssembler assembler_;   // into ch.RxBuf, restarting at every STX
    int exchangeBytes_ = 0;                // frame bytes stored during the current exchange
    bool portLost_ = false;                // the port failed while idle; not yet reported
    QString openDevice_;                   // what the last successful open opened
    int openBaud_ = 0;                     // and at what rate
};

}  // namespace rovozo
