#pragma once
// EventWait on the Qt event loop: sleeps in the event dispatcher until an event
// (port data, a timer, user input) arrives, handles it, and checks again.
#include "platform/services.h"

namespace rovozo {

class QtEventWait : public EventWait {
public:
    void waitUntil(const std::function<bool()>& done) override;
    void processPending() override;
};

}  // namespace rovozo
