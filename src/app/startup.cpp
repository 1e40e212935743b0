#include "app/startup.h"

#include "form/main_form.h"
#include "link/link_state.h"
#include "platform/services.h"

#include <QDateTime>
#include <QFile>

#include "app/link_window.h"
#include "link/command_channel.h"
#include "link/port_map.h"
#include "protocol/answer_fields.h"
#include "link/ini.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "replies/label_tables.h"

namespace rovozo {

namespace {

const QString IniName = QStringLiteral("rovozo.ini");
const QString NotFoundTitle = QStringLiteral("Device Not Found");
const QString CommCableText = QStringLiteral("Device not detected...Please check Communication cable & connector.");

struct IniKey {
    const char* name;  // section and key carry the same name
};
constexpr IniKey Caption{"Caption"}, SystemId{"System ID"}, ProductIdKey{"ProductId"}, TabsKey{"Tabs"},
    ComPortKey{"ComPort"}, BaudRateKey{"BaudRate"}, ComDeviceKey{"ComDevice"};
constexpr IniKey SixKeys[] = {Caption, SystemId, ProductIdKey, TabsKey, ComPortKey, BaudRateKey};

QString get(const IniKey& k, const QString& file) {
    const QString n = QString::fromLatin1(k.name);
    return ini::GetIni(n, n, file);
}

bool put(const IniKey& k, const QString& value, const QString& file) {
    const QString n = QString::fromLatin1(k.name);
    return ini::PutIni(n, n, value, file);
}

bool has(const IniKey& k, const QString& file) {
    const QString n = QString::fromLatin1(k.name);
    return ini::HasIni(n, n, file);
}

// Moves a rejected INI file to "<path>.bad" (replacing an older one), so that the new
// file starts afresh instead of inheriting the damage, and nothing the user wrote is lost.
void setAside(const QString& iniPath) {
    const QString kept = iniPath + QStringLiteral(".bad");
    QFile::remove(kept);
    QFile::rename(iniPath, kept);
}

bool isBaudRate(const QString& baudRate) {
    return baudRate == QLatin1String("1200") || baudRate == QLatin1String("2400") ||
           baudRate == QLatin1String("4800") || baudRate == QLatin1String("9600");
}

bool isSerial(const QString& comPort) { return comPort != QLatin1String("0"); }

constexpr const auto& ProductIds = UsbLink::ProductIds;

}  // namespace

Startup::Startup(MainForm& form, ChannelState& ch, LinkSettings& link, CommandChannel& channel, SerialLink& serial,
                 UsbLink& usb, LinkWindow& linkWindow, LabelTables& labels, Dialogs& dialogs, Terminator& terminator,
                 Clock& clock)
    : form_(form),
      ch_(ch),
      link_(link),
      channel_(channel),
      serial_(serial),
      usb_(usb),
      linkWindow_(linkWindow),
      labels_(labels),
      dialogs_(dialogs),
      terminator_(terminator),
      clock_(clock) {
    form_.cmdBttn[0].onClick = [this] { cmdBttn_Click(0); };
    form_.cmdBttn[1].onClick = [this] { cmdBttn_Click(1); };
    form_.cmdClock.onClick = [this] { cmdClock_Click(); };
}

std::optional<int> Startup::tabsForModel(const QString& modelId) { return protocol::tabsForModel(modelId); }

std::optional<long long> Startup::leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QChar(' ') || text[i] == QChar('\t'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QChar('-') || text[i] == QChar('+'))) negative = text[i++] == QChar('-');
    long long value = 0;
    int digits = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80) {
        if (digits < 18) value = value * 10 + (text[i].unicode() - '0');
        ++digits;
        ++i;
    }
    if (digits == 0) return std::nullopt;
    if (digits >= 18)
        value = negative ? -999999999999999999LL : 999999999999999999LL;
    else if (negative)
        value = -value;
    return value;
}

QString Startup::clockCommand(const QDateTime& now) {
    return QStringLiteral("SCK") + now.toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
}

bool Startup::linked() const { return form_.cmdBttn[0].backColor() == colors::LightGreen; }

