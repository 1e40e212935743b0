#pragma once
// The form model: headless control models with the properties and events the
// program relies on. Rules every control keeps:
//  - Setting a value, selection or tab from code raises the same event as the user
//    would, synchronously, before the setter returns (only when the value changes).
//  - A value the control cannot take throws ControlError and changes nothing.
//  - Every property change calls `observer` (one slot, used by the Qt view to mirror
//    the model). The view forwards user actions through the user*() calls.
// Positions and sizes are twips; colours are rovozo::Color values.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/color.h"
#include "platform/control_error.h"

namespace rovozo {

using Handler = std::function<void()>;

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

class Control {
public:
    virtual ~Control() = default;
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QString name;  // the control's name in the program ("chkVac(0)")
    QString toolTip;

    bool visible() const { return visible_; }
    void setVisible(bool v) {
        if (v != visible_) {
            visible_ = v;
            notify();
        }
    }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) {
        if (e != enabled_) {
            enabled_ = e;
            notify();
        }
    }

    int left() const { return rect_.left; }
    int top() const { return rect_.top; }
    int width() const { return rect_.width; }
    int height() const { return rect_.height; }
    const Rect& rect() const { return rect_; }
    void setLeft(int v) {
        if (v != rect_.left) {
            rect_.left = v;
            notify();
        }
    }
    void setTop(int v) {
        if (v != rect_.top) {
            rect_.top = v;
            notify();
        }
    }
    void setGeometry(int l, int t, int w, int h) {
        rect_ = {l, t, w, h};
        notify();
    }

    // The view's hook; called after every property change.
    std::function<void()> observer;

protected:
    void notify() {
        if (observer) observer();
    }

private:
    bool visible_ = true;
    bool enabled_ = true;
    Rect rect_;
};

// A panel or group: only visibility, enablement and a caption (its title).
class Panel : public Control {
public:
    QString caption() const { return caption_; }
    void setCaption(const QString& c) {
        if (c != caption_) {
            caption_ = c;
            notify();
        }
    }

private:
    QString caption_;
};

class Label : public Control {
public:
    QString caption() const { return caption_; }
    void setCaption(const QString& c) {
        if (c != caption_) {
            caption_ = c;
            notify();
        }
    }
    Color foreColor() const { return fore_; }
    void setForeColor(Color c) {
        if (c != fore_) {
            fore_ = c;
            notify();
        }
    }
    Color backColor() const { return back_; }
    void setBackColor(Color c) {
        if (c != back_) {
            back_ = c;
            notify();
        }
    }
    // Design-time font (the view uses it): point size and weight.
    double fontSize = 8.25;
    bool bold = false;

private:
    QString caption_;
    Color fore_ = colors::ButtonText;
    Color back_ = colors::ButtonFace;
};

class Button : public Control {
public:
    QString caption() const { return caption_; }
    void setCaption(const QString& c) {
        if (c != caption_) {
            caption_ = c;
            notify();
        }
    }
    Color backColor() const { return back_; }
    void setBackColor(Color c) {
        if (c != back_) {
            back_ = c;
            notify();
        }
    }
    Handler onClick;
    // A click, from the user or from code.
    void click() {
        if (onClick) onClick();
    }
    void userClick() {
        if (enabled() && visible()) click();
    }

private:
    QString caption_;
    Color back_ = colors::ButtonFace;
};

// Check box; `pushStyle` marks the push-button look (the value still toggles).
class CheckBox : public Control {
public:
    int value() const { return value_; }
    // Raises onClick when the value changes.
    void setValue(int v) {
        if (v != 0 && v != 1) throw ControlError("check box value must be 0 or 1");
        if (v == value_) return;
        value_ = v;
        notify();
        if (onClick) onClick();
    }
    QString caption() const { return caption_; }
    void setCaption(const QString& c) {
        if (c != caption_) {
            caption_ = c;
            notify();
        }
    }
    Color foreColor() const { return fore_; }
    void setForeColor(Color c) {
        if (c != fore_) {
            fore_ = c;
            notify();
        }
    }
    Color backColor() const { return back_; }
    void setBackColor(Color c) {
        if (c != back_) {
            back_ = c;
            notify();
        }
    }
    bool pushStyle = false;
    Handler onClick;
    // The user clicked: toggle, which raises onClick.
    void userClick() {
        if (enabled() && visible()) setValue(value_ ? 0 : 1);
    }

private:
    int value_ = 0;
    QString caption_;
    Color fore_ = colors::ButtonText;
    Color back_ = colors::ButtonFace;
};

