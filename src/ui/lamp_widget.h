#pragma once
// A lamp: a filled circle in the model's fill colour with its caption beside it.
#include <QWidget>

#include "platform/controls.h"

namespace rovozo::ui {

class LampWidget : public QWidget {
    Q_OBJECT
public:
    LampWidget(const Lamp& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const Lamp& model_;
};

}  // namespace rovozo::ui
