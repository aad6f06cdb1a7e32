// The plain colours the program names, written as it writes every colour: 0x00BBGGRR,
// red in the low byte. The tab windows' own colours are on their common frame
// (panels/Korvane_TabForm.h).
#pragma once

#include <cstdint>

namespace Colour {
inline constexpr int32_t Black = 0x000000;
inline constexpr int32_t White = 0xFFFFFF;
inline constexpr int32_t Red = 0x0000FF;
inline constexpr int32_t Grey = 0x808080;
} // namespace Colour