// Option buttons of one indexed group: selecting one clears the others.
class OptionButton;
class OptionGroup {
public:
    void add(OptionButton* b) { members_.push_back(b); }
    const std::vector<OptionButton*>& members() const { return members_; }

private:
    std::vector<OptionButton*> members_;
};

class OptionButton : public Control {
public:
    bool value() const { return value_; }
    // Selecting (true) clears the group's other buttons and raises onClick when the
    // selection changes; clearing (false) raises nothing.
    void setValue(bool v);
    QString caption() const { return caption_; }
    void setCaption(const QString& c) {
        if (c != caption_) {
            caption_ = c;
            notify();
        }
    }
    OptionGroup* group = nullptr;
    Handler onClick;
    void userClick() {
        if (!enabled() || !visible()) return;
        if (value_) {
            if (onClick) onClick();
        } else
            setValue(true);
    }

private:
    friend class OptionGroup;
    void setQuiet(bool v) {
        if (v != value_) {
            value_ = v;
            notify();
        }
    }
    bool value_ = false;
    QString caption_;
};

class TextBox : public Control {
public:
    QString text() const { return text_; }
    // Raises onChange when the text changes.
    void setText(const QString& t) {
        if (t == text_) return;
        text_ = t;
        notify();
        if (onChange) onChange();
    }
    Color foreColor() const { return fore_; }
    void setForeColor(Color c) {
        if (c != fore_) {
            fore_ = c;
            notify();
        }
    }
    Handler onChange;
    std::function<void(int& keyAscii)> onKeyPress;
    Handler onMouseDown;
    // The user (or an assistive tool) changed the text; a disabled or hidden box keeps its own.
    void userSetText(const QString& t) {
        if (enabled() && visible()) setText(t);
    }
    void userKeyPress(int keyAscii) {
        int k = keyAscii;
        if (onKeyPress) onKeyPress(k);
    }
    void userMouseDown() {
        if (onMouseDown) onMouseDown();
    }

private:
    QString text_;
    Color fore_ = colors::ButtonText;
};

class ComboBox : public Control {
public:
    void addItem(const QString& item) {
        items_.push_back(item);
        notify();
    }
    void clear() {
        items_.clear();
        index_ = -1;
        notify();
    }
    int listCount() const { return static_cast<int>(items_.size()); }
    const QStringList& items() const { return items_; }
    QString item(int i) const {
        if (i < 0 || i >= listCount()) throw ControlError("list index out of range");
        return items_[i];
    }
    int listIndex() const { return index_; }
    // -1 clears the selection. Raises onClick when the selection changes.
    void setListIndex(int i) {
        if (i < -1 || i >= listCount()) throw ControlError("list index out of range");
        if (i == index_) return;
        index_ = i;
        notify();
        if (onClick) onClick();
    }
    QString text() const { return index_ >= 0 ? items_[index_] : QString(); }
    Handler onClick;
    // The user chose an item; a disabled or hidden box keeps its choice.
    void userSelect(int i) {
        if (enabled() && visible()) setListIndex(i);
    }

private:
    QStringList items_;
    int index_ = -1;
};

class Slider : public Control {
public:
    int min() const { return min_; }
    int max() const { return max_; }
    int smallChange = 1;
    int largeChange = 5;
    bool vertical = false;
    void setRange(int mn, int mx) {
        min_ = mn;
        max_ = mx;
        if (value_ < mn) value_ = mn;
        if (value_ > mx) value_ = mx;
        notify();
    }
    int value() const { return value_; }
    // A value outside the range is rejected. Raises onChange when it changes.
    void setValue(int v) {
        if (v < min_ || v > max_) throw ControlError("slider value out of range");
        if (v == value_) return;
        value_ = v;
        notify();
        if (onChange) onChange();
    }
    Handler onChange;
    // The user moved the slider; a disabled or hidden slider keeps its value.
    void userSetValue(int v) {
        if (enabled() && visible()) setValue(v);
    }

private:
    int min_ = 0, max_ = 10, value_ = 0;
};

