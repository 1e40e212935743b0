#pragma once
// The print button under the log grid: prints the log on the printer service, or,
// in trend mode (caption "Clr"), restarts the trend plot.
#include <QString>
#include <QStringList>

namespace rovozo {

class Dialogs;
class FileActions;
class Printer;
struct MainForm;

class LogPrinter {
public:
    // `printer` may be null: printing then reports that there is none.
    LogPrinter(MainForm& form, FileActions& actions, Dialogs& dialogs, Printer* printer);
    void cmdLprt_Click();

    // The printed lines: from the heading row until the first row without a reading,
    // or right after the end-of-data record; times as hh:mm:ss, columns TAB-separated.
    QStringList logLines() const;

private:
    void printLog();
    void tell(const QString& text);

    MainForm& form_;
    FileActions& actions_;
    Dialogs& dialogs_;
    Printer* printer_;
};

}  // namespace rovozo
