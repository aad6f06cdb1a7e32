// A drawing for the trace renderer with tables of its own: six traces of 3073
// samples, all zero and off, in the main window's trace colours, no cursors. The
// arguments are what the main window passes for a 3000-sample record of 1 us
// samples with nothing zoomed; a test changes what its case is about. The view
// that DrawGraph works out lands in xMin .. yMax (-999 until it has).
#pragma once

#include "Renderer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TestSupport {

struct GraphScene {
    static constexpr int Columns = 3073;   // samples a trace holds: 0 .. 3072
    std::vector<float> table = std::vector<float>(7 * Columns, 0.0f);
    std::array<int32_t, 7> colours{0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B, 0x4040C0, 0x8080F0};
    std::array<bool, 7> on{};
    std::array<bool, 7> inverted{};
    std::array<float, 7> offsets{};
    std::array<double, 3> timePos{};
    std::array<bool, 3> timeOn{};
    std::array<double, 3> levelPos{};
    std::array<bool, 3> levelOn{};
    GraphArgs a;
    double xMin = -999, xMax = -999, yMin = -999, yMax = -999;

    GraphScene()
    {
        a.SampleTable = SampleTableRef{table.data(), Columns, Columns - 1};
        a.TraceColours = colours.data();
        a.TraceOn = on.data();
        a.TraceInverted = inverted.data();
        a.TraceOffsets = offsets.data();
        a.TimeCursorPos = timePos.data();
        a.TimeCursorOn = timeOn.data();
        a.LevelCursorPos = levelPos.data();
        a.LevelCursorOn = levelOn.data();
        a.IndexFirst = 0;
        a.IndexLast = 2999;
        a.SamplePeriod = 1e-6;
    }
    // Sample i of trace t.
    float &at(int t, int i) { return table[size_t(t * Columns + i)]; }
    void draw(PictureCanvas &c) { DrawGraph(c, a, xMin, xMax, yMin, yMax); }
};

} // namespace TestSupport
