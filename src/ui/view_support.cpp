#include "ui/view_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "ui/lamp_widget.h"

namespace rovozo::ui {

TwipScale TwipScale::of(const QWidget* w) {
    TwipScale s;
    if (w) {
        s.dpiX = w->logicalDpiX();
        s.dpiY = w->logicalDpiY();
    }
    if (s.dpiX <= 0) s.dpiX = 96.0;
    if (s.dpiY <= 0) s.dpiY = 96.0;
    return s;
}

QColor toQColor(Color c, const QPalette& palette) {
    if (c == colors::ButtonFace) return palette.color(QPalette::Button);
    if (c == colors::ButtonText) return palette.color(QPalette::ButtonText);
    if (isSystemColor(c)) return palette.color(QPalette::Window);
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

QString displayText(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

namespace {

// Measured as the style and QLabel measure a caption (a bounding rect, which can be a
// pixel wider than the advance).
int widest(const QFont& font, const QStringList& texts, int flags) {
    const QFontMetrics fm(font);
    int w = 0;
    for (const QString& t : texts) w = std::max(w, fm.boundingRect(0, 0, 0, 0, flags, t).width());
    return w;
}

// A little air between a button's text and its bevel.
constexpr int ButtonTextPadding = 2;

}  // namespace

QFont fittedFont(const QFont& base, const QStringList& texts, int room, int flags) {
    const int need = widest(base, texts, flags);
    if (need <= room) return base;
    const bool points = base.pointSizeF() > 0;
    const double size = points ? base.pointSizeF() : base.pixelSize();
    const double smallest = points ? MinCaptionPointSize : MinCaptionPointSize * 96.0 / 72.0;
    QFont f = base;
    auto setSize = [&f, points](double s) {
        if (points)
            f.setPointSizeF(s);
        else
            f.setPixelSize(std::max(1, static_cast<int>(s)));
    };
    // Start near the proportional size, then step down: hinting does not scale exactly.
    double s = std::floor(size * std::max(room, 1) / need * 4.0) / 4.0;
    s = std::clamp(s, smallest, size - 0.25);
    for (;; s -= 0.25) {
        if (s < smallest) s = smallest;
        setSize(s);
        if (s <= smallest || widest(f, texts, flags) <= room) return f;
    }
}

CaptionSpace captionSpace(const QWidget* w, const QFont& font) {
    CaptionSpace c;
    QStyle* style = w->style();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (!l->text().isEmpty()) c.texts = QStringList{l->text()};
        c.room = l->contentsRect().width() - 2 * l->margin();
        // QLabel indents a framed label's text by the width of an "x".
        int indent = l->indent();
        if (indent < 0 && l->frameWidth() > 0) indent = QFontMetrics(font).horizontalAdvance(u'x') - 2 * l->margin();
        if (indent > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight))) c.room -= indent;
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        auto* b = static_cast<const QAbstractButton*>(w);
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.fontMetrics = QFontMetrics(font);
        opt.text = b->text().isEmpty() ? QStringLiteral(" ") : b->text();  // margins count with a text
        const auto type = qobject_cast<const QCheckBox*>(w) ? QStyle::CT_CheckBox : QStyle::CT_RadioButton;
        if (!b->text().isEmpty()) c.texts = QStringList{b->text()};
        c.flags = Qt::TextShowMnemonic;
        c.room = b->width() - style->sizeFromContents(type, &opt, QSize(0, 0), b).width();
        // The size hint measures the text as disabled text, which an etching style widens.
        if (style->styleHint(QStyle::SH_EtchDisabledText, &opt, b)) c.room -= 1;
    } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (!b->text().isEmpty()) c.texts = QStringList{b->text()};
        c.flags = Qt::TextShowMnemonic;
        c.room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() - 2 * ButtonTextPadding;
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.fontMetrics = QFontMetrics(font);
        opt.text = g->title();
        if (!g->title().isEmpty()) c.texts = QStringList{g->title() + u' '};  // laid out with a blank
        c.flags = Qt::TextShowMnemonic;
        c.room = g->width() - style->sizeFromContents(QStyle::CT_GroupBox, &opt, QSize(0, 0), g).width();
    } else if (auto* cb = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < cb->count(); ++i) c.texts << cb->itemText(i);
        QStyleOptionComboBox opt;
        opt.initFrom(cb);
        opt.editable = cb->isEditable();
        opt.frame = cb->hasFrame();
        // The style draws the current text one pixel inside the edit field.
        c.room = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb).width() - 2;
    } else if (auto* lamp = qobject_cast<const LampWidget*>(w)) {
        if (!lamp->caption().isEmpty()) c.texts = QStringList{lamp->caption()};
        c.room = lamp->textRect().width();
    }
    return c;
}

