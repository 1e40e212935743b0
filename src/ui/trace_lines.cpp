#include "ui/trace_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace rovozo::ui {

namespace {

// `color` (opaque) over `dst` with coverage `a` of 255, each channel's sum divided by
// 255 with rounding: the four channels spread into 16-bit lanes of one 64-bit word.
// For a premultiplied pixel the alpha channel blends the same way.
inline QRgb blend(QRgb dst, QRgb color, unsigned a) {
    constexpr std::uint64_t Lanes = 0x00ff00ff00ff00ffu;
    const auto spread = [](QRgb p) {
        return (std::uint64_t{p} & 0x00ff00ffu) | (std::uint64_t{p & 0xff00ff00u} << 24);
    };
    std::uint64_t t = spread(color) * a + spread(dst) * (255 - a) + 0x0080008000800080u;
    t = ((t + ((t >> 8) & Lanes)) >> 8) & Lanes;
    return static_cast<QRgb>((t & 0x00ff00ffu) | ((t >> 24) & 0xff00ff00u));
}

class Plotter {
public:
    Plotter(QImage& img, const QRect& clip, QRgb color)
        : bits_(img.bits()), stride_(img.bytesPerLine()), color_(color | 0xff000000u) {
        const QRect c = clip & img.rect();
        left_ = c.left();
        top_ = c.top();
        width_ = static_cast<unsigned>(c.width());
        height_ = static_cast<unsigned>(c.height());
    }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // One segment between pixel centres, both ends half covered.
    void segment(QPoint from, QPoint to) {
        const int dx = to.x() - from.x(), dy = to.y() - from.y();
        // A segment well inside the clip (most are) needs no test at each pixel.
        const bool inside = inClip(std::min(from.x(), to.x()), std::min(from.y(), to.y())) &&
                            inClip(std::max(from.x(), to.x()) + 1, std::max(from.y(), to.y()) + 1);
        if (std::abs(dx) >= std::abs(dy)) {
            if (inside)
                walk<true, false>(from, std::abs(dx), dx > 0 ? 1 : -1, dy);
            else
                walk<true, true>(from, std::abs(dx), dx > 0 ? 1 : -1, dy);
        } else {
            if (inside)
                walk<false, false>(from, std::abs(dy), dy > 0 ? 1 : -1, dx);
            else
                walk<false, true>(from, std::abs(dy), dy > 0 ? 1 : -1, dx);
        }
    }

private:
    bool inClip(int x, int y) const {
        return static_cast<unsigned>(x - left_) < width_ && static_cast<unsigned>(y - top_) < height_;
    }

    template <bool Clipped>
    void plot(int x, int y, unsigned a) {
        if (a == 0 || (Clipped && !inClip(x, y))) return;
        auto* px = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_) + x;
        *px = a >= 255 ? color_ : blend(*px, color_, a);
    }

    // `major` steps of `step` along one axis from `from`, rising `rise` across the other.
    template <bool XMajor, bool Clipped>
    void walk(QPoint from, int major, int step, int rise) {
        if (major == 0) return;
        // The ends lie on pixel centres: each is its pixel alone, half covered.
        plot<Clipped>(from.x(), from.y(), 127);
        if constexpr (XMajor)
            plot<Clipped>(from.x() + step * major, from.y() + rise, 127);
        else
            plot<Clipped>(from.x() + rise, from.y() + step * major, 127);
        // floor(n * 255 / major) by a reciprocal: exact for the lengths of any screen.
        const std::uint64_t inverse = (std::uint64_t{1} << 32) / static_cast<unsigned>(major) + 1;
        const bool exact = major < 4096;
        int along = XMajor ? from.x() : from.y();
        int across = XMajor ? from.y() : from.x();
        int rest = 0;  // the line's offset across at this step: across + rest / major
        for (int i = 1; i < major; ++i) {
            along += step;
            rest += rise;
            if (rest >= major) {
                rest -= major;
                ++across;
            } else if (rest < 0) {
                rest += major;
                --across;
            }
            if (rest == 0) {  // on the pixel's centre
                if constexpr (XMajor)
                    plot<Clipped>(along, across, 255);
                else
                    plot<Clipped>(across, along, 255);
                continue;
            }
            const unsigned n = static_cast<unsigned>(major - rest) * 255u;
            const unsigned near = exact ? static_cast<unsigned>((n * inverse) >> 32) : n / static_cast<unsigned>(major);
            if constexpr (XMajor) {
                plot<Clipped>(along, across, near);
                plot<Clipped>(along, across + 1, 255 - near);
            } else {
                plot<Clipped>(across, along, near);
                plot<Clipped>(across + 1, along, 255 - near);
            }
        }
    }

    uchar* bits_;
    qsizetype stride_;
    int left_ = 0, top_ = 0;
    unsigned width_ = 0, height_ = 0;
    QRgb color_;
};

}  // namespace

bool traceDrawable(const QImage& img) {
    return !img.isNull() &&
           (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32_Premultiplied);
}

void drawTrace(QImage& img, const QRect& clip, std::span<const QPoint> points, QRgb color) {
    if (!traceDrawable(img) || points.size() < 2) return;
    Plotter plotter(img, clip, color);
    if (plotter.empty()) return;
    for (std::size_t i = 1; i < points.size(); ++i) plotter.segment(points[i - 1], points[i]);
}

}  // namespace rovozo::ui
