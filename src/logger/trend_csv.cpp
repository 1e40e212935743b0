#include "logger/trend_csv.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "formats/trend_file.h"

namespace rovozo {

QByteArray trendCsv(const MainForm& f, const LoggerState& log) {
    return trendfile::csv(f.vdtrd[7].caption(), f.vdtrd[1].caption(), log.TrendBuf);
}

}  // namespace rovozo
