// libFuzzer harness: region data as read from a file or resource.
// Accepted data must give a region in canonical banded order inside its bounds,
// and writing it out and reading it back must give the same bytes.
#include "cDIBSectionRegion.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    cDIBSectionRegion region;
    if (!region.CreateFromRegionData(bytes)) {
        if (region.hRgn() != 0 || !region.Rects().empty())
            std::abort();
        return 0;
    }
    const auto &rects = region.Rects();
    for (size_t i = 0; i < rects.size(); ++i) {
        const auto &r = rects[i];
        if (r.left >= r.right || r.top >= r.bottom)
            std::abort();
        if (i > 0) {
            const auto &p = rects[i - 1];
            // bands from top to bottom, rectangles of a band left to right without touching
            const bool sameBand = p.top == r.top && p.bottom == r.bottom;
            if (sameBand ? p.right >= r.left : p.bottom > r.top)
                std::abort();
        }
    }
    const QByteArray out = region.RegionData();
    cDIBSectionRegion again;
    if (!again.CreateFromRegionData(out) || again.RegionData() != out || again.Rects() != rects)
        std::abort();
    return 0;
}
