// Spectrum and record rescaling: pure arithmetic, no stack state.
#include "SimProcessing.h"
#include "SimSignal.h"

#include <fftw3.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace kx7sim {

namespace {

// Everything one transform length needs: the FFTW plan, the two buffers it is bound to, and the
// five windows with their gains. Spectrum copies its data through these buffers, so one Plan
// serves one call at a time.
struct Plan {
    int n = 0;
    float *in = nullptr;
    fftwf_complex *out = nullptr;
    fftwf_plan plan = nullptr;
    std::vector<float> windows[5];
    double coherentGain[5] = {};

    explicit Plan(int points) : n(points)
    {
        in = fftwf_alloc_real(size_t(n));
        // A real transform of n points yields n/2 + 1 independent bins, from dc to half the sample
        // rate.
        out = fftwf_alloc_complex(size_t(n / 2 + 1));
        // FFTW_ESTIMATE picks a plan without timing trial transforms, so the first call for a new
        // length stays quick.
        plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
        for (int w = 0; w < 5; ++w) {
            windows[w].resize(size_t(n));
            double sum = 0;
            for (int i = 0; i < n; ++i) {
                const double x = double(i) / n; // periodic forms: exact at whole bins
                double v = 1.0;
                switch (w) {
                case 1:
                    v = 0.5 - 0.5 * std::cos(2 * M_PI * x);
                    break;
                case 2:
                    v = 0.54 - 0.46 * std::cos(2 * M_PI * x);
                    break;
                case 3:
                    v = 1.0 - std::fabs(2.0 * x - 1.0);
                    break;
                case 4: {
                    const double u = 2.0 * x - 1.0;
                    v = 1.0 - u * u;
                    break;
                }
                default:
                    break;
                }
                windows[w][size_t(i)] = float(v);
                sum += double(float(v));
            }
            // The mean of the window, by which it shrinks a whole-bin sine. Triangular with n = 4
            // has the weights 0, 0.5, 1, 0.5, so its gain is 0.5. The sum uses the rounded floats
            // that are really applied.
            coherentGain[w] = sum / n;
        }
    }
    ~Plan()
    {
        fftwf_destroy_plan(plan);
        fftwf_free(out);
        fftwf_free(in);
    }
    // A copy would free the same buffers and plan twice.
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;
};

// Builds the plan at the first use of a length and keeps it for the rest of the run. The map is
// not locked, which relies on all calls coming from one thread.
Plan &PlanFor(int n)
{
    static std::map<int, std::unique_ptr<Plan>> plans;
    auto it = plans.find(n);
    if (it == plans.end())
        it = plans.emplace(n, std::make_unique<Plan>(n)).first;
    return *it->second;
}

} // namespace

int32_t Spectrum(float *data, int32_t points, double mode, int32_t window, int32_t *result)
{
    if (!data || points < 2 || points > (1 << 20) || (points & 1)) {
        if (result)
            *result = -1;
        return -1;
    }
    // Must come before window is used as an index into the five tables.
    if (window < 0 || window > 4)
        window = 0;
    Plan &p = PlanFor(points);
    const float *w = p.windows[window].data();
    for (int i = 0; i < points; ++i)
        p.in[i] = data[i] * w[i];
    fftwf_execute(p.plan);
    const int half = points / 2;
    // With 2048 points and the rectangular window, a whole-bin sine of amplitude 1 has magnitude
    // 1024; the scale makes it 0.5 and the doubling below 1.
    const double scale = 1.0 / (double(points) * p.coherentGain[window]);
    for (int b = 0; b <= half; ++b) {
        const double re = p.out[b][0], im = p.out[b][1];
        double a = std::sqrt(re * re + im * im) * scale;
        if (b != 0 && b != half)
            a *= 2.0; // single-sided: the negative frequencies fold onto the positive ones
        // The floor of 1e-20 avoids the logarithm of zero and bounds the result at -400 dB.
        if (mode != 0.0)
            a = 20.0 * std::log10(a > 1e-20 ? a : 1e-20);
        data[b] = float(a);
    }
    if (result)
        *result = 0;
    return 0;
}

int32_t ReScale(const float *source, float *destination, int32_t count, float oldOffsetPct, float newOffsetPct,
                float oldVoltsPerDiv, float newVoltsPerDiv)
{
    if (!source || !destination || count <= 0)
        return 0;
    // Written as negated comparisons so that a NaN scale also takes the copying path.
    if (!(oldVoltsPerDiv > 0) || !(newVoltsPerDiv > 0)) {
        // No scale to convert with: the record stays as it was taken.
        for (int32_t i = 0; i < count; ++i)
            destination[i] = source[i];
        return 0;
    }
    // For example, 62.7 counts at 10 % offset going from 0.3 to 3 V/div with no new offset: (62.7
    // - 12.7) x 0.1 = 5 counts. Results are clipped but not rounded to whole counts.
    const double gain = double(oldVoltsPerDiv) / double(newVoltsPerDiv);
    const double oldBias = double(oldOffsetPct) * 1.27;
    const double newBias = double(newOffsetPct) * 1.27;
    for (int32_t i = 0; i < count; ++i) {
        double v = (double(source[i]) - oldBias) * gain + newBias;
        if (v < kAdcMin)
            v = kAdcMin;
        if (v > kAdcMax)
            v = kAdcMax;
        destination[i] = float(v);
    }
    return 0;
}

} // namespace kx7sim
