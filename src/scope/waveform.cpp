#include "scope/waveform.h"

#include "app/app_context.h"

namespace rovozo {

Waveform::Waveform(AppContext& ctx) : ctx_(ctx) {}

void Waveform::scopeDraw() {}

void Waveform::dspWfm() {}

}  // namespace rovozo
