#include "files/file_commands.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"
#include "platform/services.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>
#include <vector>

#include "formats/log_csv.h"
#include "platform/safe_write.h"
#include "files/spreadsheet.h"
#include "platform/codepage.h"
#include "platform/file_name.h"
#include "protocol/waveform_record.h"
#include "files/file_actions.h"
#include "formats/wfm_file.h"

namespace rovozo {

namespace {

constexpr int kFileNotFound = 53;
constexpr int kBadFileName = 52;
constexpr int kInputPastEnd = 62;
constexpr int kTypeMismatch = 13;
constexpr int kPathFileAccess = 75;
constexpr int kDiskFull = 61;
constexpr int kOutOfRange = 9;

QString cell(const Grid& g, int r, int c) { return r < g.rows() && c < g.cols() ? g.textMatrix(r, c) : QString(); }

// A file to load must be an ordinary file: a folder, a pipe or a device of that name
// would fail later or, worse, make the read wait or never end.
std::optional<FileError> notLoadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return FileError{kFileNotFound, QStringLiteral("File not found: ") + path};
    if (!info.isFile()) return FileError{kPathFileAccess, path + QStringLiteral(" is not an ordinary file.")};
    return std::nullopt;
}

}  // namespace

FileCommands::FileCommands(MainForm& form, ChannelState& ch, ScopeState& scope, const LinkSettings& link,
                           Spreadsheet& spreadsheet, FileActions& actions, Clock& clock, Dialogs& dialogs,
                           Beeper* beeper)
    : form_(form),
      ch_(ch),
      scope_(scope),
      link_(link),
      spreadsheet_(spreadsheet),
      actions_(actions),
      clock_(clock),
      dialogs_(dialogs),
      beeper_(beeper) {
    for (int i = 0; i < 2; ++i) {
        form_.cmdSave[i].onClick = [this, i] { cmdSave_Click(i); };
        form_.cmdLoad[i].onClick = [this, i] { cmdLoad_Click(i); };
    }
}

QString FileCommands::stamp() const { return clock_.now().toString(QStringLiteral("yyMMdd_HHmmss")); }

