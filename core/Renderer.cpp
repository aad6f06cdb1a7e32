#include "Renderer.h"

#include "ColumnFilter.h"
#include "Korvane_Global.h"
#include "PlotCanvas.h"
#include "platform/Colours.h"
#include "platform/Platform.h"

#include <algorithm>
#include <QPointF>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t GraticuleColour = 0xC00000;

// A sample index from a position that may be anywhere (a cursor left over from
// another timebase, an empty period): valid only when it lies inside the table.
bool IndexInTable(double position, int lastIndex, int &index)
{
    if (!std::isfinite(position))
        return false;
    const double r = std::nearbyint(position);   // halves to even (default rounding mode)
    if (r < 0.0 || r > double(lastIndex))
        return false;
    index = int(r);
    return true;
}

// Which samples start a pixel column, sample i lying in column
// int64_t(i x pixelWidth / scaleWidth) as the canvas converts lengths. Every
// trace of a redraw, and every redraw of an unchanged view, shares the one table:
// the division per sample was most of the filter's time.
class ColumnStarts {
public:
    const uint8_t *For(int first, int last, double pixelWidth, double scaleWidth)
    {
        if (first != m_first || last != m_last || pixelWidth != m_pixelWidth || scaleWidth != m_scaleWidth) {
            m_first = first;
            m_last = last;
            m_pixelWidth = pixelWidth;
            m_scaleWidth = scaleWidth;
            m_starts.assign(size_t(last - first + 1), 0);
            int64_t previousColumn = -1;
            for (int i = first; i <= last; ++i) {
                const int64_t column = int64_t(double(i) * pixelWidth / scaleWidth);
                m_starts[size_t(i - first)] = column != previousColumn ? 1 : 0;
                previousColumn = column;
            }
        }
        return m_starts.data();
    }

private:
    int m_first = 0, m_last = -1;
    double m_pixelWidth = 0, m_scaleWidth = 0;
    std::vector<uint8_t> m_starts;
};