class ProgressBar : public Control {
public:
    int min() const { return min_; }
    int max() const { return max_; }
    void setRange(int mn, int mx) {
        min_ = mn;
        max_ = mx;
        notify();
    }
    int value() const { return value_; }
    // A value outside the range is rejected.
    void setValue(int v) {
        if (v < min_ || v > max_) throw ControlError("progress value out of range");
        if (v != value_) {
            value_ = v;
            notify();
        }
    }

private:
    int min_ = 0, max_ = 100, value_ = 0;
};

class TabControl : public Control {
public:
    int tabs() const { return static_cast<int>(captions_.size()); }
    void setTabs(int n) {
        if (n < 1) throw ControlError("a tab control needs a tab");
        while (tabs() < n) captions_.push_back(QString());
        while (tabs() > n) captions_.pop_back();
        if (tab_ >= n) tab_ = n - 1;
        notify();
    }
    QString tabCaption(int i) const { return captions_.value(i); }
    void setTabCaption(int i, const QString& c) {
        if (i < 0 || i >= tabs()) throw ControlError("tab index out of range");
        captions_[i] = c;
        notify();
    }
    int tab() const { return tab_; }
    // Raises onClick(previousTab) when the selection changes.
    void setTab(int t) {
        if (t < 0 || t >= tabs()) throw ControlError("tab index out of range");
        if (t == tab_) return;
        int prev = tab_;
        tab_ = t;
        notify();
        if (onClick) onClick(prev);
    }
    std::function<void(int previousTab)> onClick;
    void userSelect(int t) {
        if (enabled() && visible()) setTab(t);
    }

private:
    QStringList captions_{QString()};
    int tab_ = 0;
};

// A grid of text cells. Row 0 is the heading row of the log grid by convention only.
class Grid : public Control {
public:
    enum class Align { Left, Center, Right, General };
    struct Change {
        enum Kind { Cell, Shape, All, TopRow } kind;
        int row = 0, col = 0;
    };

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Growing keeps every cell; shrinking drops the rows beyond the new count.
    void setRows(int n);
    void setCols(int n);
    QString textMatrix(int r, int c) const {
        check(r, c);
        return cells_[static_cast<size_t>(r) * cols_ + c];
    }
    void setTextMatrix(int r, int c, const QString& t) {
        check(r, c);
        cells_[static_cast<size_t>(r) * cols_ + c] = t;
        if (gridObserver) gridObserver({Change::Cell, r, c});
    }
    // Empties every cell; counts stay.
    void clear();
    int topRow() const { return top_; }
    void setTopRow(int r) {
        if (r < 0 || r >= rows_) throw ControlError("top row out of range");
        if (r != top_) {
            top_ = r;
            if (gridObserver) gridObserver({Change::TopRow, r, 0});
        }
    }
    int colWidth(int c) const { return widths_.at(c); }
    void setColWidth(int c, int twips) {
        checkCol(c);
        widths_[c] = twips;
        if (gridObserver) gridObserver({Change::Shape});
    }
    Align colAlignment(int c) const { return aligns_.at(c); }
    void setColAlignment(int c, Align a) {
        checkCol(c);
        aligns_[c] = a;
        if (gridObserver) gridObserver({Change::Shape});
    }
    int fixedRows = 1;
    QString tag;
    // Asks the view to repaint (the model itself always holds the current cells).
    void refresh() {
        if (gridObserver) gridObserver({Change::All});
    }
    Handler onClick;
    void userClick() {
        if (onClick) onClick();
    }
    // Finer-grained hook than `observer`, so a view can update one cell at a time.
    std::function<void(const Change&)> gridObserver;

private:
    void check(int r, int c) const {
        if (r < 0 || r >= rows_ || c < 0 || c >= cols_) throw ControlError("grid cell out of range");
    }
    void checkCol(int c) const {
        if (c < 0 || c >= cols_) throw ControlError("grid column out of range");
    }
    int rows_ = 0, cols_ = 0, top_ = 0;
    std::vector<QString> cells_;
    std::vector<int> widths_;
    std::vector<Align> aligns_;
};