bool Startup::Form_Load() {
    LinkSettings& link = link_;
    link.IniPath = link.ProgramFolder + QChar('/') + IniName;

    std::optional<IniValues> values;
    const bool iniFound = ini::FileExist(link.IniPath);
    if (iniFound) values = readIni();
    if (!values) {
        if (!firstStart()) return false;
        if (iniFound) setAside(link.IniPath);
        if (writeIni()) values = readIni();
        if (!values) {
            // The folder refuses the file: run with what was found, and say so.
            dialogs_.message(QStringLiteral("The settings could not be saved in %1.").arg(link.IniPath),
                             QStringLiteral("Settings Not Saved"), MsgIcon::Exclamation, MsgButtons::Ok);
            IniValues v;
            v.caption = form_.frmMain.caption();
            v.modelId = link.ModelId;
            v.productId = link.ProductId;
            v.tabs = link.Tabs;
            v.tabCount = static_cast<int>(leadingNumber(link.Tabs).value_or(1));
            v.comPort = link.ComPort;
            v.baudRate = link.BaudRate;
            values = v;
        }
    }
    applySettings(*values);

    MainForm& f = form_;
    if (values->tabCount != 2) f.cmdClock.setVisible(false);
    if (isSerial(link.ComPort))
        showSerialLink();
    else
        f.StatusBar1.setPanel(2, QStringLiteral("USB(HID)"));

    f.posT.setCaption(QStringLiteral("~T"));
    f.posDV[0].setCaption(QStringLiteral("CHA"));
    f.posDV[1].setCaption(QStringLiteral("CHB"));

    ch_.RxUpdate = true;
    usb_.CloseHid();  // the identification's handle; the next link opens afresh
    ch_.RxCnt = 0;
    labels_.initList();
    f.SSTab1.setTab(0);
    ch_.RxUpdate = false;

    // The window opens unlinked.
    f.cmdBttn[0].setBackColor(colors::ButtonFace);
    f.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
    return true;
}

bool Startup::firstStart() {
    LinkSettings& link = link_;
    bool onUsb = false;
    for (std::uint16_t pid : ProductIds) {
        link.ProductId = static_cast<std::int16_t>(pid);
        usb_.CloseHid();
        if (usb_.OpenHid()) {
            link.ComPort = QStringLiteral("0");
            link.BaudRate.clear();
            onUsb = true;
            break;
        }
    }
    if (!onUsb) {
        link.ComPort = QStringLiteral("1");
        if (!serial_.findCom()) {
            endWith(CommCableText);
            return false;
        }
    }

    const Outcome identified = channel_.sendCmd(QStringLiteral("SID??;SIM??"));
    if (onUsb && failed(identified)) {
        endWith(LinkWindow::UsbCableText);
        return false;
    }
    const std::optional<int> tabs = tabsForModel(link.ModelId);
    if (!tabs) {
        endWith(CommCableText);
        return false;
    }
    link.Tabs = QString::number(*tabs);
    return true;
}

bool Startup::writeIni() {
    const LinkSettings& link = link_;
    const QString& file = link.IniPath;
    const bool six = put(Caption, form_.frmMain.caption(), file) && put(SystemId, link.ModelId, file) &&
                     put(ProductIdKey, QString::number(link.ProductId), file) && put(TabsKey, link.Tabs, file) &&
                     put(ComPortKey, link.ComPort, file) && put(BaudRateKey, link.BaudRate, file);
    return six && (link.ComDevice.isEmpty() || put(ComDeviceKey, link.ComDevice, file));
}

