// Which serial devices the machine has, and in which order ports take them: a folder
// of links to real pseudo-terminals stands for /dev with USB-serial adapters.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include "platform/serial_devices.h"
#include "support/pty_pair.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::test {
namespace {

// A /dev of its own: `links` maps names below the folder ("serial/by-id/usb-A",
// "ttyUSB0") to what they point at: a pty by its index, another name of the folder
// ("=ttyUSB0"), "file" for an ordinary file, "gone" for nothing.
struct FakeDev {
    explicit FakeDev(int ptys) : ptys(static_cast<size_t>(ptys)) {}
    void add(const QString& name, const QString& target) {
        const QString path = dir.path() + "/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (target == "file") {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else if (target == "gone") {
            ASSERT_TRUE(QFile::link(dir.path() + "/nothing-here", path));
        } else if (target.startsWith('=')) {
            ASSERT_TRUE(QFile::link(dir.path() + "/" + target.mid(1), path));
        } else {
            ASSERT_TRUE(ptys.at(target.toUInt()).ok());
            ASSERT_TRUE(QFile::link(ptys.at(target.toUInt()).path(), path));
        }
    }
    SerialDeviceDirs dirs() const { return {dir.path() + "/serial/by-id", dir.path() + "/serial/by-path", dir.path()}; }
    QString at(const QString& name) const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
    std::vector<PtyPair> ptys;
};

struct ScanCase {
    const char* name;
    int ptys;
    std::vector<std::pair<QString, QString>> links;  // in the order they are made
    std::vector<QString> expected;                   // names below the folder
};

class SerialScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SerialScan, AdaptersByStableNameFirstThenByNumberAndOnlyRealDevices) {
    const ScanCase& c = GetParam();
    FakeDev dev(c.ptys);
    for (const auto& [name, target] : c.links) dev.add(name, target);
    std::vector<QString> expected;
    for (const QString& name : c.expected) expected.push_back(dev.at(name));
    EXPECT_EQ(scanSerialDevices(dev.dirs()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SerialScan,
    ::testing::Values(
        ScanCase{"Nothing", 0, {}, {}},
        // udev's names sort the adapters, whatever their kernel numbers say.
        ScanCase{"ByIdNamesInOrder",
                 2,
                 {{"ttyUSB0", "1"},
                  {"ttyUSB1", "0"},
                  {"serial/by-id/usb-FTDI_B-if00-port0", "=ttyUSB0"},
                  {"serial/by-id/usb-FTDI_A-if00-port0", "=ttyUSB1"}},
                 {"serial/by-id/usb-FTDI_A-if00-port0", "serial/by-id/usb-FTDI_B-if00-port0"}},
        ScanCase{"ByPathOnlyForAdaptersWithoutAnId",
                 2,
                 {{"ttyUSB0", "0"},
                  {"ttyACM0", "1"},
                  {"serial/by-id/usb-A", "=ttyUSB0"},
                  {"serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "=ttyUSB0"},
                  {"serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", "=ttyACM0"}},
                 {"serial/by-id/usb-A", "serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"}},
        // Without udev: the kernel names, by number, USB before ACM.
        ScanCase{"KernelNamesByNumber",
                 4,
                 {{"ttyACM0", "0"}, {"ttyUSB10", "1"}, {"ttyUSB2", "2"}, {"ttyUSB", "3"}},
                 {"ttyUSB2", "ttyUSB10", "ttyACM0"}},
        ScanCase{"OrdinaryFilesAndDanglingLinksAreNoDevices",
                 1,
                 {{"ttyUSB0", "file"}, {"ttyUSB1", "gone"}, {"serial/by-id/usb-Gone", "gone"}, {"ttyACM3", "0"}},
                 {"ttyACM3"}},
        // A pseudo-terminal has no UART, so a ttyS name on one is left out.
        ScanCase{"OnBoardPortsWithoutAUartAreLeftOut", 2, {{"ttyS0", "0"}, {"ttyUSB0", "1"}}, {"ttyUSB0"}},
        ScanCase{"OneDeviceUnderSeveralNamesOnce",
                 1,
                 {{"ttyUSB0", "0"}, {"serial/by-id/usb-A", "=ttyUSB0"}, {"serial/by-id/usb-A-again", "=ttyUSB0"}},
                 {"serial/by-id/usb-A"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The UART rule against the kernel's own account of its serial ports in sysfs.
TEST(SerialScan, OnBoardPortsAgreeWithTheKernelsPortTypes) {
    const QStringList names = QDir("/sys/class/tty").entryList({"ttyS*"}, QDir::AllEntries | QDir::System);
    int checked = 0;
    for (const QString& name : names) {
        QFile type("/sys/class/tty/" + name + "/type");
        if (!QFile::exists("/dev/" + name) || !type.open(QIODevice::ReadOnly)) continue;
        const bool uart = type.readAll().trimmed().toInt() != 0;
        EXPECT_EQ(hasUart("/dev/" + name), uart) << name.toStdString();
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no on-board serial ports on this machine";
}

// A real UART of this machine under a ttyS name: listed, after the adapters.
TEST(SerialScan, OnBoardPortsWithAUartComeAfterTheAdapters) {
    QString uart;
    for (const QString& name : QDir("/sys/class/tty").entryList({"ttyS*"}, QDir::AllEntries | QDir::System))
        if (uart.isEmpty() && QFile::exists("/dev/" + name) && hasUart("/dev/" + name)) uart = "/dev/" + name;
    if (uart.isEmpty()) GTEST_SKIP() << "no on-board serial port with a UART on this machine";
    FakeDev dev(2);
    dev.add("ttyS1", "0");
    ASSERT_TRUE(QFile::link(uart, dev.at("ttyS0")));
    dev.add("ttyUSB0", "1");
    EXPECT_EQ(scanSerialDevices(dev.dirs()), (std::vector<QString>{dev.at("ttyUSB0"), dev.at("ttyS0")}));
}

TEST(SerialScan, NoUartBehindWhatIsNoSerialPort) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    QFile f(dir.path() + "/plain");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& path : {pty.path(), dir.path() + "/plain", dir.path() + "/missing", QString()})
        EXPECT_FALSE(hasUart(path)) << path.toStdString();
}

}  // namespace
}  // namespace rovozo::test
