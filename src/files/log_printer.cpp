#include "files/log_printer.h"

#include "form/main_form.h"
#include "platform/services.h"

#include "formats/cell_text.h"
#include "files/file_actions.h"
#include "platform/printer.h"

namespace rovozo {

LogPrinter::LogPrinter(MainForm& form, FileActions& actions, Dialogs& dialogs, Printer* printer)
    : form_(form), actions_(actions), dialogs_(dialogs), printer_(printer) {
    form_.cmdLprt.onClick = [this] { cmdLprt_Click(); };
}

void LogPrinter::cmdLprt_Click() {
    if (form_.panTrd.visible()) {
        actions_.restartTrend();
        return;
    }
    printLog();
}

QStringList LogPrinter::logLines() const {
    const Grid& g = form_.grdLog;
    QStringList lines;
    if (g.cols() < 4) return lines;
    for (int r = 0; r < g.rows(); ++r) {
        if (g.textMatrix(r, 2).isEmpty()) break;
        QString time = g.textMatrix(r, 1);
        lines << g.textMatrix(r, 0) + QLatin1Char('\t') + celltext::asTimeOfDay(time) + QLatin1Char('\t') +
                     g.textMatrix(r, 2) + QLatin1Char('\t') + g.textMatrix(r, 3);
        if (time == QLatin1String("--EOD---")) break;
    }
    return lines;
}

void LogPrinter::tell(const QString& text) {
    dialogs_.message(text, form_.frmMain.caption(), MsgIcon::Exclamation, MsgButtons::Ok);
}

void LogPrinter::printLog() {
    Printer* printer = printer_;
    if (!printer || !printer->available()) {
        tell(QStringLiteral("No printer is available. Install a printer and try again."));
        return;
    }
    if (!printer->beginDocument(PageOrientation::Portrait)) {
        QString why = printer->lastError();
        tell(QStringLiteral("The log could not be printed: ") +
             (why.isEmpty() ? QStringLiteral("the printer cannot be opened.") : why));
        return;
    }
    for (const QString& line : logLines()) printer->printLine(line);
    PrintResult done = printer->endDocument();
    if (!done.ok)
        tell(QStringLiteral("The log could not be printed: ") +
             (done.error.isEmpty() ? QStringLiteral("the printer reported an error.") : done.error));
}

}  // namespace rovozo
