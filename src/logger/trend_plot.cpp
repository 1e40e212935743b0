#include "logger/trend_plot.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"
#include "platform/services.h"

#include <QFile>

#include "formats/trend_file.h"
#include "platform/codepage.h"
#include "platform/file_name.h"
#include "platform/safe_write.h"
#include "protocol/trend_point.h"

namespace rovozo {

namespace {

constexpr Color FrameColor = colors::White;

QString errorText(int number, const QString& description) {
    return QStringLiteral("Error #: %1\r\nDescription : %2\r\n\r\n").arg(number).arg(description);
}

}  // namespace

TrendPlot::TrendPlot(MainForm& form, LoggerState& log, const LinkSettings& link, Dialogs* dialogs)
    : form_(form), log_(log), link_(link), dialogs_(dialogs) {
    drawFrame();
    form_.picTrd.reserve(Points);
}

void TrendPlot::drawFrame() {
    PictureSurface& p = form_.picTrd;
    const int left = 750, right = 4350, top = 330, bottom = 2290;
    p.addFixedLine(left, top, right, top, FrameColor);
    p.addFixedLine(right, top, right, bottom, FrameColor);
    p.addFixedLine(right, bottom, left, bottom, FrameColor);
    p.addFixedLine(left, bottom, left, top, FrameColor);
    for (int x = 1350; x <= 3750; x += 600) p.addFixedLine(x, top, x, bottom, FrameColor, PictureSurface::Style::Dot);
    for (int y : {690, 1290, 1890}) p.addFixedLine(left, y, right, y, FrameColor, PictureSurface::Style::Dot);
}

QString TrendPlot::normalizedEntry(const QString& entry) {
    if (entry.isEmpty()) return entry;
    const auto v = protocol::trendEntryValue(entry);
    return v ? protocol::trendEntry(*v) : entry;
}

void TrendPlot::restart() {
    form_.picTrd.erase();
    form_.picTrd.refresh();
    form_.barTrd.setValue(0);
}

bool TrendPlot::drawSegment(int index) {
    if (index < 1 || index > LastPoint) return false;
    const auto& buf = log_.TrendBuf;
    auto from = protocol::trendEntryValue(buf[index - 1]);
    auto to = protocol::trendEntryValue(buf[index]);
    if (!from || !to) return false;
    form_.picTrd.line(pointX(index - 1), pointY(*from), pointX(index), pointY(*to), colors::Red);
    return true;
}

bool TrendPlot::drawPoint(int index, const QString& valueText) {
    if (index < 0 || index > LastPoint) return false;
    log_.TrendBuf[index] = valueText;
    form_.barTrd.setValue(index);
    if (index == 0) return protocol::trendEntryValue(valueText).has_value();
    const bool drawn = drawSegment(index);
    form_.picTrd.refresh();
    return drawn;
}

QString TrendPlot::filePath() const {
    return link_.ProgramFolder + QLatin1Char('/') + form_.txtFn[1].text() + QStringLiteral(".trd");
}

bool TrendPlot::saveTrd() {
    const QString name = form_.txtFn[1].text();
    const QString path = filePath();
    auto fail = [&](int number, const QString& description) {
        if (dialogs_)
            dialogs_->message(errorText(number, description), QStringLiteral("Trend File"), MsgIcon::Exclamation,
                              MsgButtons::Ok);
        return false;
    };
    // The box names a file in the program folder, never a path elsewhere.
    if (!isPlainFileName(name + QStringLiteral(".trd")))
        return fail(QFileDevice::OpenError,
                    QStringLiteral("Cannot write the trend file %1: the name is not a valid file name").arg(path));

    const MainForm& f = form_;
    const QByteArray text =
        trendfile::trdText({f.vdtrd[7].caption(), f.vdtrd[1].caption(), f.vdtrd[3].caption()}, log_.TrendBuf);

    QString why;
    switch (writeWholeFile(path, text, &why)) {
    case WriteFailure::None: return true;
    case WriteFailure::Create: return fail(QFileDevice::OpenError, why);
    case WriteFailure::Write: return fail(QFileDevice::WriteError, why);
    }
    return false;
}

bool TrendPlot::loadTrd(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > MaxFileBytes) return fail(QStringLiteral("%1 is not a trend file (too large)").arg(path));
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > MaxFileBytes || bytes.contains('\0'))
        return fail(QStringLiteral("%1 is not a trend file").arg(path));

    // Lines end at CR LF, CR or LF, as with the text log; a last line needs no ending.
    QStringList lines;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        lines.push_back(codepage::decode(bytes.mid(at, end - at)));
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
        at = end + 1;
    }
    if (lines.size() < FileLines)
        return fail(QStringLiteral("%1 is not a trend file: %2 lines instead of %3")
                        .arg(path)
                        .arg(lines.size())
                        .arg(FileLines));
    for (qsizetype k = FileLines; k < lines.size(); ++k)
        if (!lines[k].trimmed().isEmpty())
            return fail(QStringLiteral("%1 is not a trend file: more than %2 lines").arg(path).arg(FileLines));

    std::array<QString, Points> entries;
    for (int i = 0; i < Points; ++i) {
        const QString e = lines[3 + i].trimmed();
        if (!protocol::trendEntryValue(e))
            return fail(QStringLiteral("%1 is not a trend file: line %2 is not a trend value").arg(path).arg(4 + i));
        entries[i] = normalizedEntry(e);
    }

    MainForm& f = form_;
    f.vdtrd[7].setCaption(lines[0]);
    f.vdtrd[1].setCaption(lines[1]);
    f.vdtrd[2].setCaption(lines[1]);
    f.vdtrd[3].setCaption(lines[2]);
    for (int i = 0; i < Points; ++i) log_.TrendBuf[i] = entries[i];
    f.picTrd.erase();
    for (int i = 1; i <= LastPoint; ++i) {
        drawSegment(i);
        f.barTrd.setValue(i);
    }
    f.picTrd.refresh();
    if (error) error->clear();
    return true;
}

}  // namespace rovozo
