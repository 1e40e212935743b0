// Start-up from the INI file or by finding the instrument, linking and unlinking,
// exit, the USB-lost reaction and the clock button.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/window_program.h"
#include "link/ini.h"
#include "app/startup.h"
#include "link/usb_link.h"
#include "support/fake_hid.h"
#include "support/fake_serial.h"
#include "support/fakes.h"

// Readable failure output for Qt strings.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::test {
namespace {

constexpr std::uint16_t Vendor = 0x10C4;
const QString CommText = "Device not detected...Please check Communication cable & connector.";
const QString UsbText = "Device not detected...Please check USB cable & connector.";
const QString ResearchText =
    "Please check the communication cable & connector.\nRe-search the ComPort and BaudRate with automatic?.";

QByteArray idAnswer(const QByteArray& model) {
    QByteArray name = "Handheld Scope Meter";
    name = name.leftJustified(30, ' ');
    return framed("sid:" + name + ",sim:" + model);
}

struct StartRig {
    StartRig() {
        ctx.link.ProgramFolder = dir.path();
        port.accept = [](const QString&, int) { return false; };  // no serial ports
    }
    QString iniPath() const { return dir.path() + "/rovozo.ini"; }
    void writeIniText(const QByteArray& text) {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray iniBytes() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString ini(const char* name) const { return ini::GetIni(name, name, iniPath()); }
    // A USB instrument of `product` answering the identification and the link.
    std::shared_ptr<FakeHidDeviceState> usbInstrument(std::uint16_t product, const QByteArray& model = "R7710 ",
                                                      const QByteArray& dfnAnswer = framed("dfn:00")) {
        auto d = bus.add(Vendor, product);
        player = std::make_unique<ReportInstrument>([model, dfnAnswer](const QByteArray& cmd) -> QByteArray {
            if (cmd == "SID??;SIM??") return idAnswer(model);
            if (cmd == "DFN??") return dfnAnswer;
            return framed("\x06");
        });
        player->attach(*d);
        return d;
    }
    // A serial instrument on `comPort` at `baud`: it answers only at its own rate.
    // `identifies`: whether it answers the identification at all.
    void serialInstrument(int comPort, int baud, const QByteArray& model = "R7610 ", bool identifies = true) {
        serialPort = comPort;
        serialBaud = baud;
        port.accept = [](const QString& device, int) { return device.startsWith("/dev/ttyS"); };
        port.onWrite = [this, model, identifies](const QByteArray& frame) {
            if (port.device() != QString("/dev/ttyS%1").arg(serialPort - 1) || port.baud() != serialBaud) return;
            const QByteArray cmd = commandOf(frame);
            if (cmd == "SIM??")
                wire.sendAfter(5, framed("sim:" + model));
            else if (cmd == "SID??;SIM??") {
                if (identifies) wire.sendAfter(5, idAnswer(model));
            } else if (cmd == "DFN??")
                wire.sendAfter(5, framed("dfn:01"));
            else
                wire.sendAfter(5, framed("\x06"));
        };
    }
    std::vector<QString> messages() const {
        std::vector<QString> r;
        for (const auto& m : fs.dialogs.shown) r.push_back(m.text + " / " + m.title);
        return r;
    }

    QTemporaryDir dir;
    FakeServices fs;
    FakeHidBus bus;
    FakeSerialPort port;
    WindowProgram ctx{fs.services(&port, &bus)};
    VirtualWire wire{port, fs.wait, ctx.form.tmrCom};
    std::unique_ptr<ReportInstrument> player;
    int serialPort = 0, serialBaud = 0;
};

const char* const UsbIni =
    "[Caption]\nCaption=Handheld Scope Meter\n[System ID]\nSystem ID=R7710 \n[ProductId]\nProductId=-8189\n"
    "[Tabs]\nTabs=2\n[ComPort]\nComPort=0\n[BaudRate]\nBaudRate=\n";

// --- First start -------------------------------------------------------------------

TEST(FirstStart, UsbInstrumentIsFoundIdentifiedAndWrittenToTheIni) {
    StartRig rig;
    rig.bus.add(Vendor, 0xE002)->openFails = true;  // listed, but not the one
    auto dev = rig.usbInstrument(0xE003);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    EXPECT_FALSE(rig.fs.terminator.ended);
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_EQ(rig.bus.enumerations, 3) << "0xE001, 0xE002, then 0xE003 found";
    ASSERT_EQ(rig.player->commands, std::vector<QByteArray>{"SID??;SIM??"});

    EXPECT_EQ(rig.ini("ComPort"), "0");
    EXPECT_EQ(rig.ini("ProductId"), "-8189");
    EXPECT_EQ(rig.ini("BaudRate"), "");
    EXPECT_EQ(rig.ini("Tabs"), "2");
    EXPECT_EQ(rig.ini("System ID"), "R7710");
    EXPECT_EQ(rig.ini("Caption"), "Handheld Scope Meter");
    // Sections in the order they were written, each with its one key.
    const QByteArray text = rig.iniBytes();
    qsizetype at = -1;
    for (const char* s : {"[Caption]", "[System ID]", "[ProductId]", "[Tabs]", "[ComPort]", "[BaudRate]"}) {
        const qsizetype next = text.indexOf(s);
        EXPECT_GT(next, at) << s;
        at = next;
    }
    EXPECT_TRUE(text.contains("BaudRate="));

    EXPECT_EQ(rig.ctx.link.ProductId, -8189);
    EXPECT_EQ(rig.ctx.link.ComPort, "0");
    EXPECT_EQ(rig.ctx.form.frmMain.caption(), "Handheld Scope Meter");
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), "USB(HID)");
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(dev->openHandles, 0) << "the identification's handle is closed";

