#pragma once
// Logger control: recall, start/stop logging, clear, settings, span.
#include <QString>

namespace rovozo {

class AppContext;

class LoggerControl {
public:
    explicit LoggerControl(AppContext& ctx);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