std::optional<Startup::IniValues> Startup::readIni() const {
    const QString& file = link_.IniPath;
    if (!ini::IniReadable(file)) return std::nullopt;
    bool ours = false;
    for (const IniKey& k : SixKeys) ours = ours || has(k, file);
    if (!ours) return std::nullopt;  // nothing of the settings in it

    IniValues v;
    Repairs& r = v.repairs;
    v.caption = get(Caption, file);
    v.modelId = get(SystemId, file);

    const std::optional<long long> pid = leadingNumber(get(ProductIdKey, file));
    r.productId = !pid || *pid < INT16_MIN || *pid > INT16_MAX;
    v.productId = r.productId ? static_cast<std::int16_t>(ProductIds[0]) : static_cast<std::int16_t>(*pid);

    v.tabs = get(TabsKey, file);
    const std::optional<long long> tabs = leadingNumber(v.tabs);
    r.tabs = !tabs || (*tabs != 1 && *tabs != 2);
    v.tabCount = r.tabs ? tabsForModel(v.modelId).value_or(2) : static_cast<int>(*tabs);
    if (r.tabs) v.tabs = QString::number(v.tabCount);

    v.baudRate = get(BaudRateKey, file);
    v.comPort = get(ComPortKey, file);
    r.comPort = v.comPort != QLatin1String("0") && !PortMap::portNumber(v.comPort);
    if (r.comPort) {
        // "01" or " 2" still say which port; anything else says at least, through the
        // baud rate a serial link always has, which kind of link it was.
        const std::optional<long long> n = leadingNumber(v.comPort);
        v.comPort = n && *n >= 0 && *n <= PortMap::Ports ? QString::number(*n)
                    : isBaudRate(v.baudRate.trimmed())   ? QStringLiteral("1")
                                                         : QStringLiteral("0");
    }
    r.baudRate = isSerial(v.comPort) && !isBaudRate(v.baudRate);
    if (r.baudRate) v.baudRate = isBaudRate(v.baudRate.trimmed()) ? v.baudRate.trimmed() : QStringLiteral("9600");
    v.comDevice = get(ComDeviceKey, file);
    return v;
}

void Startup::applySettings(const IniValues& v) {
    LinkSettings& link = link_;
    form_.frmMain.setCaption(v.caption);
    link.ProductId = v.productId;
    link.ModelId = v.modelId;
    form_.SSTab1.setTabs(v.tabCount);
    link.Tabs = v.tabs;
    link.ComPort = v.comPort;
    link.BaudRate = v.baudRate;
    link.ComDevice = v.comDevice;
    repairs_ = v.repairs;
    iniHasDevice_ = !v.comDevice.isEmpty();
    onSavedPort_ = true;
}

void Startup::endWith(const QString& text) {
    dialogs_.message(text, NotFoundTitle, MsgIcon::Critical, MsgButtons::Ok);
    usb_.CloseHid();
    terminator_.endProgram(1);
}

void Startup::showPort() { linkWindow_.showPort(serial_.deviceFor(link_.ComPort)); }

void Startup::showSerialLink() {
    showPort();
    link_.ComWait = SerialLink::comWaitFor(link_.BaudRate);
}

void Startup::cmdBttn_Click(int index) {
    if (index == 1) {
        exitProgram();
        return;
    }
    if (index != 0) return;
    if (linked())
        unlink();
    else
        link();
}

void Startup::link() {
    const bool ok = isSerial(link_.ComPort) ? linkSerial() : linkUsb();
    if (!ok) return;
    repairIni();
    showLinked();
    MainForm& f = form_;
    if (f.SSTab1.tab() == 1) {
        // The "dfn" answer shows the logging button as "Start" whatever the instrument
        // does; an instrument still logging from before the link would then go unpolled
        // (no status, no logged readings) and the next click would stop it. The status
        // sets the button right.
        if (!failed(channel_.sendCmd(QStringLiteral("STS??"))))
            channel_.sendCmd(QStringLiteral("DPS??"));  // one failure, one message
    }
}

bool Startup::linkSerial() {
    serial_.com_open();
    bool answered = !failed(channel_.sendCmd(QStringLiteral("DFN??")));
    bool searched = false;
    while (!answered) {
        const MsgResult answer =
            dialogs_.message(QStringLiteral("Please check the communication cable & connector.\n"
                                            "Re-search the ComPort and BaudRate with automatic?."),
                             QStringLiteral("Communication Error"), MsgIcon::Critical, MsgButtons::YesNo);
        if (answer != MsgResult::Yes) return false;
        // A failed search keeps the settings: ask again.
        if (serial_.findCom()) {
            answered = true;
            searched = true;
            onSavedPort_ = false;
        }
    }
    if (searched) showSerialLink();
    // The device that answered stays with its port.
    const QString device = serial_.openDevice();
    if (!device.isEmpty()) link_.ComDevice = device;
    return true;
}

