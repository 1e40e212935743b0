#pragma once
// The Save and Load buttons of both tabs.
#include <QString>

namespace rovozo {

class AppContext;

class FileCommands {
public:
    explicit FileCommands(AppContext& ctx);
    void cmdSave_Click(int index);
    void cmdLoad_Click(int index);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
