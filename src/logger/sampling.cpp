#include "logger/sampling.h"

#include "app/app_context.h"

namespace rovozo {

Sampling::Sampling(AppContext& ctx) : ctx_(ctx) {}

void Sampling::cmdStart_Click() {}

void Sampling::tmrInt_Timer() {}

}  // namespace rovozo
