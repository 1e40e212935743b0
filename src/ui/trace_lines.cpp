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
    // Only the steps whose pixels can fall inside the clip along that axis are walked: a
    // segment running far off the image costs no more than one across it.
    template <bool XMajor, bool Clipped>
    void walk(QPoint from, int major, int step, int rise) {
        if (major == 0) return;
        const int start = XMajor ? from.x() : from.y();
        std::int64_t first = 0, last = major, acrossAt = 0, restAt = 0;
        if constexpr (Clipped) {
            // Steps i with start + step * i within the clip along this axis.
            const int lo = XMajor ? left_ : top_;
            const int hi = lo + static_cast<int>(XMajor ? width_ : height_) - 1;
            const std::int64_t toLo = (std::int64_t{lo} - start) * step, toHi = (std::int64_t{hi} - start) * step;
            first = std::max<std::int64_t>(0, std::min(toLo, toHi));
            last = std::min<std::int64_t>(major, std::max(toLo, toHi));
            if (first > last) return;
            // The line's place across at step i: across + rest / major, rest in 0 .. major - 1.
            const std::int64_t reach = std::int64_t{rise} * first;
            acrossAt = reach / major;
            restAt = reach % major;
            if (restAt < 0) {
                restAt += major;
                --acrossAt;
            }
        }
        int along = start + step * static_cast<int>(first);
        int across = (XMajor ? from.y() : from.x()) + static_cast<int>(acrossAt);
        int rest = static_cast<int>(restAt);
        // floor(n * 255 / major) by a reciprocal: exact for the lengths of any screen.
        const std::uint64_t inverse = (std::uint64_t{1} << 32) / static_cast<unsigned>(major) + 1;
        const bool exact = major < 4096;
        const auto pixelAt = [&](int i) {
            if (rest == 0) {
                // On the pixel's centre; the ends, on pixel centres too, are half covered.
                const unsigned a = i == 0 || i == major ? 127 : 255;
                if constexpr (XMajor)
                    plot<Clipped>(along, across, a);
                else
                    plot<Clipped>(across, along, a);
                return;
            }
            const std::uint64_t n = static_cast<std::uint64_t>(major - rest) * 255u;
            const auto near = static_cast<unsigned>(exact ? (n * inverse) >> 32 : n / static_cast<unsigned>(major));
            if constexpr (XMajor) {
                plot<Clipped>(along, across, near);
                plot<Clipped>(along, across + 1, 255 - near);
            } else {
                plot<Clipped>(across, along, near);
                plot<Clipped>(across + 1, along, 255 - near);
            }
        };
        pixelAt(static_cast<int>(first));
        for (int i = static_cast<int>(first) + 1; i <= static_cast<int>(last); ++i) {
            along += step;
            rest += rise;
            if (rest >= major) {
                rest -= major;
                ++across;
            } else if (rest < 0) {
                rest += major;
                --across;
            }
            pixelAt(i);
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

void drawTrace(QImage& img, const QRect& clip, std::span<const QPoint> points, QRgb color, QPoint offset) {
    if (!traceDrawable(img) || points.size() < 2) return;
    Plotter plotter(img, clip, color);
    if (plotter.empty()) return;
    for (std::size_t i = 1; i < points.size(); ++i) plotter.segment(points[i - 1] + offset, points[i] + offset);
}

}  // namespace rovozo::ui
