#include "logger/trend_plot.h"

#include "app/app_context.h"

namespace rovozo {

TrendPlot::TrendPlot(AppContext& ctx) : ctx_(ctx) {}

void TrendPlot::saveTrd() {}

void TrendPlot::restart() {}

}  // namespace rovozo
