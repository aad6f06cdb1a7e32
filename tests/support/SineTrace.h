// A trace that changes every column of a canvas drawn in pixel units: a solid sine,
// two pixels wide, a third of the height either side of the middle, moved `shift`
// pixels along.
#pragma once

#include "PlotCanvas.h"

#include <cmath>
#include <cstdint>

namespace TestSupport {

inline void DrawSineTrace(PictureCanvas &c, int32_t colour, int shift)
{
    const int w = c.InnerPixelWidth(), h = c.InnerPixelHeight();
    c.SetDotted(false);
    c.SetDrawWidth(2);
    c.SetForeColor(colour);
    c.CurrentX = 0;
    c.CurrentY = h / 2.0;
    for (int x = 0; x < w; x += 3)
        c.LineTo(x, h / 2.0 + (h / 3.0) * std::sin((x + shift) / 11.0));
    c.SetDrawWidth(1);
}

} // namespace TestSupport
