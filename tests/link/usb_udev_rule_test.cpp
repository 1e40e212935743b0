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

const std::set<QString> InstrumentProducts{"e001", "e002", "e003", "e004"};

QString rulePath() {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../packaging/udev/70-rovozo.rules";
}

// Empty when every rule line matches hidraw nodes of one instrument product and does
// nothing but tag them for the seat's user, and all four products are covered;
// otherwise what is wrong.
std::string checkRules(const QString& text) {
    static const QRegularExpression pair(QStringLiteral(R"re(^\s*([A-Za-z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*$)re"));
    std::set<QString> products;
    int lineNo = 0;
    for (const QString& raw : text.split('\n')) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.endsWith('\\')) return "line " + std::to_string(lineNo) + ": continued lines are not expected";
        QString subsystem, vendor, product;
        bool tagged = false;
        for (const QString& part : line.split(',')) {
            const auto m = pair.match(part);
            if (!m.hasMatch()) return "line " + std::to_string(lineNo) + ": cannot read '" + part.toStdString() + "'";
            const QString key = m.captured(1), op = m.captured(2), value = m.captured(3);
            if (key == "SUBSYSTEM" && op == "==") subsystem = value;
            else if (key == "ATTRS{idVendor}" && op == "==") vendor = value;
            else if (key == "ATTRS{idProduct}" && op == "==") product = value;
            else if (key == "TAG" && op == "+=" && value == "uaccess") tagged = true;
            else return "line " + std::to_string(lineNo) + ": unexpected '" + part.trimmed().toStdString() + "'";
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (subsystem != "hidraw") return where + "not limited to hidraw";
        if (vendor != "10c4") return where + "vendor is not 10c4";
        if (!InstrumentProducts.count(product)) return where + "product '" + product.toStdString() + "' is not the instrument's";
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
    const QString good =
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e001\", TAG+=\"uaccess\"\n"
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e002\", TAG+=\"uaccess\"\n"
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e003\", TAG+=\"uaccess\"\n";
    ASSERT_NE(checkRules(good), "") << "three products are not enough";
    const QString text = good + QString::fromUtf8(GetParam().text);
    EXPECT_NE(checkRules(text), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UdevRuleCheckTest,
    ::testing::Values(
        BadRule{"AnyProduct", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", TAG+=\"uaccess\"\n"},
        BadRule{"OtherProduct", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e005\", TAG+=\"uaccess\"\n"},
        BadRule{"OtherVendor", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c5\", ATTRS{idProduct}==\"e004\", TAG+=\"uaccess\"\n"},
        BadRule{"WorldWritable", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e004\", MODE=\"0666\"\n"},
        BadRule{"AnySubsystem", "ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e004\", TAG+=\"uaccess\"\n"},
        BadRule{"NoGrant", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e004\"\n"},
        BadRule{"Unreadable", "SUBSYSTEM==\"hidraw\" ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"e004\", TAG+=\"uaccess\"\n"}),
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
