#pragma once
// Window capture and the capture window.
#include <QString>

namespace rovozo {

class AppContext;

class Capture {
public:
    explicit Capture(AppContext& ctx);
    void cmdSprint_Click();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
