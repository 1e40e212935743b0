#include "ui/status_panel.h"

#include <QFontMetrics>

#include "ui/view_support.h"

namespace rovozo::ui {

StatusPanel::StatusPanel(const QString& purpose, Qt::TextElideMode elide, QWidget* parent)
    : QLabel(parent), elide_(elide) {
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAccessibleDescription(purpose);
}

void StatusPanel::setFullText(const QString& text, const QString& toolTip) {
    if (text == full_ && toolTip == modelToolTip_) return;
    const bool renamed = text != full_;
    full_ = text;
    modelToolTip_ = toolTip;
    relayout();
    // The whole text, also while the panel shows it cut; setting the name announces it.
    if (renamed) setAccessibleName(full_);
}

QSize StatusPanel::minimumSizeHint() const {
    // An eliding panel may become as narrow as the layout needs; its text follows.
    if (elide_ == Qt::ElideNone) return QLabel::minimumSizeHint();
    return QSize(minimumWidth(), QLabel::minimumSizeHint().height());
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (elide_ != Qt::ElideNone) relayout();
}

void StatusPanel::relayout() {
    QString shown = full_;
    if (elide_ != Qt::ElideNone && !full_.isEmpty()) {
        const int room = captionSpace(this, font()).room;
        shown = fontMetrics().elidedText(full_, elide_, std::max(0, room));
    }
    if (shown != text()) setText(shown);
    const QString tip = !modelToolTip_.isEmpty() ? modelToolTip_ : shown != full_ ? full_ : QString();
    if (tip != toolTip()) setToolTip(tip);
}

}  // namespace rovozo::ui
