#pragma once
// The serial transport on the Mcom port (AppContext::svc.serial): open, one command
// exchange, frame assembly from received bytes, the answer timer and the port search.
//
// Guarantees:
//  - Frames are assembled by protocol/frame_assembler, restarting at every STX.
//    Nothing is ever stored beyond RxBuf. A frame that reaches 601 bytes without its
//    ETX is discarded (RxOverflow set, bytes dropped until the next STX); during an
//    exchange this ends the exchange at once as failed (ComTimeout).
//  - Bytes outside a frame (before an STX, or after an ETX) are dropped; RxBuf keeps
//    the last complete frame.
//  - The answer timer measures silence: it restarts whenever bytes arrive, so a long
//    answer at a slow rate is not cut off while it is still coming in.
//  - A port error during an exchange (also one first heard while the command is
//    being written) ends it as a time-out does. A port error while
//    no exchange runs is reported by the next exchange, which cannot write, in the
//    same way (message, unlinked window) instead of failing silently for ever.
#include <QString>

#include <array>
#include <map>

#include "protocol/frame_assembler.h"

namespace rovozo {

class AppContext;

class SerialLink {
public:
    explicit SerialLink(AppContext& ctx);
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // (Re)opens the port named by ComPort at BaudRate (8N1). Any failure sets
    // ComTimeout, silently.
    void com_open();
    // One exchange, then any queued command. Returns when it has ended.
    void trans_rs2(const QString& cmd);
    // Receive handler (the port's readyRead): assembles and routes frames.
    void Mcom_OnComm();
    // The answer timer expired.
    void tmrCom_Timer();
    // Searches ports 1..4 at 9600, 4800, 2400, 1200 baud for the instrument. The
    // probes use their own port, rate and time-out (SearchWait): the link settings
    // change only when the instrument answers, and then ComPort, BaudRate, ComDevice
    // and ComWait (for the rate found) name it and panel 2 shows it. When nothing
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
    // Panel 2 of the status bar: "COM" ComPort ":" BaudRate, with ComPort's device
    // as the panel's tooltip.
    void showPort();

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
    void endFailed();
    void portError();
    void showUnlinked();
    void restartAnswerTimer();

    AppContext& ctx_;
    protocol::FrameAssembler assembler_;  // into ctx.ch.RxBuf, restarting at every STX
    int exchangeBytes_ = 0;   // frame bytes stored during the current exchange
    bool portLost_ = false;   // the port failed while idle; not yet reported
    QString openDevice_;      // what the last successful open opened
};

}  // namespace rovozo
