#include "files/log_printer.h"

#include "app/app_context.h"

namespace rovozo {

LogPrinter::LogPrinter(AppContext& ctx) : ctx_(ctx) {}

void LogPrinter::cmdLprt_Click() {}

}  // namespace rovozo
