// The packaged udev rule grants the logged-in user the instrument's hidraw nodes,
// vendor 0x10C4 products 0xE001..0xE004, and nothing else.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <set>
#include <string>

namespace {

const std::set<QString> InstrumentProducts{"E001", "E002", "E003", "E004"};

QString rulePath() {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../packaging/udev/70-rovozo.rules";
}

// Empty when every rule line matches hidraw nodes of one instrument product and does
// nothing but tag them for the seat's user, and all four products are covered;
// otherwise what is wrong. A product is matched by the name of the HID device above
// the node, "0003:10C4:E001.*" (bus USB; the kernel writes the hex digits in upper case,
// and udev compares case-sensitively).
std::string checkRules(const QString& text) {
    static const QRegularExpression pair(
        QStringLiteral(R"re(^\s*([A-Za-z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*$)re"));
    static const QRegularExpression hidName(QStringLiteral(R"re(^([0-9A-F]{4}):([0-9A-F]{4}):([0-9A-F]{4})\.\*$)re"));
    std::set<QString> products;
    int lineNo = 0;
    for (const QString& raw : text.split('\n')) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.endsWith('\\')) return "line " + std::to_string(lineNo) + ": continued lines are not expected";
        QString subsystem, bus, vendor, product;
        bool tagged = false;
        for (const QString& part : line.split(',')) {
            const auto m = pair.match(part);
            if (!m.hasMatch()) return "line " + std::to_string(lineNo) + ": cannot read '" + part.toStdString() + "'";
            const QString key = m.captured(1), op = m.captured(2), value = m.captured(3);
            if (key == "SUBSYSTEM" && op == "==")
                subsystem = value;
            else if (key == "KERNELS" && op == "==") {
                const auto n = hidName.match(value);
                if (!n.hasMatch())
                    return "line " + std::to_string(lineNo) + ": '" + value.toStdString() +
                           "' is not bus:vendor:product.* in upper-case hex";
                bus = n.captured(1), vendor = n.captured(2), product = n.captured(3);
            } else if (key == "TAG" && op == "+=" && value == "uaccess")
                tagged = true;
            else
                return "line " + std::to_string(lineNo) + ": unexpected '" + part.trimmed().toStdString() + "'";
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (subsystem != "hidraw") return where + "not limited to hidraw";
        if (bus != "0003") return where + "bus is not USB";
        if (vendor != "10C4") return where + "vendor is not 10C4";
        if (!InstrumentProducts.count(product))
            return where + "product '" + product.toStdString() + "' is not the instrument's";
        if (!tagged) return where + "grants nothing";
        products.insert(product);
    }
    if (products != InstrumentProducts) return "not every product id is covered";
    return {};
}

TEST(UdevRule, PackagedRuleGrantsExactlyTheInstrument) {
    QFile f(rulePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rulePath().toStdString();
    EXPECT_EQ(checkRules(QString::fromUtf8(f.readAll())), "");
}

struct BadRule {
    const char* name;
    const char* text;
};

class UdevRuleCheckTest : public ::testing::TestWithParam<BadRule> {};

// The checker itself rejects rules that would grant too much or too little.
TEST_P(UdevRuleCheckTest, RejectsFaultyRules) {
    const QString good = "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:E001.*\", TAG+=\"uaccess\"\n"
                         "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:E002.*\", TAG+=\"uaccess\"\n"
                         "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:E003.*\", TAG+=\"uaccess\"\n";
    ASSERT_EQ(checkRules(good + "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:E004.*\", TAG+=\"uaccess\"\n"), "");
    ASSERT_NE(checkRules(good), "") << "three products are not enough";
    const QString text = good + QString::fromUtf8(GetParam().text);
    EXPECT_NE(checkRules(text), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UdevRuleCheckTest,
    ::testing::Values(
        BadRule{"AnyProduct", "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:*\", TAG+=\"uaccess\"\n"},
        BadRule{"OtherProduct", "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:E005.*\", TAG+=\"uaccess\"\n"},
        BadRule{"OtherVendor", "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C5:E004.*\", TAG+=\"uaccess\"\n"},
        BadRule{"OtherBus", "SUBSYSTEM==\"hidraw\", KERNELS==\"0005:10C4:E004.*\", TAG+=\"uaccess\"\n"},
        BadRule{"LowerCaseNeverMatches", "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10c4:e004.*\", TAG+=\"uaccess\"\n"},
        BadRule{"UsbAttributesAloneMissTheHidDevice",
                "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e004\", TAG+=\"uaccess\"\n"},
        BadRule{"WorldWritable", "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:E004.*\", MODE=\"0666\"\n"},
        BadRule{"AnySubsystem", "KERNELS==\"0003:10C4:E004.*\", TAG+=\"uaccess\"\n"},
        BadRule{"NoGrant", "SUBSYSTEM==\"hidraw\", KERNELS==\"0003:10C4:E004.*\"\n"},
        BadRule{"Unreadable", "SUBSYSTEM==\"hidraw\" KERNELS==\"0003:10C4:E004.*\", TAG+=\"uaccess\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where udev's own checker exists, it must accept the file too.
TEST(UdevRule, UdevadmVerifyAcceptsTheRuleWherePresent) {
    const QString udevadm = QStandardPaths::findExecutable("udevadm");
    if (udevadm.isEmpty()) GTEST_SKIP() << "udevadm is not installed";
    QProcess p;
    p.start(udevadm, {"verify", rulePath()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (err.contains("Unknown command") || err.contains("unknown command"))
        GTEST_SKIP() << "this udevadm has no verify command";
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
}

}  // namespace
