#pragma once
// The trend plot (form.picTrd, form.barTrd, form.vdtrd) and the ".trd" file.
// TrendBuf (ctx.log) holds each point as text: "&H" and two hex digits, or empty for
// a point never received (drawn as 0); protocol/trend_point reads its values. Point i with value v sits at
// x = 750 + 30*i, y = 30*v - 1260 twips.
#include <QString>

#include "formats/trend_file.h"

namespace rovozo {

class Dialogs;
struct LinkSettings;
struct LoggerState;
struct MainForm;

class TrendPlot {
public:
    static constexpr int Points = trendfile::Points;  // indices 0..119
    static constexpr int LastPoint = Points - 1;
    static constexpr int FileLines = 3 + Points;
    // Largest ".trd" file the loader reads; a real one is well under 1 KiB.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    // `dialogs` may be null: a failed save is then not told.
    TrendPlot(MainForm& form, LoggerState& log, const LinkSettings& link, Dialogs* dialogs);

    // Writes the ".trd" file to ProgramFolder/txtFn(1).trd, replacing an existing one
    // only once the new file is complete. A failure shows a message naming the file
    // and leaves any earlier file as it was. Returns whether the file was written.
    bool saveTrd();

    // Erases the plot and sets barTrd to 0. TrendBuf keeps its entries.
    void restart();

    // Stores one point, moves barTrd to it and draws the segment from point i-1.
    // An index outside 0..119 changes nothing and returns false; so does an entry
    // that is not a value (the text is stored, no segment is drawn).
    bool drawPoint(int index, const QString& valueText);

    // Draws the segment from point i-1 to point i from TrendBuf. Returns false and
    // draws nothing when i is outside 1..119 or either entry is not a value.
    bool drawSegment(int index);

    // Reads a ".trd" file: labels into vdtrd(7), (1)/(2), (3); the 120 entries into
    // TrendBuf as "&H" + two upper-case hex digits; redraws the 119 segments and
    // leaves barTrd at 119. A file that cannot be read or is not a trend file
    // changes nothing and returns false with the reason in *error.
    bool loadTrd(const QString& path, QString* error = nullptr);

    // An entry in the stored form: "&H" + two upper-case hex digits, "" for empty,
    // anything that is not a value unchanged.
    static QString normalizedEntry(const QString& entry);
    static int pointX(int index) { return 750 + 30 * index; }
    static int pointY(int value) { return 30 * value - 1260; }

    // The file's path for the current txtFn(1).
    QString filePath() const;

private:
    void drawFrame();

    MainForm& form_;
    LoggerState& log_;
    const LinkSettings& link_;
    Dialogs* dialogs_;
};

}  // namespace rovozo
