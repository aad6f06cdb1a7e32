// Where the main window's plot and its status labels sit (twips, 15 to a pixel at
// 96 dpi, relative to the window's client area). The skin pictures are drawn to fit
// this layout: the plot is framed by the two cursor bars (the time-cursor bar under
// it spans its width, the level-cursor bar at its left spans its height), and every
// control lies on opaque skin pixels. assets/pictures/make_pictures.py draws the
// same rectangles.
#pragma once

namespace MainLayout {

struct TwipsRect {
    int Left;
    int Top;
    int Width;
    int Height;
};

// The plot canvas: columns 118..462 and rows 102..328 in pixels.
inline constexpr TwipsRect MainPlotCanvas{1770, 1530, 5175, 3405};
inline constexpr int PlotLeft = MainPlotCanvas.Left;
inline constexpr int PlotTop = MainPlotCanvas.Top;
inline constexpr int PlotWidth = MainPlotCanvas.Width;
inline constexpr int PlotHeight = MainPlotCanvas.Height;
inline constexpr int PlotRight = PlotLeft + PlotWidth;     // 6945
inline constexpr int PlotBottom = PlotTop + PlotHeight;    // 4935

// The acquisition-mode line under the plot, wide enough for its longest text.
inline constexpr TwipsRect AcqModeLabel{1050, 4980, 6615, 210};
// The trigger status box under the run and single buttons.
inline constexpr TwipsRect TriggerStatusLabel{8040, 2220, 765, 240};
// The demonstration / debug banner above the plot, centred on it.
inline constexpr TwipsRect DemoLabel{3060, 1050, 2595, 330};
// The skin picker beside the user's-guide button (64 x 64 picture stretched to 420 x 405).
inline constexpr TwipsRect SkinColourImage{7260, 555, 420, 405};

} // namespace MainLayout
