#include "link/startup.h"

#include <QDateTime>
#include <QFile>

#include "app/app_context.h"
#include "link/command_channel.h"
#include "link/ini.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "replies/label_tables.h"

namespace rovozo {

namespace {

const QString IniName = QStringLiteral("rovozo.ini");
const QString NotFoundTitle = QStringLiteral("Device Not Found");
const QString CommCableText = QStringLiteral("Device not detected...Please check Communication cable & connector.");
const QString UsbCableText = QStringLiteral("Device not detected...Please check USB cable & connector.");

struct IniKey {
    const char* name;  // section and key carry the same name
};
constexpr IniKey Caption{"Caption"}, SystemId{"System ID"}, ProductIdKey{"ProductId"}, TabsKey{"Tabs"},
    ComPortKey{"ComPort"}, BaudRateKey{"BaudRate"};

QString get(const IniKey& k, const QString& file) {
    const QString n = QString::fromLatin1(k.name);
    return ini::GetIni(n, n, file);
}

bool put(const IniKey& k, const QString& value, const QString& file) {
    const QString n = QString::fromLatin1(k.name);
    return ini::PutIni(n, n, value, file);
}

// Moves a rejected INI file to "<path>.bad" (replacing an older one), so that the new
// file starts afresh instead of inheriting the damage, and nothing the user wrote is lost.
void setAside(const QString& iniPath) {
    const QString kept = iniPath + QStringLiteral(".bad");
    QFile::remove(kept);
    QFile::rename(iniPath, kept);
}

bool isSerialPortNumber(const QString& comPort) {
    return comPort.size() == 1 && comPort[0] >= QChar('1') && comPort[0] <= QChar('4');
}

}  // namespace

Startup::Startup(AppContext& ctx) : ctx_(ctx) {
    ctx_.form.cmdBttn[0].onClick = [this] { cmdBttn_Click(0); };
    ctx_.form.cmdBttn[1].onClick = [this] { cmdBttn_Click(1); };
    ctx_.form.cmdClock.onClick = [this] { cmdClock_Click(); };
}

std::optional<int> Startup::tabsForModel(const QString& modelId) {
    const QString m = modelId.trimmed();
    if (m == QLatin1String("R7710")) return 2;
    if (m == QLatin1String("R7610") || m == QLatin1String("R7614") || m == QLatin1String("R7830")) return 1;
    return std::nullopt;
}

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
    if (digits >= 18) value = negative ? -999999999999999999LL : 999999999999999999LL;
    else if (negative) value = -value;
    return value;
}

QString Startup::clockCommand(const QDateTime& now) {
    return QStringLiteral("SCK") + now.toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
}

bool Startup::linked() const { return ctx_.form.cmdBttn[0].backColor() == colors::LightGreen; }

bool Startup::Form_Load() {
    LinkSettings& link = ctx_.link;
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
            ctx_.svc.dialogs->message(
                QStringLiteral("The settings could not be saved in %1.").arg(link.IniPath),
                QStringLiteral("Settings Not Saved"), MsgIcon::Exclamation, MsgButtons::Ok);
            IniValues v;
            v.caption = ctx_.form.frmMain.caption();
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

    MainForm& f = ctx_.form;
    if (values->tabCount != 2) f.cmdClock.setVisible(false);
    if (link.ComPort != QLatin1String("0")) showSerialLink();
    else f.StatusBar1.setPanel(2, QStringLiteral("USB(HID)"));

    f.posT.setCaption(QStringLiteral("~T"));
    f.posDV[0].setCaption(QStringLiteral("CHA"));
    f.posDV[1].setCaption(QStringLiteral("CHB"));

    ctx_.ch.RxUpdate = true;
    ctx_.usb->CloseHid();  // the identification's handle; the next link opens afresh
    ctx_.ch.RxCnt = 0;
    ctx_.labels->initList();
    f.SSTab1.setTab(0);
    ctx_.ch.RxUpdate = false;

    // The window opens unlinked.
    f.cmdBttn[0].setBackColor(colors::ButtonFace);
    f.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
    return true;
}

