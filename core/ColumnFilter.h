// The renderer's per-pixel-column filter: of a trace's samples it keeps each pixel
// column's first sample and every later sample of the column that lies above or
// below all those kept in the column so far. The rest would only redraw pixels of
// the column that are drawn already.
#pragma once

#include <QPointF>
#include <cstdint>

namespace ColumnFilter {

// Samples first..last of row; starts[i - first] is non-zero where sample i begins
// a pixel column (starts[0] always is). Writes the kept samples as points (x the
// sample index, y its value) and returns how many. points has room for
// last - first + 1 points; places after the kept ones may be written over.
int Keep(const float *row, const uint8_t *starts, int first, int last, QPointF *points);

// The two ways Keep goes, for the tests that hold them to one another: a sample at a
// time, and eight at a time with the processor's AVX2 vectors (-1 without them).
int KeepOneByOne(const float *row, const uint8_t *starts, int first, int last, QPointF *points);
int KeepEightAtATime(const float *row, const uint8_t *starts, int first, int last, QPointF *points);

} // namespace ColumnFilter
