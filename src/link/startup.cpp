#include "link/startup.h"

#include "app/app_context.h"

namespace rovozo {

Startup::Startup(AppContext& ctx) : ctx_(ctx) {}

bool Startup::Form_Load() { return false; }

void Startup::cmdBttn_Click(int) {}

void Startup::usbLost() {}

void Startup::Form_QueryUnload() {}

void Startup::cmdClock_Click() {}

}  // namespace rovozo
