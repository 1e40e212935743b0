#include "replies/label_tables.h"

#include "app/app_context.h"

namespace rovozo {

LabelTables::LabelTables(AppContext& ctx) : ctx_(ctx) {}

void LabelTables::initList() {}

}  // namespace rovozo