    // On USB nothing is asked at exit.
    rig.ctx.form.cmdBttn[1].click();
    EXPECT_TRUE(rig.fs.dialogs.shown.empty());
    EXPECT_TRUE(rig.fs.terminator.ended);
}

TEST(FirstStart, NothingFoundEndsWithoutAnIni) {
    StartRig rig;
    EXPECT_FALSE(rig.ctx.startup->Form_Load());
    EXPECT_TRUE(rig.fs.terminator.ended);
    EXPECT_EQ(rig.fs.terminator.status, 1) << "a failed start is no success";
    EXPECT_EQ(rig.messages(), std::vector<QString>{CommText + " / Device Not Found"});
    EXPECT_EQ(rig.fs.dialogs.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(rig.bus.enumerations, 4) << "four USB product ids";
    EXPECT_EQ(rig.port.opens.size(), 16u) << "four ports at four rates";
    EXPECT_FALSE(QFile::exists(rig.iniPath()));
}

// A serial first start: found by the search, then identified; when the identification
// goes unanswered the time-out is shown, the model from the search stands, the title
// keeps its text, and the window opens unlinked all the same.
struct SerialFirstStart {
    const char* name;
    bool identifies;
    QString caption;
    std::vector<QString> messages;
};

class SerialFirstStartTest : public ::testing::TestWithParam<SerialFirstStart> {};

TEST_P(SerialFirstStartTest, FoundBySearchWrittenAndOpened) {
    const SerialFirstStart& c = GetParam();
    StartRig rig;
    rig.serialInstrument(2, 2400, "R7610 ", c.identifies);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    EXPECT_FALSE(rig.fs.terminator.ended);
    EXPECT_EQ(rig.messages(), c.messages);
    EXPECT_EQ(rig.port.commands().back(), "SID??;SIM??");
    EXPECT_EQ(rig.ini("ComPort"), "2");
    EXPECT_EQ(rig.ini("BaudRate"), "2400");
    EXPECT_EQ(rig.ini("ComDevice"), "/dev/ttyS1");
    EXPECT_EQ(rig.ini("System ID"), "R7610");
    EXPECT_EQ(rig.ini("Tabs"), "1");
    EXPECT_EQ(rig.ini("Caption"), c.caption);
    EXPECT_EQ(rig.ini("ProductId"), "-8188") << "the last product id tried";
    const MainForm& f = rig.ctx.form;
    EXPECT_EQ(f.frmMain.caption(), c.caption);
    EXPECT_EQ(f.StatusBar1.panel(2), "COM2:2400");
    EXPECT_EQ(f.StatusBar1.panelToolTip(2), "/dev/ttyS1");
    EXPECT_EQ(f.StatusBar1.panel(3), "Disconnected");
    EXPECT_EQ(rig.ctx.link.ComWait, 2400);
    EXPECT_FALSE(f.cmdClock.visible()) << "one tab: no clock button";
    EXPECT_EQ(f.SSTab1.tabs(), 1);
    EXPECT_EQ(f.cmdBttn[0].backColor(), colors::ButtonFace);
}

INSTANTIATE_TEST_SUITE_P(Identification, SerialFirstStartTest,
                         ::testing::Values(SerialFirstStart{"Answered", true, "Handheld Scope Meter", {}},
                                           SerialFirstStart{
                                               "TimesOut",
                                               false,
                                               "Zedur Aduru",
                                               {"Device Unavailable or Communication Error / Communication Error"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FirstStartFailure {
    const char* name;
    bool answers;  // the instrument answers the identification
    QByteArray model;
    std::vector<QString> messages;
};

class FirstStartFailureTest : public ::testing::TestWithParam<FirstStartFailure> {};

TEST_P(FirstStartFailureTest, EndsTheProgramWithoutAnIni) {
    const FirstStartFailure& c = GetParam();
    StartRig rig;
    auto dev = rig.usbInstrument(0xE001, c.model);
    if (!c.answers) dev->onWrite = nullptr;
    EXPECT_FALSE(rig.ctx.startup->Form_Load());
    EXPECT_TRUE(rig.fs.terminator.ended);
    EXPECT_EQ(rig.fs.terminator.status, 1);
    EXPECT_EQ(rig.messages(), c.messages);
    EXPECT_FALSE(QFile::exists(rig.iniPath()));
    EXPECT_EQ(rig.bus.openHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartFailureTest,
    ::testing::Values(FirstStartFailure{"IdentificationUnanswered",
                                        false,
                                        "R7710 ",
                                        {UsbText + " / Connection Error", UsbText + " / Device Not Found"}},
                      FirstStartFailure{"UnknownModel", true, "X9000 ", {CommText + " / Device Not Found"}},
                      FirstStartFailure{
                          "ModelWithoutBlanksTrimmedToNothing", true, "      ", {CommText + " / Device Not Found"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstStart, ModelTable) {
    const std::vector<std::pair<QString, std::optional<int>>> cases{{"R7710 ", 2},
                                                                    {" R7610", 1},
                                                                    {"R7614", 1},
                                                                    {"R7830 ", 1},
                                                                    {"R7711", std::nullopt},
                                                                    {"r7710", std::nullopt},
                                                                    {"", std::nullopt},
                                                                    {QString("R7710") + QChar(3), std::nullopt}};
    for (const auto& [model, tabs] : cases) EXPECT_EQ(Startup::tabsForModel(model), tabs) << model.toStdString();
}

// --- Starts with an INI file -------------------------------------------------------

struct IniStart {
    const char* name;
    QByteArray ini;
    QString panel2;
    int tabs;
    bool clockVisible;
    int comWait;
};

class IniStartTest : public ::testing::TestWithParam<IniStart> {};

TEST_P(IniStartTest, ConfiguresTheWindowWithoutContactingTheInstrument) {
    const IniStart& c = GetParam();
    StartRig rig;
    rig.usbInstrument(0xE003);
    rig.writeIniText(c.ini);
    rig.ctx.form.SSTab1.setTab(1);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    EXPECT_EQ(rig.bus.enumerations, 0);
    EXPECT_TRUE(rig.port.opens.empty());
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_EQ(rig.iniBytes(), c.ini) << "a start only reads";
    const MainForm& f = rig.ctx.form;
    EXPECT_EQ(f.frmMain.caption(), "Handheld Scope Meter");
    EXPECT_EQ(f.StatusBar1.panel(2), c.panel2);
    EXPECT_EQ(f.StatusBar1.panel(3), "Disconnected");
    EXPECT_EQ(f.SSTab1.tabs(), c.tabs);
    EXPECT_EQ(f.SSTab1.tab(), 0);
    EXPECT_EQ(f.cmdClock.visible(), c.clockVisible);
    EXPECT_EQ(f.posT.caption(), "~T");
    EXPECT_EQ(f.posDV[0].caption(), "CHA");
    EXPECT_EQ(f.posDV[1].caption(), "CHB");
    EXPECT_FALSE(rig.ctx.ch.RxUpdate);
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(rig.ctx.ch.RxCnt, 0);
    EXPECT_GT(f.cmbDmod.listCount(), 0) << "lists filled";
    if (c.comWait) {
        EXPECT_EQ(rig.ctx.link.ComWait, c.comWait);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniStartTest,
    ::testing::Values(IniStart{"Usb", UsbIni, "USB(HID)", 2, true, 0},
                      IniStart{"Serial",
                               "[Caption]\nCaption=Handheld Scope Meter\n[System ID]\nSystem ID=R7610\n"
                               "[ProductId]\nProductId=-8188\n[Tabs]\nTabs=1\n[ComPort]\nComPort=3\n"
                               "[BaudRate]\nBaudRate=4800\n",
                               "COM3:4800", 1, false, 1600},
                      // Case of names and the leading-number reading of values, as the file was always read.
                      IniStart{"LenientNames",
                               "[caption]\ncaption=Handheld Scope Meter\n[SYSTEM ID]\nsystem id=R7710\n"
                               "[productid]\nProductId=-8189 (0xE003)\n[Tabs]\nTabs=2 tabs\n"
                               "[ComPort]\nComPort=0\n[BaudRate]\n",
                               "USB(HID)", 2, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

const char* const SerialIni =
    "[Caption]\nCaption=Handheld Scope Meter\n[System ID]\nSystem ID=R7610\n[ProductId]\nProductId=-8188\n"
    "[Tabs]\nTabs=1\n[ComPort]\nComPort=1\n[BaudRate]\nBaudRate=9600\n";

// A file with values that cannot be used opens the window all the same, on sound
// values for them, without contacting the instrument; "L I N K" (and the re-search it
// may offer) writes the values that linked, and nothing else of the file changes.
struct DamagedIni {
    const char* name;
    const char* ini;
    const char* from;
    const char* to;
    QString panel2;  // and so the link the window runs on
    int tabs;
    int serialPort, serialBaud;           // where a serial instrument answers (0: a USB one)
    std::map<QString, QString> repaired;  // keys and values written by the link
};

class DamagedIniTest : public ::testing::TestWithParam<DamagedIni> {};

TEST_P(DamagedIniTest, OpensTheWindowAndTheLinkRepairsTheFile) {
    const DamagedIni& c = GetParam();
    const QByteArray damaged = QByteArray(c.ini).replace(c.from, c.to);
    {
        SCOPED_TRACE("instrument off");
        StartRig rig;
        rig.writeIniText(damaged);
        ASSERT_TRUE(rig.ctx.startup->Form_Load());
        EXPECT_FALSE(rig.fs.terminator.ended);
        EXPECT_TRUE(rig.messages().empty());
        EXPECT_EQ(rig.bus.enumerations, 0);
        EXPECT_TRUE(rig.port.opens.empty());
        EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), c.panel2);
        EXPECT_EQ(rig.ctx.form.SSTab1.tabs(), c.tabs);
        EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
        rig.ctx.form.cmdBttn[0].click();  // fails; a serial link offers the search: No
        EXPECT_FALSE(rig.ctx.startup->linked());
        EXPECT_EQ(rig.iniBytes(), damaged) << "nothing is written until a link works";
    }
    auto instrumentOn = [&c](StartRig& r) {
        if (c.serialPort)
            r.serialInstrument(c.serialPort, c.serialBaud);
        else
            r.usbInstrument(0xE003);  // the product the file named before the damage
    };
    StartRig rig;
    rig.writeIniText(damaged);
    const QString original = rig.dir.path() + "/damaged.ini";
    ASSERT_TRUE(QFile::copy(rig.iniPath(), original));
    instrumentOn(rig);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.fs.dialogs.answers = {MsgResult::Yes};  // to the re-search, where the link offers it
    rig.ctx.form.cmdBttn[0].click();
    ASSERT_TRUE(rig.ctx.startup->linked());
    for (const char* key : {"Caption", "System ID", "ProductId", "Tabs", "ComPort", "BaudRate", "ComDevice"}) {
        const auto it = c.repaired.find(key);
        EXPECT_EQ(rig.ini(key), it != c.repaired.end() ? it->second : ini::GetIni(key, key, original)) << key;
    }

    // The next start reads the repaired file as a good one, and links without writing.
    StartRig next;
    next.writeIniText(rig.iniBytes());
    instrumentOn(next);
    ASSERT_TRUE(next.ctx.startup->Form_Load());
    next.ctx.form.cmdBttn[0].click();
    EXPECT_TRUE(next.ctx.startup->linked());
    EXPECT_EQ(next.iniBytes(), rig.iniBytes()) << "a good file is not written again";
}

INSTANTIATE_TEST_SUITE_P(
    Values, DamagedIniTest,
    ::testing::Values(
        DamagedIni{"ProductIdNotANumber",
                   UsbIni,
                   "ProductId=-8189",
                   "ProductId=abc",
                   "USB(HID)",
                   2,
                   0,
                   0,
                   {{"ProductId", "-8189"}}},
        DamagedIni{"ProductIdPastSixteenBits",
                   UsbIni,
                   "ProductId=-8189",
                   "ProductId=99999",
                   "USB(HID)",
                   2,
                   0,
                   0,
                   {{"ProductId", "-8189"}}},
        DamagedIni{
            "ProductIdEmpty", UsbIni, "ProductId=-8189", "ProductId=", "USB(HID)", 2, 0, 0, {{"ProductId", "-8189"}}},
        DamagedIni{"ThreeTabs", UsbIni, "Tabs=2", "Tabs=3", "USB(HID)", 2, 0, 0, {{"Tabs", "2"}}},
        DamagedIni{"TabsNotANumber", UsbIni, "Tabs=2", "Tabs=x", "USB(HID)", 2, 0, 0, {{"Tabs", "2"}}},
        DamagedIni{"ComPortNotANumber", UsbIni, "ComPort=0", "ComPort=abc", "USB(HID)", 2, 0, 0, {{"ComPort", "0"}}},
        DamagedIni{"ComPortSeven", UsbIni, "ComPort=0", "ComPort=7", "USB(HID)", 2, 0, 0, {{"ComPort", "0"}}},
        DamagedIni{
            "ComPortMissingOnUsb", UsbIni, "[ComPort]\nComPort=0\n", "", "USB(HID)", 2, 0, 0, {{"ComPort", "0"}}},
        DamagedIni{"ComPortWithALeadingZero",
                   SerialIni,
                   "ComPort=1",
                   "ComPort=01",
                   "COM1:9600",
                   1,
                   1,
                   9600,
                   {{"ComPort", "1"}, {"BaudRate", "9600"}, {"ComDevice", "/dev/ttyS0"}}},
        DamagedIni{"ComPortMissingOnSerial",
                   SerialIni,
                   "[ComPort]\nComPort=1\n",
                   "",
                   "COM1:9600",
                   1,
                   1,
                   9600,
                   {{"ComPort", "1"}, {"BaudRate", "9600"}, {"ComDevice", "/dev/ttyS0"}}},
        DamagedIni{"ThreeTabsOnAOneTabModel",
                   SerialIni,
                   "Tabs=1",
                   "Tabs=3",
                   "COM1:9600",
                   1,
                   1,
                   9600,
                   {{"Tabs", "1"}, {"ComDevice", "/dev/ttyS0"}}},
        DamagedIni{"BaudRateNotARate",
                   SerialIni,
                   "BaudRate=9600",
                   "BaudRate=fast",
                   "COM1:9600",
                   1,
                   1,
                   9600,
                   {{"BaudRate", "9600"}, {"ComPort", "1"}, {"ComDevice", "/dev/ttyS0"}}},
        // The default port does not answer: the re-search finds the instrument and
        // its port goes into the file.
        DamagedIni{"ComPortNotANumberInstrumentElsewhere",
                   SerialIni,
                   "ComPort=1",
                   "ComPort=x",
                   "COM1:9600",
                   1,
                   3,
                   4800,
                   {{"ComPort", "3"}, {"BaudRate", "4800"}, {"ComDevice", "/dev/ttyS2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniStart, LeadingNumber) {
    const std::vector<std::pair<QString, std::optional<long long>>> cases{
        {"-8189", -8189},    {" 2", 2},
        {"2x", 2},           {"+7", 7},
        {"", std::nullopt},  {"x2", std::nullopt},
        {"-", std::nullopt}, {"99999999999999999999999", 999999999999999999LL}};
    for (const auto& [text, n] : cases) EXPECT_EQ(Startup::leadingNumber(text), n) << text.toStdString();
}

// --- Linking and unlinking ---------------------------------------------------------

TEST(Link, UsbLinkAndUnlink) {
    StartRig rig;
    auto dev = rig.usbInstrument(0xE003);
    rig.writeIniText(UsbIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    MainForm& f = rig.ctx.form;

    f.cmdBttn[0].click();
    EXPECT_EQ(rig.player->commands, std::vector<QByteArray>{"DFN??"});
    EXPECT_EQ(f.cmdBttn[0].backColor(), colors::LightGreen);
    EXPECT_EQ(f.StatusBar1.panel(3), "Connected");
    for (const Control* c :
         std::initializer_list<const Control*>{&f.SSTab1, &f.cmdClock, &f.picMscope, &f.panDlog, &f.panScon})
        EXPECT_TRUE(c->enabled()) << c->name.toStdString();
    EXPECT_TRUE(rig.ctx.ch.UsbOpen);

    f.cmdStart.setCaption("Stop");
    f.tmrInt.setEnabled(true);
    f.cmdBttn[0].click();
    EXPECT_EQ(rig.player->commands.back(), "GTL");
    EXPECT_EQ(dev->openHandles, 0);
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(f.cmdBttn[0].backColor(), colors::ButtonFace);
    EXPECT_EQ(f.StatusBar1.panel(3), "Disconnected");
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_FALSE(f.tmrInt.enabled());
    for (const Control* c :
         std::initializer_list<const Control*>{&f.SSTab1, &f.cmdClock, &f.picMscope, &f.panDlog, &f.panScon})
        EXPECT_FALSE(c->enabled()) << c->name.toStdString();
    EXPECT_TRUE(rig.messages().empty());
}

TEST(Link, UsbLinkOnTheMeterTabAsksForTheLoggerParameters) {
    StartRig rig;
    rig.usbInstrument(0xE003, "R7710 ", framed("\x06"));  // an answer that keeps the tab
    rig.writeIniText(UsbIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.form.SSTab1.setTab(1);
    rig.player->commands.clear();
    rig.ctx.form.cmdBttn[0].click();
    ASSERT_GE(rig.player->commands.size(), 2u);
    EXPECT_EQ(rig.player->commands.front(), "DFN??");
    EXPECT_EQ(rig.player->commands.back(), "DPS??");
}

TEST(Link, UsbLinkWithoutTheInstrumentStaysUnlinked) {
    StartRig rig;
    rig.writeIniText(UsbIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.form.cmdBttn[0].click();
    EXPECT_EQ(rig.messages(), std::vector<QString>{UsbText + " / Connection Error"});
    EXPECT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::ButtonFace);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
}

TEST(Link, SerialLinkOnTheSavedPort) {
    StartRig rig;
    rig.serialInstrument(1, 9600);
    rig.writeIniText(SerialIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.form.cmdBttn[0].click();
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_EQ(rig.port.commands(), std::vector<QByteArray>{"DFN??"});
    EXPECT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::LightGreen);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Connected");

    rig.ctx.form.cmdBttn[0].click();  // unlink: GTL through transKcmd, with its beep
    EXPECT_EQ(rig.port.commands().back(), "GTL");
    EXPECT_EQ(rig.fs.beeper.count, 1);
    EXPECT_TRUE(rig.port.isOpen()) << "the serial port stays open";
}

TEST(Link, SerialTimeOutThenResearchYesFindsTheMovedInstrument) {
    StartRig rig;
    rig.serialInstrument(3, 4800);  // moved from COM1:9600
    rig.writeIniText(SerialIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.fs.dialogs.answers = {MsgResult::Yes};
    rig.ctx.form.cmdBttn[0].click();
    EXPECT_EQ(rig.messages(), (std::vector<QString>{"Device Unavailable or Communication Error / Communication Error",
                                                    ResearchText + " / Communication Error"}));
    EXPECT_EQ(rig.fs.dialogs.shown[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(rig.fs.dialogs.shown[1].icon, MsgIcon::Critical);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), "COM3:4800");
    EXPECT_EQ(rig.ctx.link.ComWait, 1600);
    EXPECT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::LightGreen);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Connected");

    // The new port is saved on request at exit.
    rig.fs.dialogs.answers = {MsgResult::Yes};
    rig.ctx.form.cmdBttn[1].click();
    EXPECT_EQ(rig.fs.dialogs.shown.back().text, "     Save as Default ?");
    EXPECT_EQ(rig.fs.dialogs.shown.back().title, "Exit");
    EXPECT_EQ(rig.fs.dialogs.shown.back().icon, MsgIcon::None);
    EXPECT_EQ(rig.ini("ComPort"), "3");
    EXPECT_EQ(rig.ini("BaudRate"), "4800");
    EXPECT_EQ(rig.ini("ComDevice"), "/dev/ttyS2");
    EXPECT_EQ(rig.ini("System ID"), "R7610") << "the rest of the file is kept";
    EXPECT_TRUE(rig.fs.terminator.ended);
}

TEST(Link, SerialTimeOutThenResearchNoStaysUnlinked) {
    StartRig rig;
    rig.serialInstrument(3, 4800);
    rig.writeIniText(SerialIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.fs.dialogs.answers = {MsgResult::No};
    rig.ctx.form.cmdBttn[0].click();
    EXPECT_EQ(rig.messages().size(), 2u);
    EXPECT_EQ(rig.port.commands(), std::vector<QByteArray>{"DFN??"}) << "no search";
    EXPECT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::ButtonFace);
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), "COM1:9600");
    EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
}

TEST(Link, FailedResearchAsksAgainAndKeepsTheSavedSettings) {
    StartRig rig;
    rig.port.accept = [](const QString&, int) { return true; };  // ports, but no instrument
    rig.writeIniText(SerialIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.fs.dialogs.answers = {MsgResult::Yes, MsgResult::No};
    rig.ctx.form.cmdBttn[0].click();
    ASSERT_EQ(rig.messages().size(), 3u);
    EXPECT_EQ(rig.messages()[2], ResearchText + " / Communication Error");
    EXPECT_EQ(rig.ctx.link.ComPort, "1");
    EXPECT_EQ(rig.ctx.link.BaudRate, "9600");
    EXPECT_EQ(rig.ctx.link.ComWait, 800) << "the time-out of the user's rate, not the probe's";
    EXPECT_EQ(rig.ctx.link.ModelId, "R7610");
    EXPECT_EQ(rig.ctx.form.cmdBttn[0].backColor(), colors::ButtonFace);
    EXPECT_EQ(rig.iniBytes(), QByteArray(SerialIni));

    // The next exchange waits as long as the user's rate needs.
    rig.wire.actAfter(0, [] {});
    rig.ctx.serial->com_open();
    rig.ctx.channel->sendCmd("DFN??");
    EXPECT_EQ(rig.ctx.form.tmrCom.interval(), 800);
}

// --- Exit ----------------------------------------------------------------------------

TEST(Exit, SaveAsDefaultNoLeavesTheIniUnchanged) {
    StartRig rig;
    rig.writeIniText(SerialIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.link.ComPort = "2";
    rig.fs.dialogs.answers = {MsgResult::No};
    rig.ctx.startup->Form_QueryUnload();
    EXPECT_EQ(rig.messages(), std::vector<QString>{"     Save as Default ? / Exit"});
    EXPECT_EQ(rig.iniBytes(), QByteArray(SerialIni));
    EXPECT_TRUE(rig.fs.terminator.ended);
}

TEST(Exit, UsbExitSendsGoToLocalAndCloses) {
    StartRig rig;
    auto dev = rig.usbInstrument(0xE003);
    rig.writeIniText(UsbIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.form.cmdBttn[0].click();
    rig.ctx.form.cmdBttn[1].click();
    EXPECT_EQ(rig.player->commands.back(), "GTL");
    EXPECT_EQ(dev->openHandles, 0);
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_TRUE(rig.fs.terminator.ended);
}

TEST(Exit, ClosingWithTheCloseBoxOnUsbSendsNothing) {
    StartRig rig;
    rig.usbInstrument(0xE003);
    rig.writeIniText(UsbIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.form.cmdBttn[0].click();
    rig.ctx.startup->Form_QueryUnload();
    EXPECT_EQ(rig.player->commands, std::vector<QByteArray>{"DFN??"});
    EXPECT_TRUE(rig.fs.terminator.ended);
}

// --- USB lost and clock --------------------------------------------------------------

TEST(UsbLost, ResetsTheButtonsButLeavesThePanelsEnabled) {
    StartRig rig;
    auto dev = rig.usbInstrument(0xE003);
    rig.writeIniText(UsbIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    MainForm& f = rig.ctx.form;
    f.cmdBttn[0].click();
    f.cmdStart.setCaption("Stop");
    f.cmdStart.setBackColor(colors::LightGreen);
    f.tmrInt.setEnabled(true);
    f.Txled[1].setFillColor(colors::Green);
    rig.ctx.startup->usbLost();
    EXPECT_EQ(rig.messages(), std::vector<QString>{UsbText + " / Connection Error"});
    EXPECT_EQ(dev->openHandles, 0);
    EXPECT_FALSE(rig.ctx.ch.UsbOpen);
    EXPECT_EQ(f.cmdStart.caption(), "Start");
    EXPECT_EQ(f.cmdStart.backColor(), colors::ButtonFace);
    EXPECT_FALSE(f.tmrInt.enabled());
    EXPECT_EQ(f.cmdBttn[0].backColor(), colors::ButtonFace);
    EXPECT_EQ(f.Txled[1].fillColor(), colors::White);
    EXPECT_EQ(f.StatusBar1.panel(3), "Disconnected");
    EXPECT_TRUE(f.SSTab1.enabled());
    EXPECT_TRUE(f.panScon.enabled());
}

TEST(Clock, ButtonSendsTheLocalTime) {
    StartRig rig;
    rig.usbInstrument(0xE003);
    rig.writeIniText(UsbIni);
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    rig.ctx.form.cmdClock.click();
    EXPECT_EQ(rig.player->commands, std::vector<QByteArray>{"SCK07-12-21 09:27:05"});
    EXPECT_EQ(rig.fs.beeper.count, 1);
}

TEST(Clock, TextForm) {
    const std::vector<std::pair<QDateTime, QString>> cases{
        {QDateTime(QDate(2007, 12, 21), QTime(9, 27, 5)), "SCK07-12-21 09:27:05"},
        {QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)), "SCK31-01-02 03:04:05"},
        {QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59)), "SCK00-02-29 23:59:59"}};
    for (const auto& [t, text] : cases) {
        EXPECT_EQ(Startup::clockCommand(t), text);
        EXPECT_EQ(Startup::clockCommand(t).size(), 20);
    }
}

}  // namespace
}  // namespace rovozo::test
