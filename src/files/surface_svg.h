#pragma once
// A drawing surface as an SVG document: the back colour, the fixed layer, the lines
// the program drew and text labels over it, all in twips (the viewBox is the surface's
// size in twips), so the picture is exact at any scale. Lines are one pixel at 96 dpi
// (15 twips) wide; dotted lines are dashed as the screen dots them.
#include <QByteArray>
#include <QString>

#include <vector>

#include "platform/color.h"

namespace rovozo {

class PictureSurface;

struct SvgLabel {
    enum class Align { Left, Center, Right };
    QString text;               // as shown ("&&" already made "&")
    int left = 0, top = 0;      // twips, the label's box on the surface; the text is
    int width = 0, height = 0;  // centred vertically in it, as a label draws it
    Color color = 0xFFFFFF;     // plain colour; system colours are drawn white
    double fontSize = 8.25;     // points
    bool bold = false;
    Align align = Align::Left;
};

// `widthTwips`/`heightTwips` give the picture's size; 0 takes the surface's own size.
QByteArray surfaceSvg(const PictureSurface& surface, const std::vector<SvgLabel>& labels, int widthTwips = 0,
                      int heightTwips = 0);

// Text made safe for XML character data: markup characters escaped, characters XML
// cannot carry (control bytes from the instrument) replaced by U+FFFD.
QString xmlText(const QString& text);

}  // namespace rovozo
