#include "logger/logger_control.h"

#include "app/app_context.h"

namespace rovozo {

LoggerControl::LoggerControl(AppContext& ctx) : ctx_(ctx) {}

}  // namespace rovozo
