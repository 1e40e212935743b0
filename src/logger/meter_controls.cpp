#include "logger/meter_controls.h"

#include "app/app_context.h"

namespace rovozo {

MeterControls::MeterControls(AppContext& ctx) : ctx_(ctx) {}

}  // namespace rovozo
