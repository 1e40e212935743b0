#pragma once
// The instrument's side of the USB report protocol, free of any transport: output
// reports carry a command frame cut into pieces, or ask for the next input report
// (first data byte 0x04); the answer leaves in input reports of a fixed number of
// data bytes, the first one at once, each further one when asked for. The in-process
// HID device and the /dev/uhid device both run their exchanges through it.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "sim/command_framer.h"
#include "sim/instrument.h"

namespace rovozo::sim {

class ReportExchange {
public:
    ReportExchange(Instrument& instrument, int dataBytes) : instrument_(instrument), dataBytes_(dataBytes) {}

    enum class Output { Data, Command, NextRequest };
    // One output report's data bytes (the report id already removed). A completed
    // command is answered at once; its text is then in lastCommand().
    Output output(const std::uint8_t* data, size_t n);

    // An input report waits to be fetched.
    bool ready() const { return reportReady_; }
    // The next input report's data bytes, zero-padded to the report size; only when ready().
    QByteArray takeReport();

    // Timing faults of the answer now being delivered, left to the transport to play.
    int lateMs() const { return lateMs_; }
    void setLateMs(int ms) { lateMs_ = ms; }
    // The answer's first report has gone out and the device is to vanish now (asks once).
    bool takeUnplugDue();

    const QByteArray& lastCommand() const { return framer_.command(); }
    // The device went away: a command half received and an answer not yet fetched are lost.
    void reset();

private:
    Instrument& instrument_;
    int dataBytes_;
    CommandFramer framer_;
    QByteArray answer_;
    qsizetype answerPos_ = 0;
    bool reportReady_ = false;
    int lateMs_ = 0;
    bool unplugAfterFirst_ = false;
    bool firstSent_ = false;
};

}  // namespace rovozo::sim
