#include "files/spreadsheet.h"

#include "app/app_context.h"

namespace rovozo {

Spreadsheet::Spreadsheet(AppContext& ctx) : ctx_(ctx) {}

}  // namespace rovozo
