#pragma once
// Logger blocks into the log grid.
#include <QString>

namespace rovozo {

class AppContext;

class LogFrames {
public:
    explicit LogFrames(AppContext& ctx);
    void dspLog();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