QString FileCommands::baseName(const QString& chosenPath) {
    qsizetype cut = std::max(chosenPath.lastIndexOf(QLatin1Char('/')), chosenPath.lastIndexOf(QLatin1Char('\\')));
    QString name = chosenPath.mid(cut + 1);
    qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString FileCommands::pathFor(const QString& name, const QString& extension) const {
    return link_.ProgramFolder + QLatin1Char('/') + name + extension;
}

QString FileCommands::errorMessage(const FileError& e) {
    return QStringLiteral("Error #: ") + QString::number(e.number) + QStringLiteral("\r\nDescription : ") +
           e.description + QStringLiteral("\r\n\r\n");
}

void FileCommands::inform(const QString& text) {
    dialogs_.message(text, form_.frmMain.caption(), MsgIcon::None, MsgButtons::Ok);
}

void FileCommands::fail(const FileError& e) { inform(errorMessage(e)); }

bool FileCommands::refusedName(const QString& name, const QString& extension) {
    if (isPlainFileName(name + extension)) return false;
    fail({kBadFileName, QStringLiteral("Bad file name: \"%1\" must name a file in the program folder, without "
                                       "\"/\" or \"\\\".")
                            .arg(name)});
    return true;
}

// ---- Save ----

void FileCommands::cmdSave_Click(int index) {
    if (index == 0)
        saveScope();
    else if (index == 1)
        saveLogger();
}

void FileCommands::saveScope() {
    auto& box = form_.txtFn[0];
    if (box.text().isEmpty()) box.setText(QStringLiteral("Wfm_") + stamp());
    if (refusedName(box.text(), QStringLiteral(".wfm"))) return;
    // The next waveform frame is written under the name then in the box.
    scope_.WfmSavePending = true;
}

void FileCommands::saveRequestedWaveform(const protocol::WaveformRecord& record) {
    if (!scope_.WfmSavePending) return;
    scope_.WfmSavePending = false;
    const QString name = form_.txtFn[0].text() + QStringLiteral(".wfm");
    // A name that would leave the program folder is never written (Save refuses it too).
    if (!isPlainFileName(name)) return;
    wfm::writeFile(pathFor(form_.txtFn[0].text(), QStringLiteral(".wfm")), record.bytes().data());
}

QByteArray FileCommands::logText() const {
    const Grid& g = form_.grdLog;
    QByteArray text;
    for (int r = 0; r < g.rows() && !cell(g, r, 0).isEmpty(); ++r) text += logTextLine(logGridRow(g, r));
    return text;
}

void FileCommands::saveLogger() {
    auto& f = form_;
    auto& box = f.txtFn[1];
    if (f.cmbDmod.listIndex() != 0) {
        // A trend mode: the trend file, once the plot is complete.
        if (box.text().isEmpty()) box.setText(QStringLiteral("Trd_") + stamp());
        if (f.barTrd.value() == f.barTrd.max()) actions_.saveTrd();
        return;
    }
    if (!f.optFmt[0].value()) {
        // The workbook; its export shows its own messages.
        if (refusedName(box.text(), QStringLiteral(".xls"))) return;
        QString path = pathFor(box.text(), QStringLiteral(".xls"));
        spreadsheet_.Save_ExcelFile(f, QStringLiteral("grdLog"), path, 1, 0, f.grdLog.rows() - 1, f.grdLog.cols() - 1,
                                    false);
        f.StatusBar1.setPanel(1, path);
        return;
    }
    if (box.text().isEmpty()) box.setText(QStringLiteral("Log_") + stamp());
    QString path = pathFor(box.text(), QStringLiteral(".txt"));
    if (cell(f.grdLog, 1, 0).isEmpty()) {
        inform(QStringLiteral("None Data. Please check again!! "));
        return;
    }
    if (refusedName(box.text(), QStringLiteral(".txt"))) return;
    // The old file is replaced only by a complete new one.
    QString why;
    switch (writeWholeFile(path, logText(), &why)) {
    case WriteFailure::None: break;
    case WriteFailure::Create: fail({kPathFileAccess, why}); return;
    case WriteFailure::Write: fail({kDiskFull, why}); return;
    }
    f.StatusBar1.setPanel(1, path);
    inform(QStringLiteral("Complete Text file: \r\n") + path);
}

// ---- Load ----

void FileCommands::cmdLoad_Click(int index) {
    if (index != 0 && index != 1) return;
    auto& f = form_;
    QString filter, ext;
    if (f.panScon.visible()) {
        filter = QStringLiteral("Scope Data File(*.wfm)|*.wfm");
        ext = QStringLiteral("wfm");
    } else if (f.panTrd.visible()) {
        filter = QStringLiteral("Trend Data File(*.trd)|*.trd");
        ext = QStringLiteral("trd");
    } else if (f.optFmt[0].value()) {
        filter = QStringLiteral("Logger Data Text File(*.txt)|*.txt");
        ext = QStringLiteral("txt");
    } else {
        filter = QStringLiteral("Logger Data Excel File(*.xls)|*.xls");
        ext = QStringLiteral("xls");
    }
    auto chosen = dialogs_.openFile(filter, ext);
    if (!chosen) return;  // Cancel changes nothing
    QString base = baseName(*chosen);
    f.txtFn[index].setText(base);
    if (index == 0)
        loadScope(base);
    else if (f.panTrd.visible())
        loadTrend(base);
    else if (f.optFmt[0].value())
        loadText(base);
    else
        loadWorkbook(base);
}

void FileCommands::loadScope(const QString& base) {
    QString path = pathFor(base, QStringLiteral(".wfm"));
    if (auto e = notLoadable(path)) {
        fail(*e);
        return;
    }
    wfm::ParseResult rec = wfm::readFile(path);
    if (!rec.ok) {
        fail({kTypeMismatch, rec.error});
        return;
    }
    // Stop polling so that the next frame does not replace the loaded waveform.
    if (form_.cmdStart.caption() == QLatin1String("Stop")) form_.cmdStart.click();
    ch_.RxUpdate = true;
    form_.chkMld.setValue(0);
    actions_.showWaveform(protocol::WaveformRecord(rec.bytes));
    ch_.RxUpdate = false;
}

// A missing file is reported before anything is cleared, so that a mistyped choice
// costs neither the plot nor the grid on screen.
void FileCommands::loadTrend(const QString& base) {
    QString path = pathFor(base, QStringLiteral(".trd"));
    if (auto e = notLoadable(path)) {
        fail(*e);
        return;
    }
    // The file is checked whole before the plot changes; a valid one redraws it all.
    QString why;
    if (!actions_.loadTrd(path, &why)) fail({kTypeMismatch, why.isEmpty() ? path : why});
}

// The whole file is read and checked first: a damaged or mistaken file leaves the
// grid as it was, so a load never costs an unsaved recall.
void FileCommands::loadText(const QString& base) {
    QString path = pathFor(base, QStringLiteral(".txt"));
    if (auto e = notLoadable(path)) {
        fail(*e);
        return;
    }
    if (QFileInfo(path).size() > MaxTextFileBytes) {
        fail({kTypeMismatch, QStringLiteral("%1 is too large for a log (more than %2 MiB).")
                                 .arg(path)
                                 .arg(MaxTextFileBytes / (1024 * 1024))});
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail({kPathFileAccess, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString())});
        return;
    }
    std::vector<std::array<QString, 4>> rows;
    QByteArray line;
    bool pendingCr = false;
    auto takeLine = [&]() -> std::optional<FileError> {
        QStringList fields = codepage::decode(line).split(QLatin1Char('\t'));
        line.clear();
        const auto lineNo = static_cast<qsizetype>(rows.size()) + 1;
        if (fields.size() < 4)
            return FileError{kInputPastEnd, QStringLiteral("Line %1 of %2 has fewer than four TAB-separated fields; "
                                                           "nothing was loaded.")
                                                .arg(lineNo)
                                                .arg(path)};
        if (rows.size() >= MaxLoadedRows)
            return FileError{kOutOfRange, QStringLiteral("%1 has more lines than the log grid holds (%2); nothing "
                                                         "was loaded.")
                                              .arg(path)
                                              .arg(MaxLoadedRows)};
        rows.push_back({fields[0], fields[1], fields[2], fields[3]});
        return std::nullopt;
    };
    // Lines end at CR LF, CR or LF; a last line without an ending counts too.
    char buf[16384];
    for (;;) {
        qint64 n = file.read(buf, sizeof buf);
        if (n < 0) {
            fail({kPathFileAccess, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString())});
            return;
        }
        if (n == 0) break;
        for (qint64 i = 0; i < n; ++i) {
            char ch = buf[i];
            if (pendingCr) {
                pendingCr = false;
                if (ch == '\n') continue;
            }
            if (ch == '\r' || ch == '\n') {
                pendingCr = ch == '\r';
                if (auto e = takeLine()) {
                    fail(*e);
                    return;
                }
                continue;
            }
            if (ch == '\0') {
                // A text log never holds NUL: the file is binary or not in an 8-bit code page.
                fail(
                    {kTypeMismatch,
                     QStringLiteral("Line %1 of %2 holds a NUL byte: not a text log.").arg(rows.size() + 1).arg(path)});
                return;
            }
            if (line.size() >= MaxTextLine) {
                fail({kTypeMismatch, QStringLiteral("Line %1 of %2 is too long.").arg(rows.size() + 1).arg(path)});
                return;
            }
            line.append(ch);
        }
    }
    if (!line.isEmpty())
        if (auto e = takeLine()) {
            fail(*e);
            return;
        }
    file.close();

    Grid& g = form_.grdLog;
    g.clear();
    if (g.cols() < 4) g.setCols(4);
    // Row count as adding one row after each line would leave it: at least lines + 1.
    const int n = static_cast<int>(rows.size());
    if (g.rows() <= n) g.setRows(n + 1);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < 4; ++c) g.setTextMatrix(r, c, rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    beep(beeper_);
}

void FileCommands::loadWorkbook(const QString& base) {
    // The import clears the grid only once the workbook has been read; it reports a
    // missing or damaged file itself.
    if (spreadsheet_.Load_ExcelFile(pathFor(base, QStringLiteral(".xls")), form_.grdLog, 1, 4,
                                    Spreadsheet::ClearFirst::Yes))
        beep(beeper_);
}

}  // namespace rovozo
