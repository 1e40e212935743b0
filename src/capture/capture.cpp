#include "capture/capture.h"

#include "app/app_context.h"

namespace rovozo {

Capture::Capture(AppContext& ctx) : ctx_(ctx) {}

void Capture::cmdSprint_Click() {}

}  // namespace rovozo
