#pragma once
// The meter front panel: functions, modes, range, hold, memory pages.
#include <QString>

namespace rovozo {

class AppContext;

class MeterControls {
public:
    explicit MeterControls(AppContext& ctx);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