bool Startup::firstStart() {
    LinkSettings& link = ctx_.link;
    bool onUsb = false;
    for (std::uint16_t pid : ProductIds) {
        link.ProductId = static_cast<std::int16_t>(pid);
        ctx_.usb->CloseHid();
        if (ctx_.usb->OpenHid()) {
            link.ComPort = QStringLiteral("0");
            link.BaudRate.clear();
            onUsb = true;
            break;
        }
    }
    if (!onUsb) {
        link.ComPort = QStringLiteral("1");
        ctx_.serial->findCom();
        if (ctx_.ch.ComTimeout || !link.ModelId.startsWith(QLatin1String("R7"))) {
            endWith(CommCableText);
            return false;
        }
    }

    ctx_.channel->sendCmd(QStringLiteral("SID??;SIM??"));
    if (onUsb && !ctx_.ch.UsbOpen) {
        endWith(UsbCableText);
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
    const LinkSettings& link = ctx_.link;
    const QString& file = link.IniPath;
    return put(Caption, ctx_.form.frmMain.caption(), file) && put(SystemId, link.ModelId, file) &&
           put(ProductIdKey, QString::number(link.ProductId), file) && put(TabsKey, link.Tabs, file) &&
           put(ComPortKey, link.ComPort, file) && put(BaudRateKey, link.BaudRate, file);
}

std::optional<Startup::IniValues> Startup::readIni() const {
    const QString& file = ctx_.link.IniPath;
    IniValues v;
    v.caption = get(Caption, file);
    v.modelId = get(SystemId, file);
    const std::optional<long long> pid = leadingNumber(get(ProductIdKey, file));
    if (!pid || *pid < INT16_MIN || *pid > INT16_MAX) return std::nullopt;
    v.productId = static_cast<std::int16_t>(*pid);
    v.tabs = get(TabsKey, file);
    const std::optional<long long> tabs = leadingNumber(v.tabs);
    if (!tabs || (*tabs != 1 && *tabs != 2)) return std::nullopt;
    v.tabCount = static_cast<int>(*tabs);
    v.comPort = get(ComPortKey, file);
    if (v.comPort != QLatin1String("0") && !isSerialPortNumber(v.comPort)) return std::nullopt;
    v.baudRate = get(BaudRateKey, file);
    return v;
}

void Startup::applySettings(const IniValues& v) {
    LinkSettings& link = ctx_.link;
    ctx_.form.frmMain.setCaption(v.caption);
    link.ProductId = v.productId;
    link.ModelId = v.modelId;
    ctx_.form.SSTab1.setTabs(v.tabCount);
    link.Tabs = v.tabs;
    link.ComPort = v.comPort;
    link.BaudRate = v.baudRate;
}

void Startup::endWith(const QString& text) {
    ctx_.svc.dialogs->message(text, NotFoundTitle, MsgIcon::Critical, MsgButtons::Ok);
    ctx_.usb->CloseHid();
    ctx_.svc.terminator->endProgram();
}

void Startup::showSerialLink() {
    LinkSettings& link = ctx_.link;
    ctx_.form.StatusBar1.setPanel(2, QStringLiteral("COM") + link.ComPort + QChar(':') + link.BaudRate);
    link.ComWait = SerialLink::comWaitFor(link.BaudRate);
}

void Startup::setPanelsEnabled(bool enabled) {
    MainForm& f = ctx_.form;
    f.SSTab1.setEnabled(enabled);
    f.cmdClock.setEnabled(enabled);
    f.picMscope.setEnabled(enabled);
    f.panDlog.setEnabled(enabled);
    f.panScon.setEnabled(enabled);
}

bool Startup::searchSerial() {
    LinkSettings& link = ctx_.link;
    const QString comPort = link.ComPort, baudRate = link.BaudRate, modelId = link.ModelId;
    ctx_.serial->findCom();
    if (!ctx_.ch.ComTimeout && link.ModelId.startsWith(QLatin1String("R7"))) return true;
    // Nothing answered: keep the settings the user had rather than the last probe's.
    link.ComPort = comPort;
    link.BaudRate = baudRate;
    link.ModelId = modelId;
    return false;
}

void Startup::cmdBttn_Click(int index) {
    if (index == 1) {
        exitProgram();
        return;
    }
    if (index != 0) return;
    if (linked()) unlink();
    else link();
}

void Startup::link() {
    ChannelState& ch = ctx_.ch;
    MainForm& f = ctx_.form;
    if (ctx_.link.ComPort != QLatin1String("0")) {
        ctx_.serial->com_open();
        ctx_.channel->sendCmd(QStringLiteral("DFN??"));
        bool searched = false;
        while (ch.ComTimeout) {
            const MsgResult answer = ctx_.svc.dialogs->message(
                QStringLiteral("Please check the communication cable & connector.\n"
                               "Re-search the ComPort and BaudRate with automatic?."),
                QStringLiteral("Communication Error"), MsgIcon::Critical, MsgButtons::YesNo);
            if (answer != MsgResult::Yes) return;
            searched = true;
            if (!searchSerial()) ch.ComTimeout = true;
        }
        if (searched) showSerialLink();
    } else {
        ctx_.usb->CloseHid();
        ctx_.channel->sendCmd(QStringLiteral("DFN??"));
        if (!ch.UsbOpen) return;
    }
    f.cmdBttn[0].setBackColor(colors::LightGreen);
    setPanelsEnabled(true);
    f.StatusBar1.setPanel(3, QStringLiteral("Connected"));
    if (f.SSTab1.tab() == 1) {
        // The "dfn" answer shows the logging button as "Start" whatever the instrument
        // does; an instrument still logging from before the link would then go unpolled
        // (no status, no logged readings) and the next click would stop it. The status
        // sets the button right.
        ctx_.channel->sendCmd(QStringLiteral("STS??"));
        const bool lost = ctx_.link.ComPort == QLatin1String("0") ? !ch.UsbOpen : ch.ComTimeout;
        if (!lost) ctx_.channel->sendCmd(QStringLiteral("DPS??"));  // one failure, one message
    }
}

void Startup::unlink() {
    MainForm& f = ctx_.form;
    f.cmdBttn[0].setBackColor(colors::ButtonFace);
    setPanelsEnabled(false);
    f.cmdStart.setCaption(QStringLiteral("Start"));
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.tmrInt.setEnabled(false);
    if (ctx_.link.ComPort != QLatin1String("0")) {
        ctx_.channel->transKcmd(QStringLiteral("GTL"));
    } else {
        ctx_.channel->sendCmd(QStringLiteral("GTL"));
        ctx_.usb->CloseHid();
    }
    f.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
}

void Startup::exitProgram() {
    if (ctx_.ch.UsbOpen) {
        ctx_.channel->sendCmd(QStringLiteral("GTL"));
        ctx_.usb->CloseHid();
    }
    Form_QueryUnload();
}

void Startup::Form_QueryUnload() {
    const LinkSettings& link = ctx_.link;
    if (leadingNumber(link.ComPort).value_or(0) != 0) {
        const MsgResult answer = ctx_.svc.dialogs->message(QStringLiteral("     Save as Default ?"),
                                                           QStringLiteral("Exit"), MsgIcon::None,
                                                           MsgButtons::YesNo);
        if (answer == MsgResult::Yes) {
            const bool saved = put(ComPortKey, link.ComPort, link.IniPath) &&
                               put(BaudRateKey, link.BaudRate, link.IniPath);
            if (!saved)
                ctx_.svc.dialogs->message(QStringLiteral("The settings could not be saved in %1.").arg(link.IniPath),
                                          QStringLiteral("Settings Not Saved"), MsgIcon::Exclamation,
                                          MsgButtons::Ok);
        }
    }
    ctx_.svc.terminator->endProgram();
}

void Startup::usbLost() {
    MainForm& f = ctx_.form;
    ctx_.usb->CloseHid();
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.StatusBar1.setPanel(3, QStringLiteral("Disconnected"));
    ctx_.svc.dialogs->message(UsbCableText, QStringLiteral("Connection Error"), MsgIcon::Critical, MsgButtons::Ok);
    f.cmdStart.setCaption(QStringLiteral("Start"));
    f.cmdStart.setBackColor(colors::ButtonFace);
    f.tmrInt.setEnabled(false);
    f.cmdBttn[0].setBackColor(colors::ButtonFace);
    for (Lamp& lamp : f.Txled) {
        lamp.setFillColor(colors::White);
        lamp.refresh();
    }
}

void Startup::cmdClock_Click() {
    ctx_.channel->transKcmd(clockCommand(ctx_.svc.clock->now()));
}

}  // namespace rovozo
