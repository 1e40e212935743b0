#include "files/surface_svg.h"

#include <cmath>

#include "platform/controls.h"

namespace rovozo {

namespace {

constexpr int PenTwips = 15;  // one pixel at 96 dpi

QString hex(Color c, Color systemFallback) {
    if (isSystemColor(c)) c = systemFallback;
    return QStringLiteral("#%1%2%3")
        .arg(redOf(c), 2, 16, QLatin1Char('0'))
        .arg(greenOf(c), 2, 16, QLatin1Char('0'))
        .arg(blueOf(c), 2, 16, QLatin1Char('0'));
}

void addLine(QString& out, const PictureSurface::Line& l) {
    out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\"")
               .arg(l.x1)
               .arg(l.y1)
               .arg(l.x2)
               .arg(l.y2)
               .arg(hex(l.color, colors::White));
    // Dots one pen wide with two pens of gap, as the screen's dotted pen.
    if (l.style == PictureSurface::Style::Dot)
        out += QStringLiteral(" stroke-dasharray=\"%1 %2\"").arg(PenTwips).arg(2 * PenTwips);
    out += QStringLiteral("/>\n");
}

}  // namespace

QString xmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        const bool allowed =
            u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        if (!allowed) {
            out += QChar(0xFFFD);
            continue;
        }
        switch (u) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QByteArray surfaceSvg(const PictureSurface& s, const std::vector<SvgLabel>& labels, int width, int height) {
    if (width <= 0) width = s.width();
    if (height <= 0) height = s.height();
    QString out;
    out.reserve(160 * qsizetype(s.fixedLines().size() + s.lines().size()) + 200 * qsizetype(labels.size()) + 400);
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
                          "width=\"%1in\" height=\"%2in\" viewBox=\"0 0 %3 %4\">\n")
               .arg(width / 1440.0, 0, 'g', 6)
               .arg(height / 1440.0, 0, 'g', 6)
               .arg(width)
               .arg(height);
    out += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"%3\"/>\n")
               .arg(width)
               .arg(height)
               .arg(hex(s.backColor, colors::Black));
    out += QStringLiteral("<g fill=\"none\" stroke-width=\"%1\" stroke-linecap=\"butt\">\n").arg(PenTwips);
    for (const auto& l : s.fixedLines()) addLine(out, l);
    for (const auto& l : s.lines()) addLine(out, l);
    out += QStringLiteral("</g>\n");
    if (!labels.empty()) {
        // Blanks are kept: the instrument pads its texts to place them.
        out += QStringLiteral(
            "<g font-family=\"Arial, 'Liberation Sans', Helvetica, sans-serif\" xml:space=\"preserve\">\n");
        for (const SvgLabel& t : labels) {
            if (t.text.isEmpty()) continue;
            const double size = t.fontSize * 20.0;  // points to twips
            // A label centres its line in its box: the baseline lies half the box plus
            // about 0.35 em (half of ascent minus descent) below the top.
            const int baseline = t.height > 0 ? t.top + t.height / 2 + static_cast<int>(std::lround(size * 0.35))
                                              : t.top + static_cast<int>(std::lround(size * 0.9));
            int x = t.left;
            const char* anchor = "start";
            if (t.align == SvgLabel::Align::Right) {
                x = t.left + t.width;
                anchor = "end";
            }
            if (t.align == SvgLabel::Align::Center) {
                x = t.left + t.width / 2;
                anchor = "middle";
            }
            out +=
                QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"%3\" fill=\"%4\" text-anchor=\"%5\"%6>%7</text>\n")
                    .arg(x)
                    .arg(baseline)
                    .arg(size, 0, 'g', 6)
                    .arg(hex(t.color, colors::White), QLatin1String(anchor),
                         t.bold ? QStringLiteral(" font-weight=\"bold\"") : QString(), xmlText(t.text));
        }
        out += QStringLiteral("</g>\n");
    }
    out += QStringLiteral("</svg>\n");
    return out.toUtf8();
}

}  // namespace rovozo
