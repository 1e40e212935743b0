// The ".wfm" file: its text, the strict reader, the safe writer and scopeDraw's save.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "link/frame_router.h"
#include "scope/waveform.h"
#include "formats/wfm_file.h"
#include "scope_fixture.h"

namespace rovozo::test {
namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QList<QByteArray> linesOf(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TEST(WfmFormat, OneBlankFramedValuePerCrLfLine) {
    RecordBuilder r;
    const QByteArray text = wfm::format(r.bytes.data());
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), 289);
    EXPECT_EQ(lines[0], " 2 \r");
    EXPECT_EQ(lines[1], " 100 \r");
    EXPECT_EQ(lines[2], " 114 \r");
    EXPECT_EQ(lines[3], " 115 \r");
    EXPECT_TRUE(text.endsWith(" 32 \r\n"));
    r.bytes[100] = 0;
    r.bytes[101] = 255;
    const auto lines2 = linesOf(wfm::format(r.bytes.data()));
    EXPECT_EQ(lines2[100], " 0 \r");
    EXPECT_EQ(lines2[101], " 255 \r");
}

TEST(WfmParse, RoundTripsEveryByteValue) {
    wfm::Record rec{};
    for (int i = 0; i < 289; ++i) rec[static_cast<size_t>(i)] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    const auto r = wfm::parse(wfm::format(rec.data()));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.bytes, rec);
}

QByteArray numbers(int count, const char* sep = "\n", const char* value = "7") {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i) out += sep;
        out += value;
    }
    return out;
}

struct ParseCase {
    const char* name;
    QByteArray text;
    bool ok;
};

class WfmParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WfmParseTable, StrictAboutEverythingButSeparators) {
    const auto& c = GetParam();
    const auto r = wfm::parse(c.text);
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    EXPECT_EQ(r.error.isEmpty(), c.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WfmParseTable,
    ::testing::Values(ParseCase{"LfOnly", numbers(289), true}, ParseCase{"Blanks", numbers(289, "  "), true},
                      ParseCase{"TabsAndCr", numbers(289, "\t\r\n") + "\r\n\r\n", true},
                      ParseCase{"LeadingZeros", numbers(289, " ", "007"), true},
                      ParseCase{"Max", numbers(289, " ", "255"), true}, ParseCase{"Empty", QByteArray(), false},
                      ParseCase{"OnlyBlanks", QByteArray("  \r\n "), false}, ParseCase{"TooFew", numbers(288), false},
                      ParseCase{"TooMany", numbers(290), false}, ParseCase{"Above255", numbers(288) + "\n256", false},
                      ParseCase{"HugeNumber", "99999999999999999999\n" + numbers(288), false},
                      ParseCase{"Negative", "-1\n" + numbers(288), false},
                      ParseCase{"Plus", "+1\n" + numbers(288), false},
                      ParseCase{"Decimal", "1.5\n" + numbers(288), false},
                      ParseCase{"Letter", numbers(100) + "\n1a\n" + numbers(188), false},
                      ParseCase{"Comma", numbers(289, ","), false},
                      ParseCase{"NulByte", numbers(288) + QByteArray("\n1\0", 3), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WfmReadFile, MissingAndOversizedFilesAreErrors) {
    QTemporaryDir dir;
    EXPECT_FALSE(wfm::readFile(dir.filePath("none.wfm")).ok);
    QFile big(dir.filePath("big.wfm"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(200000, ' '));
    big.close();
    const auto r = wfm::readFile(big.fileName());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

// Limits the size of files this process may write, for the duration of a scope.
struct FileSizeLimit {
    rlimit old{};
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
};

TEST(WfmWriteFile, FailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.wfm");
    RecordBuilder good;
    ASSERT_TRUE(wfm::writeFile(path, good.bytes.data()));
    const QByteArray before = readAll(path);

    RecordBuilder other;
    other.a(5, 1);
    {
        FileSizeLimit limit(300);  // the new text (about 1.4 kB) cannot be written
        EXPECT_FALSE(wfm::writeFile(path, other.bytes.data()));
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.wfm"}) << "no temporary file left";
}

TEST(WfmWriteFile, MissingFolderFails) {
    QTemporaryDir dir;
    RecordBuilder r;
    EXPECT_FALSE(wfm::writeFile(dir.filePath("no/such/x.wfm"), r.bytes.data()));
}

struct ScopeDrawSave : ::testing::Test {
    ScopeFixture fx;
    ScopeDrawSave() {
        fx.ctx->waveform->tokenSink = [](const QString&) {};
        fx.form().chkVof[0].setValue(1);
        fx.form().chkVof[1].setValue(1);
    }
    void frame(const RecordBuilder& r) {
        r.into(*fx.ctx);
        fx.ctx->ch.RxUpdate = true;
        fx.ctx->router->onWaveformFrame();
        fx.ctx->ch.RxUpdate = false;
    }
    QString path(const QString& name) const { return fx.ctx->link.ProgramFolder + "/" + name + ".wfm"; }
};

TEST_F(ScopeDrawSave, OnlyTheFirstFrameAfterTheRequestIsWritten) {
    fx.form().txtFn[0].setText("Wfm_071221_092705");
    fx.ctx->scope.WfmSavePending = true;
    RecordBuilder first, second;
    second.a(0, 9).setText(279, "second    ");
    frame(first);
    EXPECT_FALSE(fx.ctx->scope.WfmSavePending);
    const QByteArray written = readAll(path("Wfm_071221_092705"));
    frame(second);
    EXPECT_EQ(readAll(path("Wfm_071221_092705")), written);
    const auto lines = linesOf(written);
    ASSERT_EQ(lines.size(), 289);
    EXPECT_EQ(lines[0].trimmed(), "2");
    EXPECT_EQ(lines[1].trimmed(), "100");
    EXPECT_EQ(lines[2].trimmed(), "114");
    EXPECT_EQ(lines[3].trimmed(), "115");
    const auto parsed = wfm::parse(written);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.bytes, first.bytes);
    EXPECT_EQ(fx.form().lblDmm.caption(), "second    ") << "the second frame is still shown";
}

TEST_F(ScopeDrawSave, MemoryPagesAreSavedToo) {
    fx.form().txtFn[0].setText("page");
    fx.ctx->scope.WfmSavePending = true;
    RecordBuilder r;
    r.setText(1, "mem");
    frame(r);
    const auto lines = linesOf(readAll(path("page")));
    ASSERT_EQ(lines.size(), 289);
    EXPECT_EQ(lines[1].trimmed(), "109");
}

TEST_F(ScopeDrawSave, EmptyNameGivesDotWfm) {
    fx.form().txtFn[0].setText("");
    fx.ctx->scope.WfmSavePending = true;
    frame(RecordBuilder());
    EXPECT_TRUE(QFile::exists(path("")));
}

TEST_F(ScopeDrawSave, UnwritableNameIsQuietAndLaterSavesWork) {
    fx.form().txtFn[0].setText("no/such/folder/x");
    fx.ctx->scope.WfmSavePending = true;
    RecordBuilder r;
    frame(r);
    EXPECT_FALSE(fx.ctx->scope.WfmSavePending) << "the request is consumed";
    EXPECT_TRUE(fx.fakes.dialogs.shown.empty());
    EXPECT_EQ(fx.form().picScope.lines().size(), 248u) << "the display stands";
    fx.form().txtFn[0].setText("ok");
    fx.ctx->scope.WfmSavePending = true;
    frame(r);
    EXPECT_TRUE(QFile::exists(path("ok")));
}

TEST_F(ScopeDrawSave, FailedSaveKeepsTheOldFileAndShowsNothing) {
    fx.form().txtFn[0].setText("same");
    fx.ctx->scope.WfmSavePending = true;
    RecordBuilder first;
    frame(first);
    const QByteArray before = readAll(path("same"));
    ASSERT_FALSE(before.isEmpty());
    fx.ctx->scope.WfmSavePending = true;
    RecordBuilder second;
    second.a(1, 1);
    {
        FileSizeLimit limit(300);
        frame(second);
    }
    EXPECT_EQ(readAll(path("same")), before);
    EXPECT_TRUE(fx.fakes.dialogs.shown.empty());
    EXPECT_FALSE(fx.ctx->scope.WfmSavePending);
}

TEST_F(ScopeDrawSave, NoRequestWritesNothing) {
    fx.form().txtFn[0].setText("nothing");
    frame(RecordBuilder());
    EXPECT_TRUE(QDir(fx.ctx->link.ProgramFolder).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace rovozo::test
