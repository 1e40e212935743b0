#include "logger/logger_modes.h"

#include "app/app_context.h"

namespace rovozo {

LoggerModes::LoggerModes(AppContext& ctx) : ctx_(ctx) {}

void LoggerModes::setSubPan(int) {}

}  // namespace rovozo
