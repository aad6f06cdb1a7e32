#include "StatsMeasure.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace StatsMeasure {

namespace {
// A sample to the nearest whole count, halves to even (the platform's whole-number
// conversion: not a number gives 0, the ends of the range hold).
inline int32_t WholeCounts(float x)
{
    const double r = std::nearbyint(double(x));
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return int32_t(-2147483647 - 1);
    return r == r ? int32_t(r) : 0;
}
} // namespace

RecordStats MeasureRecord(const float *samples, int count)
{
    RecordStats s;
    if (count < 1)
        return s;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t v = WholeCounts(samples[i]);
        sum += v;
        if (v > s.maximum)
            s.maximum = v;
        if (v < s.minimum)
            s.minimum = v;
        if (v > 127 || v < -127)
            s.overRange = true;
    }
    s.mean = sum / count;
    return s;
}

Crossings FindCrossings(const float *samples, int count, double mean)
{
    Crossings c;
    if (count < 8)
        return c;
    // Running sums of the coarse counts (rounded, then eighths truncated toward zero),
    // so that each four-sample sum is one difference.
    std::vector<int64_t> sum(size_t(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        sum[size_t(i) + 1] = sum[size_t(i)] + WholeCounts(samples[i]) / 8;
    auto sum4 = [&sum](int i) { return double(2 * (sum[size_t(i) + 4] - sum[size_t(i)])); };
    int i = 0;
    while (i <= count - 8) {
        const double a = sum4(i), b = sum4(i + 4);
        int *n = nullptr;
        std::array<int, MaxCrossings + 1> *at = nullptr;
        if (a <= mean && b > mean) {
            n = &c.rising;
            at = &c.risingAt;
        } else if (a >= mean && b < mean) {
            n = &c.falling;
            at = &c.fallingAt;
        }
        if (!n) {
            ++i;
            continue;
        }
        if (++*n > MaxCrossings) {
            *n = MaxCrossings;
            break;
        }
        (*at)[size_t(*n)] = i + 4;
        i += 5;
    }
    return c;
}

std::optional<double> PeriodInSamples(const Crossings &c)
{
    if (c.rising < 2 && c.falling < 2)
        return std::nullopt;
    const bool useRising = c.rising > c.falling;
    const int n = useRising ? c.rising : c.falling;
    const auto &at = useRising ? c.risingAt : c.fallingAt;
    return double(at[size_t(n)] - at[1]) / double(n - 1);
}

const KeptMeasures::Results &KeptMeasures::Of(const float *samples, int count)
{
    const size_t n = size_t(std::max(count, 0));
    // Compared bit for bit: a sample that is not a number measures as it did.
    if (m_valid && n == m_samples.size() && (n == 0 || std::memcmp(samples, m_samples.data(), n * sizeof(float)) == 0))
        return m_results;
    m_results.stats = MeasureRecord(samples, count);
    m_results.periodSamples = PeriodInSamples(FindCrossings(samples, count, m_results.stats.mean));
    m_samples.assign(samples, samples + n);
    m_valid = true;
    return m_results;
}

static QString FrequencyValueText(double f)
{
    if (f < 999.99999)
        return Platform::Format(f, QStringLiteral("0.00Hz"));
    if (f < 999999.99999)
        return Platform::Format(f / 1000.0, QStringLiteral("0.00KHz"));
    return Platform::Format(f / 1000000.0, QStringLiteral("0.00MHz"));
}

QString FrequencyText(std::optional<double> periodSamples, double samplePeriod)
{
    if (!periodSamples)
        return QStringLiteral("low signal");
    const double period = *periodSamples * samplePeriod;
    // A driver that reports no sample period must not produce a frequency from it.
    if (!(period > 0))
        return QStringLiteral("!");
    return FrequencyValueText(1.0 / period);
}

QString SignedVolts(double volts)
{
    const QString text = Platform::Format(volts, QStringLiteral("0.00"));
    return text.startsWith(QLatin1Char('-')) ? text : QLatin1Char('+') + text;
}

std::optional<int> CursorSampleIndex(double time, double samplePeriod, int sampleDepth)
{
    // Without a positive period there is no sample to point at.
    if (!(samplePeriod > 0))
        return std::nullopt;
    const double q = time / samplePeriod;
    if (std::isnan(q))
        return std::nullopt;
    int32_t index = Platform::CLng(q);
    if (index > sampleDepth)
        index = sampleDepth;
    if (index < 0)
        index = 0;
    return index;
}

} // namespace StatsMeasure