// The visible part of the record in record units, and the record units per pixel.
struct View {
    int32_t xr = 0, yr = 0;    // the record's index and value spans
    double dx = 0, dy = 0;     // record units per pixel across and down
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// The user scale of the view: left xMin, top yMax, right xMax + dx, bottom yMin - dy.
void SetNormalScale(PictureCanvas &c, const View &v) { c.SetScale(v.xMin, v.yMax, v.xMax + v.dx, v.yMin - v.dy); }

// An inverted trace flips the vertical axis about the middle of the view.
void SetTraceScale(PictureCanvas &c, const View &v, bool inverted)
{
    if (inverted)
        c.SetScale(v.xMin, v.yMin - v.dy, v.xMax + v.dx, v.yMax);
    else
        SetNormalScale(c, v);
}

// Clears the canvas and works out the view from the pan and zoom; ViewXMin and
// ViewXMax are written as soon as they are known. False when nothing more is drawn:
// the canvas has no size, or the view is narrower than two samples (then the zoom
// stop text is printed at the top left).
bool ClearAndFindView(PictureCanvas &c, const GraphArgs &a, View &v, double &ViewXMin, double &ViewXMax)
{
    c.Cls();
    c.SetDrawWidth(1);
    // Size guard in the units left by the previous call
    if (std::fabs(c.ScaleHeight()) <= 1 || std::fabs(c.ScaleWidth()) <= 1)
        return false;
    c.SetPixelScale();
    const double W = std::nearbyint(double(c.InnerPixelWidth()));
    const double H = std::nearbyint(std::fabs(double(c.InnerPixelHeight())));
    // A canvas that lost its pixels but kept a user scale passes the guard above;
    // every length below divides by its size.
    if (W < 1 || H < 1)
        return false;
    v.xr = a.IndexLast - a.IndexFirst;
    v.yr = a.ValueTop - a.ValueBottom;
    v.dx = double(v.xr) / (W * a.HorizZoom * a.TimebaseFactor);
    v.dy = double(v.yr) / (H * a.VertZoom);
    if (!std::isfinite(v.dx) || !std::isfinite(v.dy) || v.dx <= 0 || v.dy <= 0)
        return false;
    ViewXMin = (double(v.xr) - W * v.dx) * a.HorizPan + a.IndexFirst;
    ViewXMax = W * v.dx + ViewXMin;
    v.xMin = ViewXMin;
    v.xMax = ViewXMax;
    if (ViewXMax - ViewXMin < 2.0) {
        c.CurrentX = 0;
        c.CurrentY = 0;
        c.Print(QString::fromLatin1(ZoomStopText));
        return false;
    }
    const double centre = (double(v.yr) - H * v.dy) * a.VertPan;
    v.yMin = centre - H * v.dy * 0.5;
    v.yMax = centre + H * v.dy * 0.5;
    return true;
}

// Dotted rows and columns; after the last column the ground labels move to the left
// edge of the view (time mode only).
void DrawGraticule(PictureCanvas &c, const GraphArgs &a, const View &v)
{
    c.SetForeColor(GraticuleColour);
    c.SetDotted(true);
    if (a.HalfGridRows > 0) {
        for (int32_t i = -a.HalfGridRows; i <= a.HalfGridRows; ++i) {
            const double y = double(int64_t(v.yr) * i) / (2.0 * a.HalfGridRows);
            c.Line(a.IndexFirst, y, a.IndexLast, y);
        }
    }
    if (a.GridColumns > 0) {
        const double step = double(v.xr) / a.GridColumns;
        const double lastColumn = a.GridColumns * a.TimebaseFactor;
        const int32_t jEnd = Platform::CLng(lastColumn);
        for (int32_t j = 0; j <= jEnd; ++j) {
            const double x = j * step / a.TimebaseFactor + a.IndexFirst;
            c.Line(x, a.ValueBottom, x, a.ValueTop);
            if (!a.SpectrumMode && double(j) == lastColumn) {
                for (int t = a.FirstTrace; t <= a.LastTrace; ++t) {
                    c.SetGroundLabelLeft(t, v.xMin);
                    c.SetGroundLabelVisible(t, a.TraceOn[t]);
                }
            }
        }
    }
}

// The three time cursors as sample indexes and the three level cursors as whole values.
struct Cursors {
    int index[3] = {0, 0, 0};
    bool shown[3] = {false, false, false};
    int32_t level[3] = {0, 0, 0};
};

// A time cursor may sit one period past the last sample (the right end of its bar);
// one outside that, which a timebase change while stopped leaves behind, is left out
// entirely: no line, no text, and no sample read beyond the record.
Cursors PlaceCursors(const GraphArgs &a)
{
    Cursors k;
    const int cursorLastIndex = std::min(a.SampleTable.LastIndex, a.IndexLast + 1);
    for (int i = 0; i < 3; ++i) {
        if (!a.SpectrumMode && a.TimeCursorOn[i])
            k.shown[i] = IndexInTable(a.TimeCursorPos[i] / a.SamplePeriod, cursorLastIndex, k.index[i]);
        k.level[i] = Platform::CLng(a.LevelCursorPos[i]);
    }
    return k;
}

// The window's trigger line at the level, and a short stem from the right edge ending
// in a bar with two prongs pointing left.
void DrawTriggerLevelMark(PictureCanvas &c, const GraphArgs &a, const View &v)
{
    if (a.TriggerLevel < -100 || a.TriggerLevel > 100)
        return;
    const double yT = a.TriggerLevel / 100.0 * 0.5 * v.yr;
    c.SetTriggerLine(0, yT, v.xMax - v.dx, yT);
    if (yT >= a.ValueBottom && yT <= a.ValueTop) {
        c.SetForeColor(Colour::White);
        const double xe = v.xMax - v.dx;
        const double ex = float(5 * v.dx), ey = float(5 * v.dy);
        c.Line(xe - ex, yT, xe, yT);
        c.Line(xe - ex, yT - ey, xe - ex, yT + ey);
        c.Line(xe - ex, yT - ey, xe - 2 * ex, yT - ey);
        c.Line(xe - ex, yT + ey, xe - 2 * ex, yT + ey);
        c.PSet(xe, yT);
    }
}

// A triangle on its tip at the bottom edge under the trigger sample, with "<" beside
// it when the record is delayed.
void DrawTriggerPositionMark(PictureCanvas &c, const GraphArgs &a, const View &v)
{
    if (a.TriggerMarkOn < 0)
        return;
    c.SetForeColor(Colour::White);
    const double x = a.TriggerSample, y = v.yMin;
    c.Line(x + 5 * v.dx, y + 5 * v.dy, x, y);
    c.Line(x - 5 * v.dx, y + 5 * v.dy, x, y);
    c.Line(x - 5 * v.dx, y + 5 * v.dy, x + 5 * v.dx, y + 5 * v.dy);
    c.CurrentX = x - std::fabs(c.TextWidth(QStringLiteral(" ")));
    c.CurrentY = y + 1.2 * std::fabs(c.TextHeight(QStringLiteral(" ")));
    if (a.Delayed)
        c.Print(QStringLiteral("<"));
}

// A lettered ground label lies on the side of the ground level on which the trace's
// negative values are drawn: below it for a normal trace, above it for an inverted one.
void PlaceGroundLabel(PictureCanvas &c, const GraphArgs &a, const View &v, int t, int32_t colour)
{
    const double g = a.TraceOffsets[t] / 100.0 * 0.5 * v.yr;
    if (!a.TraceInverted[t]) {
        if (t < a.FirstMathTrace)
            c.SetGroundLabelCaption(t, QString(QChar('A' + t - 1)));
        c.SetGroundLabelTop(t, g);
    } else if (t < a.FirstMathTrace) {
        c.SetGroundLabelCaption(t, QString(QChar('a' + t - 1)));
        c.SetGroundLabelTop(t, g - c.GroundLabelHeight(t));
    } else {
        c.SetGroundLabelTop(t, g);
    }
    c.SetGroundLabelForeColor(t, colour);
    c.SetGroundLabelVisible(t, true);
}

// One trace as a polyline through the column filter, entering and leaving the view
// from one sample outside it, and its sample dots.
void DrawTrace(PictureCanvas &c, const GraphArgs &a, const View &v, int t, bool dots)
{
    // Kept between redraws, so that a redraw allocates nothing once the longest
    // record has been drawn.
    static thread_local std::vector<QPointF> joined;
    static thread_local ColumnStarts columnStarts;
    const SampleTableRef &table = a.SampleTable;
    const int32_t colour = a.TraceColours[t];
    c.SetForeColor(colour);
    const double fMin = std::floor(v.xMin), fMax = std::floor(v.xMax);
    int first = a.IndexFirst >= fMin ? a.IndexFirst : int(fMin) - 1;
    int last = a.IndexLast <= fMax ? a.IndexLast : int(fMax) + 1;
    first = std::max(first, 0);
    last = std::min(last, table.LastIndex);
    SetTraceScale(c, v, a.TraceInverted[t]);
    if (!a.SpectrumMode)
        PlaceGroundLabel(c, a, v, t, colour);
    if (first > last)
        return;
    c.CurrentX = first;
    c.CurrentY = table.Value(t, first);
    c.SetDrawWidth(a.SpectrumMode ? 1 : 2);
    c.SetForeColor(a.RecordStale ? (colour & 0x808080) : colour);

    // Column filter: each pixel column gets its first sample and every later
    // sample that widens the column's range.
    // the canvas's length conversion, (i x pixel width) / scale width, with both read once
    const double pixelWidth = c.InnerPixelWidth(), scaleWidth = c.ScaleWidth();
    const uint8_t *startsColumn = columnStarts.For(first, last, pixelWidth, scaleWidth);
    const float *row = table.Data + t * table.RowStride;
    if (joined.size() < size_t(last - first + 1))
        joined.resize(size_t(last - first + 1));
    QPointF *points = joined.data();
    const int count = ColumnFilter::Keep(row, startsColumn, first, last, points);
    c.PolylineTo(points, count);

    c.SetDrawWidth(1);
    c.SetForeColor(Colour::White);
    if (dots) {
        for (int i = first; i <= last; ++i) {
            const float y = row[i];
            if (i >= a.IndexFirst && i <= a.IndexLast && y >= a.ValueBottom && y <= a.ValueTop)
                c.FillBox(i - v.dx, y + v.dy, i + v.dx, y - v.dy);
        }
    }
}

// The cursor lines, then the time cursors' texts stacked down from the top of the
// view, each right of its line unless it would run past the right edge.
void DrawCursors(PictureCanvas &c, const GraphArgs &a, const View &v, const Cursors &k)
{
    QString cursorText[3];
    int32_t cursorTextWidth[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (k.shown[i]) {
            c.Line(k.index[i], a.ValueBottom, k.index[i], a.ValueTop);
            cursorText[i] = TimeCursorText(i, a.TimeCursorPos, a.TimeCursorOn);
            cursorTextWidth[i] = Platform::CLng(c.TextWidth(cursorText[i]));
        }
        if (a.LevelCursorOn[i])
            c.Line(0, k.level[i], a.IndexLast, k.level[i]);
    }
    double y = v.yMax;
    for (int i = 0; i < 3; ++i) {
        if (!k.shown[i])
            continue;
        double x = k.index[i] + 3 * v.dx;
        if (x + cursorTextWidth[i] > v.xMax)
            x = k.index[i] - 3 * v.dx - cursorTextWidth[i];
        c.CurrentX = x;
        c.CurrentY = y;
        c.Print(cursorText[i]);
        y += c.TextHeight(QStringLiteral(" "));
    }
}

// A short bar where each shown trace crosses each time cursor.
void DrawCrossingMarks(PictureCanvas &c, const GraphArgs &a, const View &v, const Cursors &k)
{
    for (int i = 0; i < 3; ++i) {
        if (!k.shown[i])
            continue;
        for (int t = a.FirstTrace; t <= a.LastTrace; ++t) {
            if (!a.TraceOn[t])
                continue;
            SetTraceScale(c, v, a.TraceInverted[t]);
            const double y = a.SampleTable.Value(t, k.index[i]);
            c.FillBox(k.index[i] - 4 * v.dx, y, k.index[i] + 4 * v.dx, y);
            SetNormalScale(c, v);
        }
    }
}

} // namespace

