#pragma once
// Sampling and polling: the Start button, the sampling time and the poll timer.
#include <QString>

namespace rovozo {

class AppContext;

class Sampling {
public:
    explicit Sampling(AppContext& ctx);
    void cmdStart_Click();
    void tmrInt_Timer();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
