// The trace renderer: draws one record (time samples or spectrum bins) with its
// graticule, trigger marks, cursors and sample dots on a picture canvas, and hands
// back the part of the record that is visible.
#pragma once

#include <QString>
#include <cstdint>

class PictureCanvas;

// A two-dimensional single-precision table: trace 1..6 by index 0..LastIndex.
struct SampleTableRef {
    const float *Data = nullptr;     // element (t, i) at Data[t * RowStride + i]
    int RowStride = 0;
    int LastIndex = -1;              // last index the table holds
    float Value(int t, int i) const { return Data[t * RowStride + i]; }
};

// Arguments of one drawing, named and ordered as the callers think of them.
// Tables indexed by trace are 1-based (element 0 unused); cursor tables are 0..2.
struct GraphArgs {
    SampleTableRef SampleTable;
    int32_t FirstTrace = 1;
    int32_t LastTrace = 6;
    int32_t FirstMathTrace = 5;
    const int32_t *TraceColours = nullptr;
    bool RecordStale = false;
    const bool *TraceOn = nullptr;
    const bool *TraceInverted = nullptr;
    int32_t ValueTop = 126;
    int32_t ValueBottom = -126;
    double VertPan = 0;
    const float *TraceOffsets = nullptr;
    double VertZoom = 1;
    int32_t IndexFirst = 0;
    int32_t IndexLast = 0;
    double HorizPan = 0;
    double HorizZoom = 1;
    double TimebaseFactor = 1;
    int32_t HalfGridRows = 10;
    int32_t GridColumns = 30;
    double SamplePeriod = 0;
    const double *TimeCursorPos = nullptr;
    const bool *TimeCursorOn = nullptr;
    const double *LevelCursorPos = nullptr;
    const bool *LevelCursorOn = nullptr;
    bool DotsWanted = false;
    int32_t DotsHorizZoom = 5;
    int32_t DotsVertZoom = 5;
    double TriggerLevel = 101;
    int32_t TriggerSample = -1;
    int32_t TriggerMarkOn = -1;
    bool Delayed = false;
    bool SpectrumMode = false;
};

// The text shown when the view would be narrower than two samples.
inline constexpr const char *ZoomStopText = "TOO MUCH ZOOM (reduce timebase and/or horizontal zoom) !";

// Draws the record on the canvas. ViewXMin/ViewXMax are written as soon as the view
// is known; ViewYMin/ViewYMax only when the record is drawn (not at the zoom stop).
// Nothing but the cleared canvas is left when the canvas has no size.
void DrawGraph(PictureCanvas &TargetCanvas, const GraphArgs &a, double &ViewXMin, double &ViewXMax, double &ViewYMin,
               double &ViewYMax);

// The text of time cursor k (0..2): its position and, when the next cursor is on,
// the difference to it.
QString TimeCursorText(int k, const double *TimeCursorPos, const bool *TimeCursorOn);
