#pragma once
// The window's side of the link: what the user sees of the transports' events (the
// TX and RX lamps, the port search in panel 1, the port in panel 2, a failed serial
// exchange, a lost USB device), and the linked and unlinked window.
#include <QString>

#include "link/link_events.h"

namespace rovozo {

class Beeper;
class Dialogs;
struct LinkSettings;
struct MainForm;

class LinkWindow : public LinkEvents {
public:
    // `dialogs` and `beeper` may be null.
    LinkWindow(MainForm& form, const LinkSettings& link, Dialogs* dialogs, Beeper* beeper);

    void lamp(Lamp which, bool on, bool repaintNow) override;
    void searchStarted() override;
    void searchEnded() override;
    void portFound(const QString& device) override;
    // "Device Unavailable or Communication Error", then the unlinked window.
    void serialFailed() override;
    void usbConnected() override;
    void usbDisconnected(bool timedOut) override;
    // The USB message, then the unlinked window.
    void usbLost() override;

    // Panel 2 of the status bar: "COM" ComPort ":" BaudRate, with the port's device
    // (empty: none) as the panel's tooltip.
    void showPort(const QString& device);
    // The tabs, the clock button and the scope, meter and logger panels.
    void setPanelsEnabled(bool enabled);

private:
    MainForm& form_;
    const LinkSettings& link_;
    Dialogs* dialogs_;
    Beeper* beeper_;
};

}  // namespace rovozo
