#pragma once
// Printing the log grid (and clearing the trend plot in trend mode).
#include <QString>

namespace rovozo {

class AppContext;

class LogPrinter {
public:
    explicit LogPrinter(AppContext& ctx);
    void cmdLprt_Click();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
