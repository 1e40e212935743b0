#include "ui/option_accessible.h"

#include <QAccessibleWidget>
#include <QRadioButton>

#include "ui/view_support.h"

namespace rovozo::ui {

namespace {

class OptionButtonAccessible : public QAccessibleWidget {
public:
    explicit OptionButtonAccessible(QRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = displayText(button()->text());
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // The same click as the mouse's, so the model decides what it means.
        if (action == toggleAction() || action == pressAction()) {
            if (widget()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

QAccessibleInterface* optionButtonFactory(const QString&, QObject* object) {
    auto* r = qobject_cast<QRadioButton*>(object);
    if (r && !r->autoExclusive()) return new OptionButtonAccessible(r);
    return nullptr;
}

}  // namespace

void installOptionButtonAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(optionButtonFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace rovozo::ui
