#include "app/link_window.h"

#include "form/main_form.h"
#include "link/link_state.h"
#include "platform/services.h"

namespace rovozo {

LinkWindow::LinkWindow(MainForm& form, const LinkSettings& link, Dialogs* dialogs, Beeper* beeper)
    : form_(form), link_(link), dialogs_(dialogs), beeper_(beeper) {}

void LinkWindow::lamp(Lamp which, bool on, bool repaintNow) {
    const bool transmit = which == Lamp::Transmit;
    rovozo::Lamp& led = form_.Txled[transmit ? 0 : 1];
    led.setFillColor(!on ? colors::White : transmit ? colors::Red : colors::Green);
    if (repaintNow) led.refresh();
}

void LinkWindow::searchStarted() { form_.StatusBar1.setPanel(1, QStringLiteral("Please wait for com port")); }

void LinkWindow::searchEnded() { form_.StatusBar1.setPanel(1, QString()); }

void LinkWindow::portFound(const QString& device) { showPort(device); }

void LinkWindow::showPort(const QString& device) {
    StatusBar& bar = form_.StatusBar1;
    bar.setPanel(2, QStringLiteral("COM") + link_.ComPort + QChar(':') + link_.BaudRate);
    bar.setPanelToolTip(2,
                        device.isEmpty() ? QStringLiteral("No serial device for port %1").arg(link_.ComPort) : device);
}

void LinkWindow::setPanelsEnabled(bool enabled) {
    MainForm& f = form_;
    f.SSTab1.setEnabled(enabled);
    f.cmdClock.setEnabled(enabled);
    f.picMscope.setEnabled(enabled);
    f.panDlog.setEnabled(enabled);
    f.panScon.setEnabled(enabled);
}

void LinkWindow::serialFailed() {
    MainForm& f = form_;
    if (dialogs_)
        dialogs_->message(QStringLiteral("Device Unavailable or Communication Error"),
                          QStringLiteral("Communication Error"), MsgIcon::Critical, MsgButtons::Ok);
    f.cmdBttn[0].setBackColor(colors::ButtonFace);
    setPanelsEnabled(false);
    f.cmdStart.setCaption(QStringLiteral("Start"));
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.tmrInt.setEnabled(false);
    f.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
    f.Txled[0].setFillColor(colors::White);
    f.Txled[1].setFillColor(colors::White);
}

void LinkWindow::usbConnected() { form_.StatusBar1.setPanel(3, QStringLiteral("Connected")); }

void LinkWindow::usbDisconnected(bool timedOut) {
    form_.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
    if (timedOut && beeper_) beeper_->beep();
}

void LinkWindow::usbLost() {
    MainForm& f = form_;
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
    if (dialogs_)
        dialogs_->message(UsbCableText, QStringLiteral("Connection Error"), MsgIcon::Critical, MsgButtons::Ok);
    f.cmdStart.setCaption(QStringLiteral("Start"));
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.tmrInt.setEnabled(false);
    f.cmdBttn[0].setBackColor(colors::ButtonFace);
    for (rovozo::Lamp& led : f.Txled) {
        led.setFillColor(colors::White);
        led.refresh();
    }
}

}  // namespace rovozo
