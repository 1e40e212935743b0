#pragma once
// A whole program context over fake services and a temporary program folder, with
// the four Load paths driven through their buttons, makers of good files of each
// kind, and a record of what the user was shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/window_program.h"
#include "files/file_commands.h"
#include "files/spreadsheet.h"
#include "logger/trend_plot.h"
#include "formats/xls_writer.h"
#include "replies/label_tables.h"
#include "scope/scope_measurements.h"
#include "formats/wfm_file.h"
#include "support/fakes.h"

namespace rovozo::test {

enum class Loader { Wfm, Trd, Txt, Xls };

inline const char* extensionOf(Loader l) {
    switch (l) {
    case Loader::Wfm: return ".wfm";
    case Loader::Trd: return ".trd";
    case Loader::Txt: return ".txt";
    case Loader::Xls: return ".xls";
    }
    return "";
}

// Good files of each kind, as the program itself writes them.
namespace good {

inline wfm::Record record(int seed = 0) {
    wfm::Record r{};
    r[0] = 2;
    r[1] = 'd';
    r[2] = 'r';
    r[3] = 's';
    for (int i = 4; i < 279; ++i) r[i] = static_cast<std::uint8_t>((i * 7 + seed) % 240);
    const char* meter = " 12.34 mV ";
    for (int i = 0; i < 10; ++i) r[279 + i] = static_cast<std::uint8_t>(meter[i]);
    return r;
}
inline QByteArray wfmText(int seed = 0) { return wfm::format(record(seed).data()); }

inline QString trendEntry(int i, int seed = 0) {
    return QStringLiteral("&H%1").arg(60 + (i + seed) % 50, 2, 16, QLatin1Char('0')).toUpper();
}
// The three labels and 120 entries, joined by `eol`.
inline QByteArray trdText(const QByteArray& eol = "\r\n", int seed = 0) {
    QByteArray t = "+5" + eol + "+20mV" + eol + "1Min" + eol;
    for (int i = 0; i < TrendPlot::Points; ++i) t += trendEntry(i, seed).toLatin1() + eol;
    return t;
}

inline QByteArray txtHeadings() { return "  R/No\tTime\tReading\t    Remarks"; }
inline QByteArray txtRow(int n) {
    return QStringLiteral("%1\t09:27:%2\t %3V \tDCV")
        .arg(n, 5, 10, QLatin1Char('0'))
        .arg(n % 60, 2, 10, QLatin1Char('0'))
        .arg(n * 0.5, 0, 'f', 3)
        .toLatin1();
}
inline QByteArray txtText(int rows = 3, const QByteArray& eol = "\r\n") {
    QByteArray t = txtHeadings() + eol;
    for (int n = 1; n <= rows; ++n) t += txtRow(n) + eol;
    return t;
}

// A workbook as the export writes it: headings, then `rows` log rows.
inline QByteArray workbook(int rows = 3) {
    xls::Workbook wb;
    const char* h[] = {"  R/No", "Time", "Reading", "    Remarks"};
    for (int c = 0; c < 4; ++c) wb.setText(0, c, h[c], true);
    for (int n = 1; n <= rows; ++n) {
        wb.setNumber(n, 0, n);
        wb.setTime(n, 1, (9 * 3600 + 27 * 60 + n % 60) / 86400.0);
        wb.setText(n, 2, QStringLiteral(" %1V ").arg(n * 0.5, 0, 'f', 3));
        wb.setText(n, 3, QStringLiteral("DCV"));
    }
    return wb.toBytes();
}

}  // namespace good

class BadFileRig {
public:
    BadFileRig() {
        ctx = std::make_unique<WindowProgram>(fakes.services());
        ctx->labels->initList();
        ctx->link.ProgramFolder = dir.path();
    }

    MainForm& form() { return ctx->form; }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString pathOf(Loader l, const QString& base) const { return path(base + QLatin1String(extensionOf(l))); }

    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Shows what each Load path needs on screen and presses its Load button, the file
    // chosen in another folder (only its base name counts).
    void load(Loader l, const QString& base) {
        MainForm& f = form();
        const bool scope = l == Loader::Wfm;
        f.panScon.setVisible(scope);
        f.panTrd.setVisible(l == Loader::Trd);
        ctx->ch.RxUpdate = true;  // picking the format sends nothing
        f.optFmt[l == Loader::Xls ? 1 : 0].setValue(true);
        ctx->ch.RxUpdate = false;
        fakes.dialogs.files.push_back(QStringLiteral("/elsewhere/") + base + QLatin1String(extensionOf(l)));
        f.cmdLoad[scope ? 0 : 1].click();
    }

    const std::vector<ShownMessage>& shown() const { return fakes.dialogs.shown; }
    std::string messages() const {
        std::string s;
        for (const auto& m : shown()) s += "[" + m.title.toStdString() + "] " + m.text.toStdString() + "\n";
        return s;
    }

    FakeServices fakes;
    QTemporaryDir dir;
    std::unique_ptr<WindowProgram> ctx;
};

// A named pipe at `path` whose far end writes `bytes` once somebody opens it for
// reading. A loader that wrongly opens the pipe gets those bytes and an end of file
// instead of waiting forever; the destructor ends the far end either way.
class PipeFile {
public:
    PipeFile(const QString& path, QByteArray bytes) : path_(QFile::encodeName(path)) {
        ok_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (!ok_) return;
        writer_ = std::thread([this, bytes] {
            const int fd = ::open(path_.constData(), O_WRONLY);
            if (fd < 0) return;
            if (::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) < 0) {}
            ::close(fd);
        });
    }
    ~PipeFile() {
        if (!writer_.joinable()) return;
        // Opening the reading end lets a writer still waiting in open() go on.
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (fd >= 0) ::close(fd);
    }
    PipeFile(const PipeFile&) = delete;
    PipeFile& operator=(const PipeFile&) = delete;
    bool ok() const { return ok_; }

private:
    QByteArray path_;
    bool ok_ = false;
    std::thread writer_;
};

}  // namespace rovozo::test