namespace {

// What the last fit of a widget measured, and with what: observers run on every change
// of a model (a lamp's colour, a readout's value), and most of them leave the fit as it
// is. The metrics keep the base font's engine at hand for a readout whose text changes.
struct FitMemo {
    QFont base;
    QFontMetrics metrics{QFont()};
    CaptionSpace space;
    // Widths of texts measured with `base` (a readout's values repeat; shaping a text
    // costs tens of microseconds).
    QHash<QString, int> widths;
    // Shrunk fonts for texts too wide for `room`, found with `base` (finding one measures
    // the text at several sizes).
    QHash<QString, QFont> fitted;
    int fittedRoom = -1;
    QFont fit(const QStringList& texts, int room, int flags) {
        if (room != fittedRoom) {
            fitted.clear();
            fittedRoom = room;
        }
        const QString key = texts.size() == 1 ? texts.front() : texts.join(QChar(0));
        if (auto it = fitted.constFind(key); it != fitted.constEnd()) return *it;
        if (fitted.size() >= 512) fitted.clear();
        const QFont f = fittedFont(base, texts, room, flags);
        fitted.insert(key, f);
        return f;
    }
    // Whether `text` fits `room` for certain, judged from the text with every digit made
    // a '0': a readout's values differ in their digits alone, and digits differ in width
    // by at most `digitSpread` (most fonts give them one width). The margin also covers
    // kerning around the digits.
    int digitSpread = -1;
    bool surelyFits(const QString& text, int room, int flags) {
        QString shape = text;
        int digits = 0;
        for (QChar& ch : shape)
            if (ch >= u'1' && ch <= u'9') {
                ch = u'0';
                ++digits;
            }
        if (digits == 0) return false;
        if (digitSpread < 0) {
            int narrowest = INT_MAX, widest = 0;
            for (char16_t d = u'0'; d <= u'9'; ++d) {
                const int w = metrics.horizontalAdvance(QChar(d));
                narrowest = std::min(narrowest, w);
                widest = std::max(widest, w);
            }
            digitSpread = widest - narrowest;
        }
        return width(shape, flags) + digits * digitSpread + 2 <= room;
    }
    int width(const QString& text, int flags) {
        if (auto it = widths.constFind(text); it != widths.constEnd()) return *it;
        if (widths.size() >= 512) widths.clear();
        const int w = metrics.boundingRect(0, 0, 0, 0, flags, text).width();
        widths.insert(text, w);
        return w;
    }
};

std::unordered_map<const QWidget*, FitMemo>& fitMemos() {
    static std::unordered_map<const QWidget*, FitMemo> memos;
    return memos;
}

}  // namespace

void fitCaption(QWidget* w, const QFont& base) {
    const CaptionSpace c = captionSpace(w, base);
    auto& memos = fitMemos();
    auto it = memos.find(w);
    if (it == memos.end()) {
        it = memos.emplace(w, FitMemo{base, QFontMetrics(base), {}, {}, {}, -1, -1}).first;
        QObject::connect(w, &QObject::destroyed, [w] { fitMemos().erase(w); });
    } else if (w->testAttribute(Qt::WA_SetFont) && it->second.space.texts == c.texts &&
               it->second.space.room == c.room && it->second.space.flags == c.flags && it->second.base == base) {
        return;
    }
    FitMemo& memo = it->second;
    if (!(memo.base == base) || memo.base.resolveMask() != base.resolveMask() || memo.space.flags != c.flags) {
        memo.base = base;
        memo.metrics = QFontMetrics(base);
        memo.widths.clear();
        memo.fitted.clear();
        memo.digitSpread = -1;
    }
    memo.space = c;
    QFont f = base;
    if (!c.texts.isEmpty()) {
        int need = 0;
        for (const QString& t : c.texts)
            if (!memo.surelyFits(t, c.room, c.flags)) need = std::max(need, memo.width(t, c.flags));
        if (need > c.room) f = memo.fit(c.texts, c.room, c.flags);
    }
    // Set even when equal to what the widget inherits, so a parent's shrunk caption font
    // never passes on to it.
    if (f != w->font() || !w->testAttribute(Qt::WA_SetFont)) w->setFont(f);
}

void setName(QWidget* w, const QString& name) {
    if (w->accessibleName() != name) w->setAccessibleName(name);
}

}  // namespace rovozo::ui
