#include "logger/log_frames.h"

#include "app/app_context.h"

namespace rovozo {

LogFrames::LogFrames(AppContext& ctx) : ctx_(ctx) {}

void LogFrames::dspLog() {}

}  // namespace rovozo
