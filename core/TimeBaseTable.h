// The 28 timebase rows of the timebase knob.
#pragma once

#include <QString>
#include <cstdint>

enum class TimeBaseMode { RIS, Refresh, Roll };

struct TimeBaseRow {
    const char *text;
    TimeBaseMode mode;
    double stretch;        // HorizStretch
    int32_t clock;         // base ADC clock
    int32_t decimation;
};

namespace TimeBaseTable {
constexpr int32_t Rows = 28;
// Rows 0..27; a row outside is taken as the nearest end.
const TimeBaseRow &Row(int32_t row);
// The sample-interval text of the mode label: "7ns", "333us", "2s".
QString IntervalText(float period);
} // namespace TimeBaseTable
