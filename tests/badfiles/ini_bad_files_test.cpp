// The INI file at start-up, binary, huge, duplicated, without sections, with
// non-numeric values or a line of 1 MB. A readable file that holds the settings opens
// the window without contacting the instrument, on sound values where its own cannot
// be used; any other is taken as no file: with the instrument off the start ends with
// "Device Not Found" and the file stays as it was; with the instrument on a good file
// replaces it (the rejected one kept beside it) and the next start reads that file
// without searching.
#include <QDir>

#include "badfiles/bad_file_rig.h"
#include "link/ini.h"
#include "app/startup.h"
#include "support/fake_hid.h"
#include "support/fake_serial.h"

namespace rovozo::test {
namespace {

constexpr std::uint16_t Vendor = 0x10C4;
const QString NotFound = "Device not detected...Please check Communication cable & connector. / Device Not Found";

const QByteArray UsbIni =
    "[Caption]\nCaption=Handheld Scope Meter\n[System ID]\nSystem ID=R7710 \n[ProductId]\nProductId=-8189\n"
    "[Tabs]\nTabs=2\n[ComPort]\nComPort=0\n[BaudRate]\nBaudRate=\n";

struct StartRig {
    explicit StartRig(const QString& folder) {
        ctx.link.ProgramFolder = folder;
        port.accept = [](const QString&, int) { return false; };  // no serial ports answer
    }
    // A USB instrument (product 0xE002) that answers the identification.
    void instrumentOn() {
        auto d = bus.add(Vendor, 0xE002);
        player = std::make_unique<ReportInstrument>([](const QByteArray& cmd) -> QByteArray {
            if (cmd == "SID??;SIM??")
                return framed("sid:" + QByteArray("Handheld Scope Meter").leftJustified(30, ' ') + ",sim:R7710 ");
            return framed("\x06");
        });
        player->attach(*d);
    }
    std::vector<QString> messages() const {
        std::vector<QString> r;
        for (const auto& m : fs.dialogs.shown) r.push_back(m.text + " / " + m.title);
        return r;
    }
    bool searched() const { return bus.enumerations > 0 || !port.opens.empty(); }

