#pragma once
// The print button under the log grid: prints the log on the printer service, or,
// in trend mode (caption "Clr"), restarts the trend plot.
#include <QString>
#include <QStringList>

namespace rovozo {

class AppContext;

class LogPrinter {
public:
    explicit LogPrinter(AppContext& ctx);
    void cmdLprt_Click();

    // The printed lines: from the heading row until the first row without a reading,
    // or right after the end-of-data record; times as hh:mm:ss, columns TAB-separated.
    QStringList logLines() const;

private:
    void printLog();
    void tell(const QString& text);

    AppContext& ctx_;
};

}  // namespace rovozo
