#include "files/file_commands.h"

#include "app/app_context.h"

namespace rovozo {

FileCommands::FileCommands(AppContext& ctx) : ctx_(ctx) {}

void FileCommands::cmdSave_Click(int) {}

void FileCommands::cmdLoad_Click(int) {}

}  // namespace rovozo
