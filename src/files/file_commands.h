#pragma once
// The Save and Load buttons of both tabs: file naming, the choice of file type by
// tab and mode, the ".txt" log file, and loading ".wfm", ".trd", ".txt" and ".xls"
// files from the program folder.
#include <QString>

namespace rovozo {

namespace protocol {
class WaveformRecord;
}

class Beeper;
class Clock;
class Dialogs;
class FileActions;
class Spreadsheet;
struct ChannelState;
struct LinkSettings;
struct MainForm;
struct ScopeState;
class Grid;

// A failure of a file command: a number (in the traditional numbering of file
// errors, e.g. 53 file not found) and a description for the user.
struct FileError {
    int number = 0;
    QString description;
};

class FileCommands {
public:
    // Most rows the log grid takes from a file (headings included); the grid keeps one
    // empty row below them, so it never exceeds the 65 536 rows a workbook holds.
    static constexpr int MaxLoadedRows = 65535;
    // Longest line of a ".txt" log accepted; real lines are about 40 characters.
    static constexpr int MaxTextLine = 64 * 1024;
    // Largest ".txt" log read: a full grid of real rows is a few MiB; the bound keeps a
    // file of long lines from filling memory before the row limit is reached.
    static constexpr qint64 MaxTextFileBytes = 64LL * 1024 * 1024;

    // `actions` reaches the scope screen and the trend plot; `beeper` may be null.
    FileCommands(MainForm& form, ChannelState& ch, ScopeState& scope, const LinkSettings& link,
                 Spreadsheet& spreadsheet, FileActions& actions, Clock& clock, Dialogs& dialogs, Beeper* beeper);
    void cmdSave_Click(int index);
    void cmdLoad_Click(int index);
    // A whole waveform record has just been shown: when the Scope tab's Save asked for
    // it, writes it as txtFn(0) ".wfm" in the program folder. The request is consumed
    // first; a failed write is quiet (the display stands, an old file stays).
    void saveRequestedWaveform(const protocol::WaveformRecord& record);

    // "yymmdd_hhmmss" of the clock's current local time.
    QString stamp() const;
    // The part after the last "/" or "\" of a chosen path, then before its first ".".
    static QString baseName(const QString& chosenPath);
    // ProgramFolder + "/" + name + extension (".txt" etc.).
    QString pathFor(const QString& name, const QString& extension) const;
    // The ".txt" content of the log grid: rows from 0 up to the first row whose column 0
    // is empty, TAB-separated, times as hh:mm:ss, CR LF, Windows-1252 bytes.
    QByteArray logText() const;
    // The "Error #: ..." message of a failure.
    static QString errorMessage(const FileError& e);

private:
    void saveScope();
    void saveLogger();
    void loadScope(const QString& base);
    void loadTrend(const QString& base);
    void loadText(const QString& base);
    void loadWorkbook(const QString& base);
    void inform(const QString& text);
    void fail(const FileError& e);
    // Shows the bad-name error and returns true when name + extension is no plain
    // file name: every file type goes by the same rule.
    bool refusedName(const QString& name, const QString& extension);

    MainForm& form_;
    ChannelState& ch_;
    ScopeState& scope_;
    const LinkSettings& link_;
    Spreadsheet& spreadsheet_;
    FileActions& actions_;
    Clock& clock_;
    Dialogs& dialogs_;
    Beeper* beeper_;
};

}  // namespace rovozo
