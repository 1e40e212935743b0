#pragma once
// The logger modes and their panels.
#include <QString>

namespace rovozo {

class AppContext;

class LoggerModes {
public:
    explicit LoggerModes(AppContext& ctx);
    void setSubPan(int index);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
