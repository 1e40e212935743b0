// How the program ends: the window's close box through the real close event, and the
// program itself run with the options that end it by themselves.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/window_program.h"
#include "link/ini.h"
#include "app/startup.h"
#include "support/fakes.h"
#include "ui/main_window.h"
#include "ui/status_panel.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rovozo::ui {
namespace {

QByteArray iniText(const char* comPort, const char* baud) {
    return QByteArray("[Caption]\nCaption=Handheld Scope Meter\n[System ID]\nSystem ID=R7710\n[ProductId]\n"
                      "ProductId=-8191\n[Tabs]\nTabs=2\n[ComPort]\nComPort=") +
           comPort + "\n[BaudRate]\nBaudRate=" + baud + "\n";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CloseCase {
    const char* name;
    const char* comPort;
    std::optional<MsgResult> answer;  // nothing: no question expected
    const char* savedPort;            // ComPort in the file afterwards
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseBox : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseBox, AsksToSaveASerialLinkThenEnds) {
    const CloseCase& c = GetParam();
    QTemporaryDir dir;
    const QString iniPath = dir.path() + "/rovozo.ini";
    writeFile(iniPath, iniText(c.comPort, *c.comPort == '0' ? "" : "9600"));
    test::FakeServices fakes;
    WindowProgram ctx(fakes.services());
    ctx.link.ProgramFolder = dir.path();
    MainWindow window(ctx);
    ASSERT_TRUE(ctx.startup->Form_Load());
    window.show();
    if (*c.comPort != '0') {
        // Where the user sees the port, the device behind it.
        EXPECT_EQ(window.statusPanel(2)->text(), "COM1:9600");
        EXPECT_EQ(window.statusPanel(2)->toolTip(), "/dev/ttyS0");
        ctx.link.ComPort = "3";  // as after a search that found the instrument there
    }
    if (c.answer) fakes.dialogs.answers = {*c.answer};

    EXPECT_TRUE(window.close());

    if (c.answer) {
        ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
        EXPECT_EQ(fakes.dialogs.shown[0].text, "     Save as Default ?");
        EXPECT_EQ(fakes.dialogs.shown[0].title, "Exit");
        EXPECT_EQ(fakes.dialogs.shown[0].buttons, MsgButtons::YesNo);
    } else {
        EXPECT_TRUE(fakes.dialogs.shown.empty());
    }
    EXPECT_EQ(ini::GetIni("ComPort", "ComPort", iniPath), c.savedPort);
    EXPECT_TRUE(fakes.terminator.ended);
    EXPECT_EQ(fakes.terminator.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, CloseBox,
                         ::testing::Values(CloseCase{"SerialYes", "1", MsgResult::Yes, "3"},
                                           CloseCase{"SerialNo", "1", MsgResult::No, "1"},
                                           CloseCase{"UsbAsksNothing", "0", std::nullopt, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program itself, in a folder of its own, its four serial ports pointed where
// nothing is (no device of the machine is touched), no display but Qt's offscreen one.
struct RunCase {
    const char* name;
    QByteArray ini;    // empty: a first start
    QStringList args;  // "OUT" stands for a file in the folder
    int exitCode;
    bool picture;  // the screenshot was written
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ProgramRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgramRun, EndsByItselfWithItsStatus) {
    const RunCase& c = GetParam();
    const QString bin = qEnvironmentVariable("ROVOZO_BIN");
    if (bin.isEmpty()) GTEST_SKIP() << "ROVOZO_BIN is not set (run through ctest)";
    QTemporaryDir dir;
    const QString iniPath = dir.path() + "/rovozo.ini";
    if (!c.ini.isEmpty()) writeFile(iniPath, c.ini);
    writeFile(dir.path() + "/plain-file", "x");
    const QString out = dir.path() + "/shot.png";
    QStringList args{"--folder", dir.path()};
    for (int p = 1; p <= 4; ++p) args << "--port" << QString("%1=/nonexistent/rovozo-port%1").arg(p);
    for (QString a : c.args) args << a.replace("OUT", out).replace("UNWRITABLE", dir.path() + "/plain-file/x.png");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(bin, args);
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the program did not end by itself";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode) << program.readAllStandardError().toStdString();
    EXPECT_EQ(QFile::exists(out), c.picture);
    EXPECT_EQ(readFile(iniPath), c.ini) << "nothing is saved, nothing written after a failed start";
}

INSTANTIATE_TEST_SUITE_P(
    Options, ProgramRun,
    ::testing::Values(
        RunCase{"QuitAfterOnSerial", iniText("2", "4800"), {"--quit-after", "300"}, 0, false},
        RunCase{"QuitAfterOnUsb", iniText("0", ""), {"--quit-after", "300"}, 0, false},
        RunCase{"ScreenshotOnSerial", iniText("1", "9600"), {"--screenshot", "OUT"}, 0, true},
        RunCase{"ScreenshotThatCannotBeWritten", iniText("1", "9600"), {"--screenshot", "UNWRITABLE"}, 1, false},
        // Nothing found: "Device Not Found" waits for its OK, which the
        // quit time answers with the failed start's status.
        RunCase{"FirstStartFindingNothing", {}, {"--quit-after", "1500"}, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::ui