QString TimeCursorText(int k, const double *TimeCursorPos, const bool *TimeCursorOn)
{
    QString text = QStringLiteral("t") + QString::number(k + 1) + QStringLiteral("@ ") +
                   Korvane_Global::FormatTimeValue(TimeCursorPos[k]);
    const int n = (k + 1) % 3;
    if (TimeCursorOn[n])
        text += QStringLiteral(" ") + QChar(26) + QStringLiteral(" t") + QString::number(n + 1) + QStringLiteral(": ") +
                Korvane_Global::FormatTimeValue(TimeCursorPos[n] - TimeCursorPos[k]);
    return text;
}

void DrawGraph(PictureCanvas &c, const GraphArgs &a, double &ViewXMin, double &ViewXMax, double &ViewYMin,
               double &ViewYMax)
{
    const bool dots =
        a.DotsWanted && (a.HorizZoom >= a.DotsHorizZoom || a.VertZoom >= a.DotsVertZoom) && !a.SpectrumMode;
    View v;
    if (!ClearAndFindView(c, a, v, ViewXMin, ViewXMax))
        return;
    ViewYMin = v.yMin;
    ViewYMax = v.yMax;
    SetNormalScale(c, v);
    DrawGraticule(c, a, v);
    const Cursors cursors = PlaceCursors(a);
    // Solid lines again after the dotted graticule.
    c.SetDotted(false);
    DrawTriggerLevelMark(c, a, v);
    DrawTriggerPositionMark(c, a, v);
    for (int t = a.FirstTrace; t <= a.LastTrace; ++t)
        if (a.TraceOn[t])
            DrawTrace(c, a, v, t, dots);
    // Texts in white at the normal scale.
    c.SetForeColor(Colour::White);
    c.SetDrawWidth(1);
    SetNormalScale(c, v);
    DrawCursors(c, a, v, cursors);
    DrawCrossingMarks(c, a, v, cursors);
}
