#pragma once
// The trend plot and the trend file.
#include <QString>

namespace rovozo {

class AppContext;

class TrendPlot {
public:
    explicit TrendPlot(AppContext& ctx);
    void saveTrd();
    void restart();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
