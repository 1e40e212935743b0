#pragma once
// The reply token interpreter: one token in, the window brought up to date.
#include <QString>

namespace rovozo {

class AppContext;

class ReplyInterpreter {
public:
    explicit ReplyInterpreter(AppContext& ctx);
    void dspSinf(const QString& token);
    void dspVinf(int index, int num);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
