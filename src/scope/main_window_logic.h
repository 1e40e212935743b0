#pragma once
// Tabs and the main window: tab switching and the panels per tab.
#include <QString>

namespace rovozo {

class AppContext;

class MainWindowLogic {
public:
    explicit MainWindowLogic(AppContext& ctx);
    void showTab();
    void SSTab1_Click(int previousTab);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
