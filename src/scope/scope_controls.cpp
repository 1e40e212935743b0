#include "scope/scope_controls.h"

#include "app/app_context.h"

namespace rovozo {

ScopeControls::ScopeControls(AppContext& ctx) : ctx_(ctx) {}

}  // namespace rovozo
