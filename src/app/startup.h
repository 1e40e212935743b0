#pragma once
// Start-up, link and unlink, exit, the USB-lost reaction and the clock button.
//
// The INI file "rovozo.ini" in the program folder keeps the link settings in six
// one-key sections, and a seventh, "ComDevice", naming the device the serial port
// stood for when the instrument last answered there (so that the port keeps its
// device when adapters are plugged in another order).
//
// A file that cannot be read as INI text, or holds none of the six settings, is
// treated like a missing file: the instrument is searched for again and a good file
// replaces it once it is found; the rejected file is kept beside it as
// "rovozo.ini.bad". A readable file with values that cannot be used (ComPort not
// "0".."4", ProductId not a 16-bit number, Tabs not 1 or 2, a serial BaudRate not
// one of the four rates, or any of these missing) opens the window with a sound
// value for each: ComPort from its leading digit when that is 0..4, else serial
// port 1 when the file names a baud rate and USB when it does not; BaudRate 9600;
// Tabs from the model; ProductId any of the four (the link tries each). The next
// successful link writes the values in use for those keys.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

#include "platform/services.h"

namespace rovozo {

class Clock;
class CommandChannel;
class Dialogs;
class LabelTables;
class LinkWindow;
class SerialLink;
class Terminator;
class UsbLink;
struct ChannelState;
struct LinkSettings;
struct MainForm;

class Startup {
public:
    Startup(MainForm& form, ChannelState& ch, LinkSettings& link, CommandChannel& channel, SerialLink& serial,
            UsbLink& usb, LinkWindow& linkWindow, LabelTables& labels, Dialogs& dialogs, Terminator& terminator,
            Clock& clock);
    // Runs once when the window is created. Returns false when start-up ended the
    // program (terminator->endProgram(1) has been called); the window must not open.
    bool Form_Load();
    void cmdBttn_Click(int index);  // 0 link/unlink, 1 exit
    // Closes the USB device, then shows the window unlinked with the USB message.
    void usbLost();
    // Panel 2 for the serial port the settings name (see LinkWindow::showPort).
    void showPort();
    // Asks whether to save a serial link as the default, then ends the program. A
    // run that ends by itself passes the answer instead of asking.
    void Form_QueryUnload(std::optional<MsgResult> saveAsDefault = std::nullopt);
    void cmdClock_Click();

    // Tabs for a model identifier (blanks trimmed); nothing for an unknown model.
    static std::optional<int> tabsForModel(const QString& modelId);
    // The leading number of a text ("-8189", " 2x" -> 2), as INI values have always
    // been read; nothing when the text does not start with a number.
    static std::optional<long long> leadingNumber(const QString& text);
    // The clock command for a local date and time: "SCKyy-MM-dd HH:mm:ss".
    static QString clockCommand(const QDateTime& now);

    bool linked() const;

private:
    // INI keys whose value could not be used at start-up.
    struct Repairs {
        bool productId = false, tabs = false, comPort = false, baudRate = false;
        bool any() const { return productId || tabs || comPort || baudRate; }
    };
    struct IniValues {
        QString caption, modelId, tabs, comPort, baudRate, comDevice;
        std::int16_t productId = 0;
        int tabCount = 0;
        Repairs repairs;
    };
    bool firstStart();
    bool writeIni();
    std::optional<IniValues> readIni() const;
    void applySettings(const IniValues& v);
    void endWith(const QString& text);
    void link();
    bool linkSerial();
    bool linkUsb();
    void showLinked();
    void repairIni();
    void unlink();
    void exitProgram();
    void showSerialLink();

    MainForm& form_;
    ChannelState& ch_;
    LinkSettings& link_;
    CommandChannel& channel_;
    SerialLink& serial_;
    UsbLink& usb_;
    LinkWindow& linkWindow_;
    LabelTables& labels_;
    Dialogs& dialogs_;
    Terminator& terminator_;
    Clock& clock_;
    Repairs repairs_;            // keys the next successful link writes
    bool iniHasDevice_ = false;  // the file names the serial port's device
    bool onSavedPort_ = true;    // ComPort and BaudRate are still the file's
};

}  // namespace rovozo
