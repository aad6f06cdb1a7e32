#include "ColumnFilter.h"

#include <algorithm>
#include <immintrin.h>

namespace ColumnFilter {

namespace {

// One sample through the filter, the column's extremes so far carried along. The
// point is written to the next place whether it joins or not, and kept by
// counting it: no branch waits on noisy samples. The extremes go through min
// and max, which the compiler does not turn into branches as it does with a
// choice between two values; a sample that is not a number widens nothing.
inline void Step(const float *row, const uint8_t *starts, int first, int i, float &colMax, float &colMin,
                 QPointF *points, int &count)
{
    const float v = row[i];
    const bool newColumn = starts[i - first] != 0;
    const bool above = v > colMax, below = v < colMin;
    const float widerMax = std::max(colMax, v), widerMin = std::min(colMin, v);
    colMax = newColumn ? v : widerMax;
    colMin = newColumn ? v : widerMin;
    points[count] = QPointF(double(i), double(v));
    count += int(newColumn) | int(above) | int(below);
}

// Eight bytes for each mask of eight samples, read as eight lanes.
struct MaskTable {
    alignas(64) uint8_t of[256][8];
};

// For each mask of column starts among eight samples, the number of starts up to
// and including each of them: samples with the same number share a column.
constexpr MaskTable MakeColumnNumbers()
{
    MaskTable t{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            n += (m >> k) & 1;
            t.of[m][k] = uint8_t(n);
        }
    }
    return t;
}
constexpr MaskTable Numbers = MakeColumnNumbers();

// For each mask of kept samples among eight, the lanes of the kept ones in order,
// so that they can be moved to the front of a vector and written out together.
constexpr MaskTable MakeKeptLanes()
{
    MaskTable t{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int k = 0; k < 8; ++k)
            if ((m >> k) & 1)
                t.of[m][n++] = uint8_t(k);
    }
    return t;
}
constexpr MaskTable Lanes = MakeKeptLanes();

// Four points from four indices and values, as the one-at-a-time conversions give
// them: (index, value) pairs of doubles.
__attribute__((target("avx2"))) inline void WriteFour(QPointF *out, __m128i indices, __m128 values)
{
    const __m256d x = _mm256_cvtepi32_pd(indices), y = _mm256_cvtps_pd(values);
    const __m256d even = _mm256_unpacklo_pd(x, y);   // points 0 and 2
    const __m256d odd = _mm256_unpackhi_pd(x, y);    // points 1 and 3
    auto *d = reinterpret_cast<double *>(out);
    _mm256_storeu_pd(d, _mm256_permute2f128_pd(even, odd, 0x20));
    _mm256_storeu_pd(d + 4, _mm256_permute2f128_pd(even, odd, 0x31));
}