bool Startup::linkUsb() {
    LinkSettings& link = link_;
    usb_.CloseHid();
    if (repairs_.productId) {
        // The file did not say which product: the first of the family that opens.
        for (std::uint16_t pid : ProductIds) {
            link.ProductId = static_cast<std::int16_t>(pid);
            if (usb_.OpenHid()) break;
        }
    }
    return !failed(channel_.sendCmd(QStringLiteral("DFN??")));
}

void Startup::showLinked() {
    MainForm& f = form_;
    f.cmdBttn[0].setBackColor(colors::LightGreen);
    linkWindow_.setPanelsEnabled(true);
    f.StatusBar1.setPanel(3, QStringLiteral("Connected"));
}

void Startup::repairIni() {
    const LinkSettings& link = link_;
    const QString& file = link.IniPath;
    if (file.isEmpty() || !ini::FileExist(file)) return;
    const bool serial = isSerial(link.ComPort);
    bool ok = true;
    if (repairs_.any()) {
        if (repairs_.productId && !serial) ok = put(ProductIdKey, QString::number(link.ProductId), file) && ok;
        if (repairs_.tabs) ok = put(TabsKey, link.Tabs, file) && ok;
        if (repairs_.comPort || repairs_.baudRate || (serial && !onSavedPort_)) {
            ok = put(ComPortKey, link.ComPort, file) && ok;
            ok = put(BaudRateKey, link.BaudRate, file) && ok;
        }
        if (serial && !link.ComDevice.isEmpty()) ok = put(ComDeviceKey, link.ComDevice, file) && ok;
        if (ok) {
            // What the file says now is what the window runs with.
            repairs_ = {};
            onSavedPort_ = true;
            iniHasDevice_ = iniHasDevice_ || (serial && !link.ComDevice.isEmpty());
        }
    } else if (serial && onSavedPort_ && !iniHasDevice_ && !link.ComDevice.isEmpty()) {
        // The saved port, linked for the first time with its device known: keep the
        // device with it, as a first start would have.
        iniHasDevice_ = put(ComDeviceKey, link.ComDevice, file);
    }
}

void Startup::unlink() {
    MainForm& f = form_;
    f.cmdBttn[0].setBackColor(colors::ButtonFace);
    linkWindow_.setPanelsEnabled(false);
    f.cmdStart.setCaption(QStringLiteral("Start"));
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.tmrInt.setEnabled(false);
    if (isSerial(link_.ComPort)) {
        channel_.transKcmd(QStringLiteral("GTL"));
    } else {
        channel_.sendCmd(QStringLiteral("GTL"));
        usb_.CloseHid();
    }
    f.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
}

void Startup::exitProgram() {
    if (ch_.UsbOpen) {
        channel_.sendCmd(QStringLiteral("GTL"));
        usb_.CloseHid();
    }
    Form_QueryUnload();
}

void Startup::Form_QueryUnload(std::optional<MsgResult> saveAsDefault) {
    const LinkSettings& link = link_;
    if (leadingNumber(link.ComPort).value_or(0) != 0) {
        const MsgResult answer = saveAsDefault
                                     ? *saveAsDefault
                                     : dialogs_.message(QStringLiteral("     Save as Default ?"),
                                                        QStringLiteral("Exit"), MsgIcon::None, MsgButtons::YesNo);
        if (answer == MsgResult::Yes) {
            const bool saved = put(ComPortKey, link.ComPort, link.IniPath) &&
                               put(BaudRateKey, link.BaudRate, link.IniPath) &&
                               put(ComDeviceKey, link.ComDevice, link.IniPath);
            if (!saved)
                dialogs_.message(QStringLiteral("The settings could not be saved in %1.").arg(link.IniPath),
                                 QStringLiteral("Settings Not Saved"), MsgIcon::Exclamation, MsgButtons::Ok);
        }
    }
    terminator_.endProgram(0);
}

void Startup::usbLost() {
    usb_.CloseHid();
    linkWindow_.usbLost();
}

void Startup::cmdClock_Click() { channel_.transKcmd(clockCommand(clock_.now())); }

}  // namespace rovozo
