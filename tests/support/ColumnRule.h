// The rule of the renderer's column filter written plainly, for the tests to hold
// the filter to: a sample is kept when it starts a pixel column (starts[i - first]
// non-zero) or lies above or below every sample kept in its column so far.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<int> ColumnRuleKeeps(const float *row, const uint8_t *starts, int first, int last)
{
    std::vector<int> kept;
    float hi = 0, lo = 0;
    for (int i = first; i <= last; ++i) {
        const float v = row[i];
        const bool start = starts[i - first] != 0;
        if (start || v > hi || v < lo)
            kept.push_back(i);
        if (start || v > hi)
            hi = v;
        if (start || v < lo)
            lo = v;
    }
    return kept;
}
