#pragma once
// A lamp: a filled circle in the model's fill colour with its caption beside it.
#include <QFont>
#include <QWidget>

#include <algorithm>

#include "platform/controls.h"
#include "ui/backdrop.h"
#include "ui/kept_looks.h"

namespace rovozo::ui {

class LampWidget : public QWidget {
    Q_OBJECT
public:
    LampWidget(const Lamp& model, QWidget* parent);
    QString caption() const { return model_.caption; }
    // Where the caption is drawn, beside the circle.
    QRect textRect() const;
    // Schedules a repaint if the lamp, once the program returns to the event loop, looks
    // different from its last paint: a lamp lit and put out again within one exchange
    // that never returned there shows nothing new.
    void modelChanged();
    // Paints at once what changed (an exchange that does not return to the event loop).
    void repaintChanged();
    // Whether it looks different from its last paint.
    bool looksChanged() const { return painted_ != model_.fillColor() || paintedCaption_ != model_.caption; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int diameter() const { return std::max(4, std::min(height(), width()) - 2); }
    const Lamp& model_;
    Color painted_ = ~Color{0};
    bool checkQueued_ = false;
    QString paintedCaption_;
    Backdrop backdrop_;  // it changes with every exchange
    struct Look {
        Color fill;
        QString caption;
        Backdrop::Key backdrop;
        qint64 palette;
        QFont font;
        bool enabled;
        bool operator==(const Look&) const = default;
    };
    KeptLooks<Look, 8> looks_;
};

}  // namespace rovozo::ui
