#pragma once
// Start-up, link and unlink, exit, the USB-lost reaction and the clock button.
#include <QString>

namespace rovozo {

class AppContext;

class Startup {
public:
    explicit Startup(AppContext& ctx);
    bool Form_Load();
    void cmdBttn_Click(int index);
    void usbLost();
    void Form_QueryUnload();
    void cmdClock_Click();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
