#include "scope/main_window_logic.h"

#include "app/app_context.h"

namespace rovozo {

MainWindowLogic::MainWindowLogic(AppContext& ctx) : ctx_(ctx) {}

void MainWindowLogic::showTab() {}

void MainWindowLogic::SSTab1_Click(int) {}

}  // namespace rovozo
