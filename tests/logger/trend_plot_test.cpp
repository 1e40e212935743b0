#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "logger_fixture.h"
#include "protocol/trend_point.h"
#include "replies/reply_interpreter.h"

using namespace rovozo;
using namespace rovozo::test;
using Line = PictureSurface::Line;
using Style = PictureSurface::Style;

namespace {

struct TrendBase : LoggerFixture {
    QTemporaryDir dir;
    TrendBase() {
        ctx.link.ProgramFolder = dir.path();
        f.txtFn[1].setText("run");
    }
    QString path(const QString& name = "run") const { return dir.path() + "/" + name + ".trd"; }
    static QByteArray read(const QString& p) {
        QFile file(p);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& p, const QByteArray& bytes) {
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void fillAll() {
        for (int i = 0; i < TrendPlot::Points; ++i)
            ctx.trend->drawPoint(i, QStringLiteral("&H%1").arg(0x40 + i % 32, 2, 16, QLatin1Char('0')).toUpper());
    }
};

struct TrendTest : ::testing::Test, TrendBase {};

TEST_F(TrendTest, FrameAndGridAreFixedLines) {
    const auto& fixed = f.picTrd.fixedLines();
    const Color c = colors::White;
    const std::vector<Line> expected = {
        {750, 330, 4350, 330, c, Style::Solid},   {4350, 330, 4350, 2290, c, Style::Solid},
        {4350, 2290, 750, 2290, c, Style::Solid}, {750, 2290, 750, 330, c, Style::Solid},
        {1350, 330, 1350, 2290, c, Style::Dot},   {1950, 330, 1950, 2290, c, Style::Dot},
        {2550, 330, 2550, 2290, c, Style::Dot},   {3150, 330, 3150, 2290, c, Style::Dot},
        {3750, 330, 3750, 2290, c, Style::Dot},   {750, 690, 4350, 690, c, Style::Dot},
        {750, 1290, 4350, 1290, c, Style::Dot},   {750, 1890, 4350, 1890, c, Style::Dot}};
    EXPECT_EQ(fixed, expected);
    EXPECT_TRUE(f.picTrd.lines().empty());
}

TEST_F(TrendTest, ThreePointsDrawTwoRedSegments) {
    EXPECT_TRUE(ctx.trend->drawPoint(0, "&H52"));
    EXPECT_TRUE(f.picTrd.lines().empty());
    EXPECT_TRUE(ctx.trend->drawPoint(1, "&H53"));
    EXPECT_TRUE(ctx.trend->drawPoint(2, "&H52"));
    const std::vector<Line> expected = {{750, 1200, 780, 1230, colors::Red, Style::Solid},
                                        {780, 1230, 810, 1200, colors::Red, Style::Solid}};
    EXPECT_EQ(f.picTrd.lines(), expected);
    EXPECT_EQ(f.barTrd.value(), 2);
    EXPECT_EQ(ctx.log.TrendBuf[1], "&H53");
}

TEST_F(TrendTest, MissingPointUsesTheOldEntryOrZero) {
    ctx.trend->drawPoint(3, "&H55");
    ctx.trend->drawPoint(5, "&H2A");
    ASSERT_EQ(f.picTrd.lines().size(), 2u);
    EXPECT_EQ(f.picTrd.lines()[1], (Line{870, -1260, 900, 0, colors::Red, Style::Solid}));
}

class BadIndexTest : public ::testing::TestWithParam<int>, public TrendBase {};

TEST_P(BadIndexTest, IndexOutsideThePlotChangesNothing) {
    ctx.trend->drawPoint(7, "&H10");
    EXPECT_FALSE(ctx.trend->drawPoint(GetParam(), "&H20"));
    EXPECT_EQ(f.barTrd.value(), 7);
    EXPECT_EQ(f.picTrd.lines().size(), 1u);
    for (const auto& e : ctx.log.TrendBuf) EXPECT_NE(e, "&H20");
}

INSTANTIATE_TEST_SUITE_P(Indices, BadIndexTest, ::testing::Values(-1, 120, 999));

class BadValueTest : public ::testing::TestWithParam<const char*>, public TrendBase {};

TEST_P(BadValueTest, ValueThatIsNotHexIsStoredButDrawsNoSegmentTouchingIt) {
    ctx.trend->drawPoint(0, "&H40");
    EXPECT_FALSE(ctx.trend->drawPoint(1, GetParam()));
    EXPECT_EQ(ctx.log.TrendBuf[1], GetParam());
    EXPECT_EQ(f.barTrd.value(), 1);
    EXPECT_FALSE(ctx.trend->drawPoint(2, "&H41"));
    EXPECT_TRUE(ctx.trend->drawPoint(3, "&H42"));
    EXPECT_EQ(f.picTrd.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, BadValueTest,
                         ::testing::Values("&HZZ", "&H4\x03", "&H", "&H4G", "52", "&H123", "&H-1"));

TEST_F(TrendTest, EntryValuesAndStoredForm) {
    struct Case {
        const char* entry;
        std::optional<int> value;
        const char* stored;
    };
    for (const Case& c :
         {Case{"&H52", 0x52, "&H52"}, Case{"&hff", 255, "&HFF"}, Case{"&H5", 5, "&H05"}, Case{"", 0, ""},
          Case{"&H", std::nullopt, "&H"}, Case{"H52", std::nullopt, "H52"}, Case{"&H 5", std::nullopt, "&H 5"}}) {
        EXPECT_EQ(protocol::trendEntryValue(QString::fromLatin1(c.entry)), c.value) << c.entry;
        EXPECT_EQ(TrendPlot::normalizedEntry(c.entry), c.stored) << c.entry;
    }
}

TEST_F(TrendTest, RestartErasesAndResetsTheBarButKeepsTheBuffer) {
    ctx.trend->drawPoint(0, "&H52");
    ctx.trend->drawPoint(1, "&H53");
    ctx.trend->restart();
    EXPECT_TRUE(f.picTrd.lines().empty());
    EXPECT_EQ(f.picTrd.fixedLines().size(), 12u);
    EXPECT_EQ(f.barTrd.value(), 0);
    EXPECT_EQ(ctx.log.TrendBuf[1], "&H53");
}

TEST_F(TrendTest, SaveWritesTheLabelsAndAllEntries) {
    f.vdtrd[7].setCaption("+0.000V");
    f.vdtrd[1].setCaption(QString::fromLatin1("100m\xB5V"));
    f.vdtrd[3].setCaption("2Min");
    ctx.log.TrendBuf[0] = "&H52";
    ctx.log.TrendBuf[1] = "&h7";
    ctx.log.TrendBuf[119] = "&HA0";
    ctx.log.TrendBuf[5] = "&HZZ";
    ASSERT_TRUE(ctx.trend->saveTrd());
    const QByteArray bytes = read(path());
    QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 124);  // 123 lines, each ended by CR LF
    EXPECT_TRUE(lines.back().isEmpty());
    for (int k = 0; k < 123; ++k) ASSERT_TRUE(lines[k].endsWith('\r')) << k;
    EXPECT_EQ(lines[0], "+0.000V\r");
    EXPECT_EQ(lines[1], "100m\xB5V\r");
    EXPECT_EQ(lines[2], "2Min\r");
    EXPECT_EQ(lines[3], "&H52\r");
    EXPECT_EQ(lines[4], "&H07\r");  // written in the uniform form
    EXPECT_EQ(lines[5], "\r");      // never received
    EXPECT_EQ(lines[8], "\r");      // not a value: cannot be drawn, kept out of the file
    EXPECT_EQ(lines[122], "&HA0\r");
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(TrendTest, LastPointFromTheInstrumentWritesTheFile) {
    f.panTrd.setVisible(true);
    for (int i = 0; i < 119; ++i)
        ctx.replies->dspSinf(QStringLiteral("drt:%1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(0x50 + i % 8, 2, 16));
    EXPECT_FALSE(QFile::exists(path()));
    ctx.replies->dspSinf(QStringLiteral("drt:119 5a"));
    EXPECT_EQ(f.picTrd.lines().size(), 119u);
    const QList<QByteArray> lines = read(path()).split('\n');
    ASSERT_EQ(lines.size(), 124);
    EXPECT_EQ(lines[3], "&H50\r");
    EXPECT_EQ(lines[122], "&H5A\r");  // the uniform form, whatever case came in
}

TEST_F(TrendTest, PromptNameIsUsedAsTyped) {
    f.txtFn[1].setText("File Name");
    ASSERT_TRUE(ctx.trend->saveTrd());
    EXPECT_TRUE(QFile::exists(path("File Name")));
}

struct SaveFailureCase {
    const char* name;
    const char* box;
    bool missingFolder;
    bool pipe = false;  // a named pipe has the file's name
};

class SaveFailureTest : public ::testing::TestWithParam<SaveFailureCase>, public TrendBase {};

TEST_P(SaveFailureTest, FailureNamesTheFileAndWritesNothing) {
    f.txtFn[1].setText(GetParam().box);
    if (GetParam().missingFolder) ctx.link.ProgramFolder = dir.path() + "/gone";
    const QString target = ctx.trend->filePath();
    if (GetParam().pipe) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    EXPECT_FALSE(ctx.trend->saveTrd());
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.contains(target)) << fakes.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(fakes.dialogs.shown[0].text.startsWith("Error #: "));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    if (GetParam().pipe) {
        EXPECT_FALSE(QFileInfo(target).isFile()) << "the pipe is still a pipe";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailureTest,
                         ::testing::Values(SaveFailureCase{"MissingFolder", "run", true},
                                           SaveFailureCase{"NameWithSlash", "../run", false},
                                           SaveFailureCase{"NameWithBackslash", "a\\b", false},
                                           SaveFailureCase{"NamedPipe", "run", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that fails part way (the file-size limit stands in for a full disk or a
// folder that refuses writes, which a test running as root cannot arrange).
TEST_F(TrendTest, FailedWriteKeepsTheExistingFile) {
    write(path(), "old file\r\n");
    fillAll();
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ctx.trend->saveTrd();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(read(path()), "old file\r\n");
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_TRUE(fakes.dialogs.shown[0].text.contains(path()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(TrendTest, LastPointAfterSaveRoundTripsThroughLoad) {
    f.vdtrd[7].setCaption("0.5V");
    f.vdtrd[1].setCaption("200mV");
    f.vdtrd[3].setCaption("1Hour");
    fillAll();
    ASSERT_TRUE(ctx.trend->saveTrd());
    const auto saved = ctx.log.TrendBuf;
    const auto drawn = f.picTrd.lines();

    LoggerFixture other;
    other.ctx.log.TrendBuf[3] = "&H11";
    QString error;
    ASSERT_TRUE(other.ctx.trend->loadTrd(path(), &error)) << error.toStdString();
    EXPECT_EQ(other.ctx.log.TrendBuf, saved);
    EXPECT_EQ(other.f.picTrd.lines(), drawn);
    EXPECT_EQ(other.f.picTrd.lines().size(), 119u);
    EXPECT_EQ(other.f.barTrd.value(), 119);
    EXPECT_EQ(other.f.vdtrd[7].caption(), "0.5V");
    EXPECT_EQ(other.f.vdtrd[1].caption(), "200mV");
    EXPECT_EQ(other.f.vdtrd[2].caption(), "200mV");
    EXPECT_EQ(other.f.vdtrd[3].caption(), "1Hour");
}

TEST_F(TrendTest, LoadAcceptsLineFeedsAndShortHexAndStoresTheUniformForm) {
    QByteArray text = "0V\n1V\n20Sec\n&h5\n";
    for (int i = 1; i < 120; ++i) text += "\n";
    write(path(), text);
    ASSERT_TRUE(ctx.trend->loadTrd(path()));
    EXPECT_EQ(ctx.log.TrendBuf[0], "&H05");
    EXPECT_EQ(ctx.log.TrendBuf[1], "");
    // Empty entries count as 0: the first segment runs from value 5 to value 0.
    EXPECT_EQ(f.picTrd.lines()[0], (Line{750, -1110, 780, -1260, colors::Red, Style::Solid}));
}

struct MalformedCase {
    const char* name;
    std::function<QByteArray()> content;  // empty function: no file at all
};

QByteArray trendText(int values, const QByteArray& value = "&H40") {
    QByteArray t = "0V\r\n1V\r\n20Sec\r\n";
    for (int i = 0; i < values; ++i) t += value + "\r\n";
    return t;
}

class MalformedTest : public ::testing::TestWithParam<MalformedCase>, public TrendBase {};

TEST_P(MalformedTest, MalformedFileIsRefusedAndChangesNothing) {
    if (GetParam().content) write(path(), GetParam().content());
    ctx.trend->drawPoint(0, "&H30");
    ctx.trend->drawPoint(1, "&H31");
    f.vdtrd[7].setCaption("keep");
    const auto buf = ctx.log.TrendBuf;
    QString error;
    EXPECT_FALSE(ctx.trend->loadTrd(path(), &error));
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    EXPECT_EQ(ctx.log.TrendBuf, buf);
    EXPECT_EQ(f.picTrd.lines().size(), 1u);
    EXPECT_EQ(f.barTrd.value(), 1);
    EXPECT_EQ(f.vdtrd[7].caption(), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedTest,
    ::testing::Values(MalformedCase{"Missing", {}}, MalformedCase{"Empty", [] { return QByteArray(); }},
                      MalformedCase{"OneValueShort", [] { return trendText(119); }},
                      MalformedCase{"NotHex", [] { return trendText(120, "&HXY"); }},
                      MalformedCase{"Decimal", [] { return trendText(120, "82"); }},
                      MalformedCase{"WaveformFile", [] { return trendText(286, "128"); }},
                      MalformedCase{"ExtraContent", [] { return trendText(120) + "&H40\r\n"; }},
                      MalformedCase{"Binary", [] { return trendText(120).replace('V', '\0'); }},
                      MalformedCase{"Huge", [] { return QByteArray(TrendPlot::MaxFileBytes + 10, '\n'); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
