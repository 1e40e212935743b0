#pragma once
// Widgets that repaint with every record among a few looks keep each look as painted
// and copy it back when it returns: laying out and drawing text costs several times
// the copy.
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

class QPainter;
class QRegion;
class QWidget;

namespace rovozo::ui {

// Whether the widget's device pixels are a whole number of its logical ones: at a
// fractional scale its edge pixels are shared with its neighbours.
bool wholeScale(const QWidget* w);

// The pictures of a widget's most recent looks, at most `Max` of them.
template <class Look, std::size_t Max>
class KeptLooks {
public:
    // The picture of `look`, made the most recent; nullptr if it is not kept.
    const QImage* find(const Look& look) {
        auto it = std::find_if(kept_.begin(), kept_.end(), [&](const auto& k) { return k.first == look; });
        if (it == kept_.end()) return nullptr;
        std::rotate(kept_.begin(), it, it + 1);
        return &kept_.front().second;
    }
    void keep(Look look, QImage picture) {
        if (kept_.size() >= Max) kept_.pop_back();
        kept_.emplace(kept_.begin(), std::move(look), std::move(picture));
    }

private:
    std::vector<std::pair<Look, QImage>> kept_;
};

// Paints a kept opaque look into `w`, one rectangle of `region` at a time: a copy clipped
// to a rectangle is a plain blit, under a clip of several it goes through blending.
void paintKept(QWidget* w, const QImage& look, const QRegion& region);

// Where a paint of the whole widget lands in the image it is painted into, so that what
// it painted can be read back as its look. Empty when it cannot: the paint goes
// elsewhere (a grab of the window), covers part of the widget, or is scaled.
class ReadBack {
public:
    ReadBack() = default;
    ReadBack(const QWidget* w, const QPainter& p, const QRegion& region);
    // What was painted there, once the painting is done; a null image if nothing can be read.
    QImage take() const;

private:
    QImage* device_ = nullptr;
    QRect painted_;
};

}  // namespace rovozo::ui
