#pragma once
// A fresh program context with fake services and a temporary program folder, and
// helpers to fill the log grid and read files back.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "app/window_program.h"
#include "files/file_commands.h"
#include "files/qt_print.h"
#include "replies/label_tables.h"
#include "support/fake_printer.h"
#include "support/fakes.h"

namespace rovozo::test {

struct LogRowText {
    QString no, time, reading, remark;
};

class FilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Services s = fakes.services();
        s.printer = &printer;
        ctx = std::make_unique<WindowProgram>(s);
        ctx->labels->initList();
        ctx->link.ProgramFolder = dir.path();
        setHeadings();
    }

    MainForm& form() { return ctx->form; }
    QString folderPath(const QString& name) const { return dir.path() + "/" + name; }

    void setHeadings() {
        Grid& g = ctx->form.grdLog;
        const char* h[] = {"  R/No", "Time", "Reading", "    Remarks"};
        for (int c = 0; c < 4; ++c) g.setTextMatrix(0, c, h[c]);
    }
    // Rows 1.. of the log grid; the grid grows when needed.
    void fillLog(const std::vector<LogRowText>& rows) {
        Grid& g = ctx->form.grdLog;
        if (g.rows() < static_cast<int>(rows.size()) + 2) g.setRows(static_cast<int>(rows.size()) + 2);
        for (size_t i = 0; i < rows.size(); ++i) {
            int r = static_cast<int>(i) + 1;
            g.setTextMatrix(r, 0, rows[i].no);
            g.setTextMatrix(r, 1, rows[i].time);
            g.setTextMatrix(r, 2, rows[i].reading);
            g.setTextMatrix(r, 3, rows[i].remark);
        }
    }
    std::vector<LogRowText> gridRows(int from, int count) {
        std::vector<LogRowText> out;
        Grid& g = ctx->form.grdLog;
        for (int r = from; r < from + count; ++r)
            out.push_back({g.textMatrix(r, 0), g.textMatrix(r, 1), g.textMatrix(r, 2), g.textMatrix(r, 3)});
        return out;
    }
    // Selects a logger mode without sending anything to the instrument.
    void setMode(int index) {
        ctx->ch.RxUpdate = true;
        ctx->form.cmbDmod.setListIndex(index);
        ctx->ch.RxUpdate = false;
    }
    void showLoggerTab(bool trend = false) {
        ctx->form.panScon.setVisible(false);
        ctx->form.panTrd.setVisible(trend);
    }
    void selectFormat(int i) {
        ctx->ch.RxUpdate = true;
        ctx->form.optFmt[i].setValue(true);
        ctx->ch.RxUpdate = false;
    }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }
    const std::vector<ShownMessage>& shown() const { return fakes.dialogs.shown; }
    QString lastMessage() const { return shown().empty() ? QString() : shown().back().text; }
    void chooseFile(const QString& path) { fakes.dialogs.files.push_back(path); }

    FakeServices fakes;
    FakePrinter printer;
    QTemporaryDir dir;
    std::unique_ptr<WindowProgram> ctx;
};

inline bool operator==(const LogRowText& a, const LogRowText& b) {
    return a.no == b.no && a.time == b.time && a.reading == b.reading && a.remark == b.remark;
}
inline void PrintTo(const LogRowText& r, std::ostream* os) {
    *os << "{" << r.no.toStdString() << "|" << r.time.toStdString() << "|" << r.reading.toStdString() << "|"
        << r.remark.toStdString() << "}";
}

}  // namespace rovozo::test
