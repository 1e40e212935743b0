#include "platform/timer_binding.h"

namespace rovozo {

TimerBinding::TimerBinding(Timer& model, QObject* parent) : QObject(parent), model_(model) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { model_.tick(); });
    model_.observer = [this] { sync(); };
    sync();
}

TimerBinding::~TimerBinding() { model_.observer = nullptr; }

void TimerBinding::sync() {
    const int interval = model_.interval() > 0 ? model_.interval() : 1;
    if (model_.enabled()) {
        // Restarting on every change would postpone a running timer; only start it
        // when it is stopped or its interval changed.
        if (!timer_.isActive() || timer_.interval() != interval) timer_.start(interval);
    } else {
        timer_.stop();
    }
}

}  // namespace rovozo
