#pragma once
// The scope front panel: one command per user action.
#include <QString>

namespace rovozo {

class AppContext;

class ScopeControls {
public:
    explicit ScopeControls(AppContext& ctx);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
