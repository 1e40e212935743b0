#pragma once
// A lamp: a filled circle in the model's fill colour with its caption beside it.
#include <QWidget>

#include <algorithm>

#include "platform/controls.h"
#include "ui/backdrop.h"

namespace rovozo::ui {

class LampWidget : public QWidget {
    Q_OBJECT
public:
    LampWidget(const Lamp& model, QWidget* parent);
    QString caption() const { return model_.caption; }
    // Where the caption is drawn, beside the circle.
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int diameter() const { return std::max(4, std::min(height(), width()) - 2); }
    const Lamp& model_;
    Backdrop backdrop_;  // it changes with every exchange
};

}  // namespace rovozo::ui
