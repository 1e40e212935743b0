#pragma once
// Makes a Timer model tick on the Qt event loop: a QTimer follows the model's
// interval and enabled state. Without a binding a Timer only ticks by hand.
#include <QObject>
#include <QTimer>

#include "platform/controls.h"

namespace rovozo {

class TimerBinding : public QObject {
    Q_OBJECT
public:
    explicit TimerBinding(Timer& model, QObject* parent = nullptr);
    ~TimerBinding() override;

private:
    void sync();
    Timer& model_;
    QTimer timer_;
};

}  // namespace rovozo
