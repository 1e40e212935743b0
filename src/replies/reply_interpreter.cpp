#include "replies/reply_interpreter.h"

#include "app/app_context.h"

namespace rovozo {

ReplyInterpreter::ReplyInterpreter(AppContext& ctx) : ctx_(ctx) {}

void ReplyInterpreter::dspSinf(const QString&) {}

void ReplyInterpreter::dspVinf(int, int) {}

}  // namespace rovozo
