#pragma once
// One panel of the status bar: a label that shows its text whole or, where the panel
// elides, cut in the middle with the whole text as its tooltip. Assistive tools get
// the whole text as the panel's accessible name (and a name-change event with every
// new text); the description says what the panel is for.
#include <QLabel>

namespace rovozo::ui {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    // `elide` Qt::ElideNone keeps the text whole and asks the layout for its width.
    StatusPanel(const QString& purpose, Qt::TextElideMode elide, QWidget* parent = nullptr);

    // The whole text, and the model's own tooltip (empty for none).
    void setFullText(const QString& text, const QString& toolTip = {});
    QString fullText() const { return full_; }
    bool elided() const { return text() != full_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QString full_;
    QString modelToolTip_;
    Qt::TextElideMode elide_;
};

}  // namespace rovozo::ui