// Eight samples at a time: each one's column extremes up to and including it come
// from a prefix maximum and minimum within its column (three steps of doubling
// reach, a step taken only between samples of one column), the columns that go on
// from the previous eight taking its extremes in. A sample joins where it starts
// a column or lies beyond the extremes of the samples before it. Eight samples
// with one that is not a number go one by one: max and min do not carry such a
// sample as the comparisons do. With none of them, max and min agree with the
// comparisons but for the sign of a zero, which no comparison sees.
__attribute__((target("avx2"))) int KeepAvx2(const float *row, const uint8_t *starts, int first, int last,
                                             QPointF *points)
{
    int count = 0;
    float colMax = 0, colMin = 0;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i back[3] = {_mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6), _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5),
                             _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3)};
    const __m256i reaches[3] = {_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(0)),
                                _mm256_cmpgt_epi32(lane, _mm256_set1_epi32(1)),
                                _mm256_cmpgt_epi32(lane, _mm256_set1_epi32(3))};
    const __m256i lastLane = _mm256_set1_epi32(7);
    int i = first;
    for (; i + 7 <= last; i += 8) {
        const __m256 v = _mm256_loadu_ps(row + i);
        if (_mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)) != 0) {
            for (int k = 0; k < 8; ++k)
                Step(row, starts, first, i + k, colMax, colMin, points, count);
            continue;
        }
        const __m128i startBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(starts + (i - first)));
        const unsigned startMask =
            ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(startBytes, _mm_setzero_si128()))) & 0xFFu;
        const __m256i column =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(Numbers.of[startMask])));
        __m256 hi = v, lo = v;
        for (int s = 0; s < 3; ++s) {
            const __m256 sameColumn = _mm256_castsi256_ps(
                _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_permutevar8x32_epi32(column, back[s]), column), reaches[s]));
            hi = _mm256_blendv_ps(hi, _mm256_max_ps(hi, _mm256_permutevar8x32_ps(hi, back[s])), sameColumn);
            lo = _mm256_blendv_ps(lo, _mm256_min_ps(lo, _mm256_permutevar8x32_ps(lo, back[s])), sameColumn);
        }
        // The column the previous eight ended in (its extremes may be not a number:
        // a column that began with one, which then never widens).
        const __m256 goesOn = _mm256_castsi256_ps(_mm256_cmpeq_epi32(column, _mm256_setzero_si256()));
        const __m256 carriedMax = _mm256_set1_ps(colMax), carriedMin = _mm256_set1_ps(colMin);
        hi = _mm256_blendv_ps(hi, _mm256_max_ps(hi, carriedMax), goesOn);
        lo = _mm256_blendv_ps(lo, _mm256_min_ps(lo, carriedMin), goesOn);
        const __m256 maxBefore = _mm256_blend_ps(_mm256_permutevar8x32_ps(hi, back[0]), carriedMax, 0x01);
        const __m256 minBefore = _mm256_blend_ps(_mm256_permutevar8x32_ps(lo, back[0]), carriedMin, 0x01);
        const unsigned kept = startMask | unsigned(_mm256_movemask_ps(_mm256_cmp_ps(v, maxBefore, _CMP_GT_OQ))) |
                              unsigned(_mm256_movemask_ps(_mm256_cmp_ps(v, minBefore, _CMP_LT_OQ)));
        colMax = _mm256_cvtss_f32(_mm256_permutevar8x32_ps(hi, lastLane));
        colMin = _mm256_cvtss_f32(_mm256_permutevar8x32_ps(lo, lastLane));
        // The kept samples move to the front and go out four points at a time. The
        // places after them that this overwrites are within the eight samples'
        // room, and the next points are written over them.
        if (kept != 0) {
            const __m256i lanes =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(Lanes.of[kept])));
            const __m256 values = _mm256_permutevar8x32_ps(v, lanes);
            const __m256i indices = _mm256_add_epi32(lanes, _mm256_set1_epi32(i));
            const int n = __builtin_popcount(kept);
            WriteFour(points + count, _mm256_castsi256_si128(indices), _mm256_castps256_ps128(values));
            if (n > 4)
                WriteFour(points + count + 4, _mm256_extracti128_si256(indices, 1), _mm256_extractf128_ps(values, 1));
            count += n;
        }
    }
    for (; i <= last; ++i)
        Step(row, starts, first, i, colMax, colMin, points, count);
    return count;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace

int KeepOneByOne(const float *row, const uint8_t *starts, int first, int last, QPointF *points)
{
    int count = 0;
    float colMax = 0, colMin = 0;
    for (int i = first; i <= last; ++i)
        Step(row, starts, first, i, colMax, colMin, points, count);
    return count;
}

int KeepEightAtATime(const float *row, const uint8_t *starts, int first, int last, QPointF *points)
{
    return HasAvx2() ? KeepAvx2(row, starts, first, last, points) : -1;
}

int Keep(const float *row, const uint8_t *starts, int first, int last, QPointF *points)
{
    return HasAvx2() ? KeepAvx2(row, starts, first, last, points) : KeepOneByOne(row, starts, first, last, points);
}

} // namespace ColumnFilter