class StatusBar : public Control {
public:
    static constexpr int PanelCount = 5;
    // Panels are numbered 1 to 5.
    QString panel(int n) const { return panels_.at(index(n)); }
    void setPanel(int n, const QString& t) {
        auto i = index(n);
        if (panels_[i] != t) {
            panels_[i] = t;
            notify();
        }
    }
    // A panel's own tooltip (the device behind "COM2:2400", say); empty for none.
    QString panelToolTip(int n) const { return toolTips_.at(index(n)); }
    void setPanelToolTip(int n, const QString& t) {
        auto i = index(n);
        if (toolTips_[i] != t) {
            toolTips_[i] = t;
            notify();
        }
    }

private:
    static size_t index(int n) {
        if (n < 1 || n > PanelCount) throw ControlError("status bar panel out of range");
        return static_cast<size_t>(n - 1);
    }
    std::array<QString, PanelCount> panels_;
    std::array<QString, PanelCount> toolTips_;
};

class Lamp : public Control {
public:
    Color fillColor() const { return fill_; }
    void setFillColor(Color c) {
        if (c != fill_) {
            fill_ = c;
            notify();
        }
    }
    QString caption;
    // Explicit repaint, for exchanges that do not yield to the event loop.
    std::function<void()> onRefresh;
    void refresh() {
        if (onRefresh) onRefresh();
    }

private:
    Color fill_ = colors::White;
};

// A drawing surface that keeps a display list: a fixed layer drawn at design time and
// the layer drawn by the program, which erase() clears.
class PictureSurface : public Control {
public:
    enum class Style { Solid, Dot };
    struct Line {
        int x1, y1, x2, y2;
        Color color;
        Style style;
        bool operator==(const Line&) const = default;
    };
    Color backColor = colors::Black;
    const std::vector<Line>& fixedLines() const { return fixed_; }
    const std::vector<Line>& lines() const { return lines_; }
    void addFixedLine(int x1, int y1, int x2, int y2, Color c, Style s = Style::Solid) {
        fixed_.push_back({x1, y1, x2, y2, c, s});
        ++fixedRevision_;
    }
    void line(int x1, int y1, int x2, int y2, Color c, Style s = Style::Solid) {
        lines_.push_back({x1, y1, x2, y2, c, s});
        ++revision_;
    }
    // Removes everything the program drew; the fixed layer stays.
    void erase() {
        lines_.clear();
        ++revision_;
        notify();
    }
    void refresh() { notify(); }
    // Bumped by every drawing change, so a view can tell whether to repaint.
    std::uint64_t revision() const { return revision_; }
    // Bumped by every change of the fixed layer, so a view may keep it drawn.
    std::uint64_t fixedRevision() const { return fixedRevision_; }
    void reserve(size_t n) { lines_.reserve(n); }

private:
    std::vector<Line> fixed_;
    std::vector<Line> lines_;
    std::uint64_t revision_ = 0;
    std::uint64_t fixedRevision_ = 0;
};

// Interval timer. The model only holds interval and enabled state; something else
// makes it tick: a TimerBinding on the Qt event loop in the program, or a test by hand.
class Timer {
public:
    int interval() const { return interval_; }
    // 1 to 65 535 ms, as the toolkit's timers take.
    void setInterval(int ms) {
        if (ms < 0 || ms > 65535) throw ControlError("timer interval out of range");
        if (ms != interval_) {
            interval_ = ms;
            if (observer) observer();
        }
    }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) {
        if (e != enabled_) {
            enabled_ = e;
            if (observer) observer();
        }
    }
    Handler onTick;
    // One tick; does nothing while disabled.
    void tick() {
        if (enabled_ && onTick) onTick();
    }
    std::function<void()> observer;
    QString name;

private:
    int interval_ = 0;
    bool enabled_ = false;
};

class Window : public Control {
public:
    QString caption() const { return caption_; }
    void setCaption(const QString& c) {
        if (c != caption_) {
            caption_ = c;
            notify();
        }
    }
    // The hourglass pointer while a long command runs.
    bool busyPointer() const { return busy_; }
    void setBusyPointer(bool b) {
        if (b != busy_) {
            busy_ = b;
            notify();
        }
    }

private:
    QString caption_;
    bool busy_ = false;
};

}  // namespace rovozo
