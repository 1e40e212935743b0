#pragma once
// The waveform record: drawing it on the scope screen and writing it to a file.
#include <QString>

namespace rovozo {

class AppContext;

class Waveform {
public:
    explicit Waveform(AppContext& ctx);
    void scopeDraw();
    void dspWfm();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
