#include "Renderer.h"

#include "ColumnFilter.h"
#include "Korvane_Global.h"
#include "PlotCanvas.h"
#include "platform/Platform.h"

#include <algorithm>
#include <QPointF>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t White = 0xFFFFFF;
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
    const SampleTableRef &table = a.SampleTable;
    const int32_t xr = a.IndexLast - a.IndexFirst;
    const int32_t yr = a.ValueTop - a.ValueBottom;
    const bool spectrum = a.SpectrumMode;

    // Dots switch
    const bool dots = a.DotsWanted && (a.HorizZoom >= a.DotsHorizZoom || a.VertZoom >= a.DotsVertZoom) && !spectrum;

    // Clear
    c.Cls();
    c.SetDrawWidth(1);

    // Size guard in the units left by the previous call
    if (std::fabs(c.ScaleHeight()) <= 1 || std::fabs(c.ScaleWidth()) <= 1)
        return;

    // Pixel units
    c.SetPixelScale();
    const double W = std::nearbyint(double(c.InnerPixelWidth()));
    const double H = std::nearbyint(std::fabs(double(c.InnerPixelHeight())));
    // A canvas that lost its pixels but kept a user scale passes the guard above;
    // every length below divides by its size.
    if (W < 1 || H < 1)
        return;

    // View
    const double dx = double(xr) / (W * a.HorizZoom * a.TimebaseFactor);
    const double dy = double(yr) / (H * a.VertZoom);
    if (!std::isfinite(dx) || !std::isfinite(dy) || dx <= 0 || dy <= 0)
        return;
    ViewXMin = (double(xr) - W * dx) * a.HorizPan + a.IndexFirst;
    ViewXMax = W * dx + ViewXMin;
    const double centre = (double(yr) - H * dy) * a.VertPan;

    // Zoom stop
    if (ViewXMax - ViewXMin < 2.0) {
        c.CurrentX = 0;
        c.CurrentY = 0;
        c.Print(QString::fromLatin1(ZoomStopText));
        return;
    }

    // Vertical view and the normal scale
    ViewYMin = centre - H * dy * 0.5;
    ViewYMax = centre + H * dy * 0.5;
    const double xMin = ViewXMin, xMax = ViewXMax, yMin = ViewYMin, yMax = ViewYMax;
    auto normalScale = [&] { c.SetScale(xMin, yMax, xMax + dx, yMin - dy); };
    auto traceScale = [&](int t) {
        if (a.TraceInverted[t])
            c.SetScale(xMin, yMin - dy, xMax + dx, yMax);
        else
            normalScale();
    };
    normalScale();

    // Graticule
    c.SetForeColor(GraticuleColour);
    c.SetDotted(true);
    if (a.HalfGridRows > 0) {
        for (int32_t i = -a.HalfGridRows; i <= a.HalfGridRows; ++i) {
            const double y = double(int64_t(yr) * i) / (2.0 * a.HalfGridRows);
            c.Line(a.IndexFirst, y, a.IndexLast, y);
        }
    }
    if (a.GridColumns > 0) {
        const double step = double(xr) / a.GridColumns;
        const double lastColumn = a.GridColumns * a.TimebaseFactor;
        const int32_t jEnd = Platform::CLng(lastColumn);
        for (int32_t j = 0; j <= jEnd; ++j) {
            const double x = j * step / a.TimebaseFactor + a.IndexFirst;
            c.Line(x, a.ValueBottom, x, a.ValueTop);
            if (!spectrum && double(j) == lastColumn) {
                for (int t = a.FirstTrace; t <= a.LastTrace; ++t) {
                    c.SetGroundLabelLeft(t, xMin);
                    c.SetGroundLabelVisible(t, a.TraceOn[t]);
                }
            }
        }
    }

    // Cursor positions. A time cursor may sit one period past the last sample (the
    // right end of its bar); one outside that, which a timebase change while stopped
    // leaves behind, is left out entirely: no line, no text, and no sample read
    // beyond the record.
    int cursorIndex[3] = {0, 0, 0};
    bool cursorShown[3] = {false, false, false};
    int32_t level[3];
    const int cursorLastIndex = std::min(table.LastIndex, a.IndexLast + 1);
    for (int k = 0; k < 3; ++k) {
        if (!spectrum && a.TimeCursorOn[k])
            cursorShown[k] = IndexInTable(a.TimeCursorPos[k] / a.SamplePeriod, cursorLastIndex, cursorIndex[k]);
        level[k] = Platform::CLng(a.LevelCursorPos[k]);
    }

    // Solid lines again after the dotted cursor marks.
    c.SetDotted(false);

    // Trigger line and level mark
    if (a.TriggerLevel >= -100 && a.TriggerLevel <= 100) {
        const double yT = a.TriggerLevel / 100.0 * 0.5 * yr;
        c.SetTriggerLine(0, yT, xMax - dx, yT);
        if (yT >= a.ValueBottom && yT <= a.ValueTop) {
            c.SetForeColor(White);
            const double xe = xMax - dx;
            const double ex = float(5 * dx), ey = float(5 * dy);
            c.Line(xe - ex, yT, xe, yT);
            c.Line(xe - ex, yT - ey, xe - ex, yT + ey);
            c.Line(xe - ex, yT - ey, xe - 2 * ex, yT - ey);
            c.Line(xe - ex, yT + ey, xe - 2 * ex, yT + ey);
            c.PSet(xe, yT);
        }
    }

    // Trigger-position mark
    if (a.TriggerMarkOn >= 0) {
        c.SetForeColor(White);
        const double x = a.TriggerSample, y = yMin;
        c.Line(x + 5 * dx, y + 5 * dy, x, y);
        c.Line(x - 5 * dx, y + 5 * dy, x, y);
        c.Line(x - 5 * dx, y + 5 * dy, x + 5 * dx, y + 5 * dy);
        c.CurrentX = x - std::fabs(c.TextWidth(QStringLiteral(" ")));
        c.CurrentY = y + 1.2 * std::fabs(c.TextHeight(QStringLiteral(" ")));
        if (a.Delayed)
            c.Print(QStringLiteral("<"));
    }

    // Traces
    // Kept between redraws, so that a redraw allocates nothing once the longest
    // record has been drawn.
    static thread_local std::vector<QPointF> joined;
    static thread_local ColumnStarts columnStarts;
    for (int t = a.FirstTrace; t <= a.LastTrace; ++t) {
        if (!a.TraceOn[t])
            continue;
        const int32_t colour = a.TraceColours[t];
        c.SetForeColor(colour);
        // the polyline enters and leaves the view from one sample outside it
        const double fMin = std::floor(xMin), fMax = std::floor(xMax);
        int first = a.IndexFirst >= fMin ? a.IndexFirst : int(fMin) - 1;
        int last = a.IndexLast <= fMax ? a.IndexLast : int(fMax) + 1;
        first = std::max(first, 0);
        last = std::min(last, table.LastIndex);
        traceScale(t);
        if (!spectrum) {
            const double g = a.TraceOffsets[t] / 100.0 * 0.5 * yr;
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
        if (first > last)
            continue;
        c.CurrentX = first;
        c.CurrentY = table.Value(t, first);
        c.SetDrawWidth(spectrum ? 1 : 2);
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
        c.SetForeColor(White);
        if (dots) {
            for (int i = first; i <= last; ++i) {
                const float v = row[i];
                if (i >= a.IndexFirst && i <= a.IndexLast && v >= a.ValueBottom && v <= a.ValueTop)
                    c.FillBox(i - dx, v + dy, i + dx, v - dy);
            }
        }
    }

    // Texts in white at the normal scale.
    c.SetForeColor(White);
    c.SetDrawWidth(1);
    normalScale();

    // Cursor lines and texts
    QString cursorText[3];
    int32_t cursorTextWidth[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (cursorShown[k]) {
            c.Line(cursorIndex[k], a.ValueBottom, cursorIndex[k], a.ValueTop);
            cursorText[k] = TimeCursorText(k, a.TimeCursorPos, a.TimeCursorOn);
            cursorTextWidth[k] = Platform::CLng(c.TextWidth(cursorText[k]));
        }
        if (a.LevelCursorOn[k])
            c.Line(0, level[k], a.IndexLast, level[k]);
    }

    // Time-cursor texts, stacked down from the top of the view
    double y = yMax;
    for (int k = 0; k < 3; ++k) {
        if (!cursorShown[k])
            continue;
        double x = cursorIndex[k] + 3 * dx;
        if (x + cursorTextWidth[k] > xMax)
            x = cursorIndex[k] - 3 * dx - cursorTextWidth[k];
        c.CurrentX = x;
        c.CurrentY = y;
        c.Print(cursorText[k]);
        y += c.TextHeight(QStringLiteral(" "));
    }

    // Crossing marks
    for (int k = 0; k < 3; ++k) {
        if (!cursorShown[k])
            continue;
        for (int t = a.FirstTrace; t <= a.LastTrace; ++t) {
            if (!a.TraceOn[t])
                continue;
            traceScale(t);
            const double v = table.Value(t, cursorIndex[k]);
            c.FillBox(cursorIndex[k] - 4 * dx, v, cursorIndex[k] + 4 * dx, v);
            normalScale();
        }
    }
}