    FakeServices fs;
    FakeHidBus bus;
    FakeSerialPort port;
    WindowProgram ctx{fs.services(&port, &bus)};
    VirtualWire wire{port, fs.wait, ctx.form.tmrCom};
    std::unique_ptr<ReportInstrument> player;
};

enum class Reaction {
    Used,        // the window opens from the file
    Rejected,    // taken as no file
    Unwritable,  // not an ordinary file: searched for, run with what was found, and said so
};

struct BadIni {
    const char* name;
    std::function<std::shared_ptr<void>(const QString& path)> make;
    Reaction reaction;
    std::function<void(StartRig&)> check = nullptr;  // after a start that used the file
};

void PrintTo(const BadIni& c, std::ostream* os) { *os << c.name; }

std::function<std::shared_ptr<void>(const QString&)> text(QByteArray b) {
    return [b](const QString& path) -> std::shared_ptr<void> {
        BadFileRig::writeBytes(path, b);
        return nullptr;
    };
}
QByteArray replaced(const char* from, const char* to) { return QByteArray(UsbIni).replace(from, to); }
QByteArray junkSections(qsizetype bytes) {
    QByteArray t;
    t.reserve(bytes + 64);
    for (int i = 0; t.size() < bytes; ++i)
        t += "[Junk " + QByteArray::number(i) + "]\nKey=" + QByteArray::number(i) + "\n";
    return t;
}
QByteArray binary(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return b;
}
QByteArray withoutSectionLines() {
    QByteArray t;
    for (const QByteArray& l : UsbIni.split('\n'))
        if (!l.startsWith('[')) t += l + "\n";
    return t;
}

std::function<void(StartRig&)> opensWith(QString caption, int tabs, QString panel2) {
    return [=](StartRig& rig) {
        EXPECT_EQ(rig.ctx.form.frmMain.caption(), caption);
        EXPECT_EQ(rig.ctx.form.SSTab1.tabs(), tabs);
        EXPECT_EQ(rig.ctx.form.StatusBar1.panel(2), panel2);
    };
}
const auto OpensAsUsb = opensWith("Handheld Scope Meter", 2, "USB(HID)");

const std::vector<BadIni>& cases() {
    static const std::vector<BadIni> all = {
        {"Good", text(UsbIni), Reaction::Used, OpensAsUsb},
        {"WindowsLineEnds", text(QByteArray(UsbIni).replace("\n", "\r\n")), Reaction::Used, OpensAsUsb},
        {"CrOnlyLineEnds", text(QByteArray(UsbIni).replace("\n", "\r")), Reaction::Used, OpensAsUsb},
        {"CaptionLineOf1MB",
         text(QByteArray(UsbIni).replace("Caption=Handheld Scope Meter", "Caption=" + QByteArray(1 << 20, 'c'))),
         Reaction::Used, opensWith(QString(1023, 'c'), 2, "USB(HID)")},
        {"CommentLineOf1MB", text(";" + QByteArray(1 << 20, '#') + "\n" + UsbIni), Reaction::Used, OpensAsUsb},
        {"SameSectionsTwice", text(UsbIni + UsbIni), Reaction::Used, OpensAsUsb},
        {"DuplicateSectionLaterWins", text(UsbIni + "[Tabs]\nTabs=1\n"), Reaction::Used,
         opensWith("Handheld Scope Meter", 1, "USB(HID)")},
        {"DuplicateSectionWithBadValue", text(UsbIni + "[ComPort]\nComPort=x\n"), Reaction::Used, OpensAsUsb},
        {"JunkAfterANul", text(UsbIni + binary(4096)), Reaction::Used, OpensAsUsb},
        {"NulBeforeTheValues", text(QByteArray(1, '\0') + UsbIni), Reaction::Rejected},
        {"SerialWithNonNumericBaudRate", text(replaced("ComPort=0", "ComPort=2").replace("BaudRate=", "BaudRate=fast")),
         Reaction::Used, opensWith("Handheld Scope Meter", 2, "COM2:9600")},
        {"Binary", text(binary(4096)), Reaction::Rejected},
        {"Empty", text({}), Reaction::Rejected},
        {"NoSections", text(withoutSectionLines()), Reaction::Rejected},
        {"SectionsNeverClosed", text(QByteArray(UsbIni).replace("]", "")), Reaction::Rejected},
        // Values that cannot be used: sound ones in their place (the tabs from the
        // model, USB where the file names no baud rate), until a link repairs them.
        {"NonNumericProductId", text(replaced("ProductId=-8189", "ProductId=E003")), Reaction::Used, OpensAsUsb},
        {"NonNumericTabs", text(replaced("Tabs=2", "Tabs=two")), Reaction::Used, OpensAsUsb},
        {"NonNumericComPort", text(replaced("ComPort=0", "ComPort=COM1")), Reaction::Used, OpensAsUsb},
        {"ProductIdPastSixteenBits", text(replaced("ProductId=-8189", "ProductId=57347")), Reaction::Used, OpensAsUsb},
        {"Utf16", text([] {
             QByteArray t("\xFF\xFE", 2);
             for (char c : UsbIni) t += QByteArray(1, c) + QByteArray(1, '\0');
             return t;
         }()),
         Reaction::Rejected},
        {"HugeWithGoodValues", text(UsbIni + junkSections(ini::MaxFileBytes + 1)), Reaction::Rejected},
        {"Folder",
         [](const QString& path) -> std::shared_ptr<void> {
             EXPECT_TRUE(QDir().mkpath(path));
             return nullptr;
         },
         Reaction::Unwritable},
        {"LinkToDevZero",
         [](const QString& path) -> std::shared_ptr<void> {
             EXPECT_TRUE(QFile::link("/dev/zero", path));
             return nullptr;
         },
         Reaction::Unwritable},
        {"Pipe",
         [](const QString& path) -> std::shared_ptr<void> {
             auto p = std::make_shared<PipeFile>(path, UsbIni);
             EXPECT_TRUE(p->ok());
             return p;
         },
         Reaction::Unwritable},
    };
    return all;
}

class IniAtStart : public ::testing::TestWithParam<BadIni> {};

TEST_P(IniAtStart, IsUsedOrTakenAsNoFile) {
    const BadIni& c = GetParam();
    QTemporaryDir dir;
    const QString iniPath = dir.path() + "/rovozo.ini";
    std::shared_ptr<void> keep = c.make(iniPath);
    const QByteArray original = QFileInfo(iniPath).isFile() ? BadFileRig::readBytes(iniPath) : QByteArray();

    if (c.reaction == Reaction::Used) {
        StartRig rig(dir.path());
        rig.instrumentOn();
        ASSERT_TRUE(rig.ctx.startup->Form_Load()) << testing::PrintToString(rig.messages());
        EXPECT_FALSE(rig.fs.terminator.ended);
        EXPECT_TRUE(rig.messages().empty()) << testing::PrintToString(rig.messages());
        EXPECT_FALSE(rig.searched()) << "a start from a usable file does not contact the instrument";
        EXPECT_EQ(BadFileRig::readBytes(iniPath), original) << "a start only reads";
        EXPECT_EQ(rig.ctx.form.StatusBar1.panel(3), "Disconnected");
        if (c.check) c.check(rig);
        return;
    }

    {
        SCOPED_TRACE("instrument off");
        StartRig rig(dir.path());
        EXPECT_FALSE(rig.ctx.startup->Form_Load());
        EXPECT_TRUE(rig.fs.terminator.ended);
        EXPECT_EQ(rig.messages(), std::vector<QString>{NotFound});
        if (c.reaction == Reaction::Rejected) {
            EXPECT_EQ(BadFileRig::readBytes(iniPath), original);
        }
        EXPECT_FALSE(QFileInfo::exists(iniPath + ".bad"));
    }
    {
        SCOPED_TRACE("instrument on");
        StartRig rig(dir.path());
        rig.instrumentOn();
        ASSERT_TRUE(rig.ctx.startup->Form_Load()) << testing::PrintToString(rig.messages());
        EXPECT_TRUE(rig.searched());
        EXPECT_FALSE(rig.fs.terminator.ended);
        EXPECT_EQ(rig.ctx.form.frmMain.caption().trimmed(), "Handheld Scope Meter");
        EXPECT_EQ(rig.ctx.link.ComPort, "0");
        EXPECT_EQ(rig.ctx.link.ProductId, -8190);
        if (c.reaction == Reaction::Unwritable) {
            EXPECT_EQ(rig.messages(),
                      std::vector<QString>{"The settings could not be saved in " + iniPath + ". / Settings Not Saved"});
            EXPECT_FALSE(QFileInfo(iniPath).isFile()) << "what is there is left alone";
            EXPECT_TRUE(QFileInfo::exists(iniPath) || QFileInfo(iniPath).isSymLink());
            return;
        }
        EXPECT_TRUE(rig.messages().empty()) << testing::PrintToString(rig.messages());
        EXPECT_EQ(BadFileRig::readBytes(iniPath + ".bad"), original) << "the rejected file is kept";
        EXPECT_EQ(ini::GetIni("ProductId", "ProductId", iniPath), "-8190");
        EXPECT_EQ(ini::GetIni("Tabs", "Tabs", iniPath), "2");
        EXPECT_LT(QFileInfo(iniPath).size(), 400) << "the new file holds the six settings only";
    }
    {
        SCOPED_TRACE("next start");
        StartRig rig(dir.path());
        ASSERT_TRUE(rig.ctx.startup->Form_Load()) << testing::PrintToString(rig.messages());
        EXPECT_FALSE(rig.searched()) << "the replaced file is used";
        EXPECT_TRUE(rig.messages().empty()) << testing::PrintToString(rig.messages());
        EXPECT_EQ(rig.ctx.form.SSTab1.tabs(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, IniAtStart, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A rejected file replaces an older rejected one; the good file in between is not kept.
TEST(IniAtStart, RejectedFileReplacesAnOlderOne) {
    QTemporaryDir dir;
    const QString iniPath = dir.path() + "/rovozo.ini";
    BadFileRig::writeBytes(iniPath + ".bad", "older");
    BadFileRig::writeBytes(iniPath, "[Junk]\nTabs=9\n");
    StartRig rig(dir.path());
    rig.instrumentOn();
    ASSERT_TRUE(rig.ctx.startup->Form_Load());
    EXPECT_EQ(BadFileRig::readBytes(iniPath + ".bad"), "[Junk]\nTabs=9\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"rovozo.ini", "rovozo.ini.bad"}));
}

}  // namespace
}  // namespace rovozo::test
