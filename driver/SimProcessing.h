/*
 * Declares the spectrum transform and the record rescaling, which work directly on the caller's
 * sample buffers.
 */
#pragma once

#include <cstdint>

namespace kx7sim {

int32_t Spectrum(float *data, int32_t points, double mode, int32_t window, int32_t *result);
int32_t ReScale(const float *source, float *destination, int32_t count, float oldOffsetPct, float newOffsetPct,
                float oldVoltsPerDiv, float newVoltsPerDiv);

} // namespace kx7sim
