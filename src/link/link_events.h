#pragma once
// What the transports tell the window's logic. A transport never touches the window:
// it reports activity (the TX and RX lamps), the port search, and a failed or lost
// link here, and the window's logic decides what the user sees. The command line
// implements it too (it shows nothing).
#include <QString>

namespace rovozo {

class LinkEvents {
public:
    // The words for a USB device that is not there or stopped answering: the window
    // shows them, the command line ends its run with them.
    static inline const QString UsbCableText =
        QStringLiteral("Device not detected...Please check USB cable & connector.");

    enum class Lamp { Transmit, Receive };

    virtual ~LinkEvents() = default;

    // A lamp goes on or off. `repaintNow`: the link holds the thread until the exchange
    // ends (USB), so the lamp must be repainted at once to be seen at all.
    virtual void lamp(Lamp which, bool on, bool repaintNow) = 0;

    // Serial: the search for the instrument over ports and rates begins, and ends.
    virtual void searchStarted() = 0;
    virtual void searchEnded() = 0;
    // Serial: the search found the instrument; the link settings name its port and rate,
    // `device` is the device that port stands for.
    virtual void portFound(const QString& device) = 0;
    // Serial: an exchange ended without an answer (time-out, port failure, an overlong
    // answer) outside a port search. The port stays as it was.
    virtual void serialFailed() = 0;

    // USB: an exchange begins on an open device.
    virtual void usbConnected() = 0;
    // USB: a read brought no report and the device has been closed; `timedOut` when it
    // waited in vain, else the read failed.
    virtual void usbDisconnected(bool timedOut) = 0;
    // USB: an exchange failed (the device did not open, a report could not be written
    // or read, the answer did not fit); the device has been closed.
    virtual void usbLost() = 0;
};

}  // namespace rovozo
