// The simulated inputs and the front end that digitises them.
//
// Every value is a pure function of absolute time, so any module can be read at
// any sample, in any order, as often as wanted, and always gives the same counts.
// The trigger search and the buffer reads go through the same inline functions
// with the same time expressions, so the sample the trigger found is bit for bit
// the sample the record shows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kx7sim {

enum class Kind { Sine, Square, Triangle, Noise, Dc };

struct SignalSpec {
    Kind kind = Kind::Sine;
    double freq = 1000.0; // Hz
    double amp = 1.0;     // V peak
    double dc = 0.0;      // V
};

// Front-end settings of one module.
struct FrontEnd {
    int range = 2;        // 0..2 = 0.03, 0.3, 3 V/div
    bool dc = true;       // DC coupling; false = AC (mean removed)
    bool ground = false;  // input grounded
    float offsetPct = 0;  // percent of half scale; 1 % = 1.27 counts
    bool cal = false;     // probe-compensation square wave replaces the input
    bool operator==(const FrontEnd &) const = default;
};

constexpr int kAdcMin = -128;
constexpr int kAdcMax = 127;
constexpr double kVoltsPerDiv[3] = {0.03, 0.3, 3.0};

// Probe-compensation output: 1 kHz, 0 V to 0.5 V.
constexpr double kCalFreq = 1000.0;
constexpr double kCalHigh = 0.5;

// The signal one module digitises with its present front-end settings, reduced to
// counts = gain x (wave(t)) + bias before quantisation.
struct Channel {
    Kind kind = Kind::Dc;
    double freq = 0;
    double amp = 0;  // counts
    double mid = 0;  // counts: bias + gain x dc
    uint64_t noiseKey = 0;
};

inline Channel MakeChannel(const SignalSpec &sig, const FrontEnd &fe, uint64_t noiseKey)
{
    const int r = fe.range >= 0 && fe.range <= 2 ? fe.range : 2;
    const double gain = 127.0 / (10.0 * kVoltsPerDiv[r]);
    const double bias = double(fe.offsetPct) * 1.27;
    Channel c;
    c.noiseKey = noiseKey;
    SignalSpec s = sig;
    if (fe.cal)
        s = SignalSpec{Kind::Square, kCalFreq, kCalHigh / 2, kCalHigh / 2};
    if (fe.ground)
        s = SignalSpec{Kind::Dc, 0, 0, 0};
    if (s.kind != Kind::Noise && s.kind != Kind::Dc && s.freq <= 0) // a 0 Hz wave keeps its starting value
        s = SignalSpec{Kind::Dc, 0, 0, s.dc + (s.kind == Kind::Square ? s.amp : 0.0)};
    // AC coupling removes the mean, which is the dc part of every wave here.
    const double dc = fe.dc ? s.dc : 0.0;
    c.kind = s.kind;
    c.freq = s.freq;
    c.amp = s.kind == Kind::Dc ? 0.0 : gain * s.amp;
    c.mid = bias + gain * dc;
    return c;
}

// floor() without a library call or an integer conversion, so loops over it vectorise
// on the baseline x86-64 instruction set. Exact for |x| < 2^51.
inline double Floor(double x)
{
    constexpr double kMagic = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to a whole number
    const double r = (x + kMagic) - kMagic;
    return r - double(r > x);
}

// sin(2 pi x) for x in [0, 1): symmetric reduction and an odd polynomial, ~1e-9 accurate.
inline double Sin2Pi(double x)
{
    // sin(2 pi (u + 0.5)) = -sin(2 pi u) with u in [-0.5, 0.5); fold |u| onto [0, 0.25].
    const double u = x - 0.5;
    const double a = std::fabs(u);
    const double t = 6.283185307179586 * std::min(a, 0.5 - a);
    const double t2 = t * t;
    const double p =
        t * (1.0 + t2 * (-1.0 / 6 +
                         t2 * (1.0 / 120 +
                               t2 * (-1.0 / 5040 +
                                     t2 * (1.0 / 362880 + t2 * (-1.0 / 39916800 + t2 * (1.0 / 6227020800.0)))))));
    return std::copysign(p, -u);
}

inline uint64_t Mix64(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Counts before quantisation at time t (seconds).
inline double AnalogCounts(const Channel &c, double t)
{
    switch (c.kind) {
    case Kind::Dc:
        return c.mid;
    case Kind::Sine: {
        double ph = c.freq * t;
        ph -= Floor(ph);
        return c.mid + c.amp * Sin2Pi(ph);
    }
    case Kind::Square: {
        double ph = c.freq * t;
        ph -= Floor(ph);
        return ph < 0.5 ? c.mid + c.amp : c.mid - c.amp;
    }
    case Kind::Triangle: {
        double ph = c.freq * t + 0.75;
        ph -= Floor(ph);
        return c.mid + c.amp * (4.0 * std::fabs(ph - 0.5) - 1.0);
    }
    case Kind::Noise: {
        // Bounded, roughly Gaussian: the sum of four uniforms, within +-amp.
        const uint64_t h = Mix64(c.noiseKey ^ uint64_t(int64_t(Floor(t * 1e10 + 0.5))));
        const double s = double(h & 0xFFFF) + double((h >> 16) & 0xFFFF) + double((h >> 32) & 0xFFFF) +
                         double((h >> 48) & 0xFFFF);
        return c.mid + c.amp * (s / 131070.0 - 1.0);
    }
    }
    return c.mid;
}

inline double QuantiseD(double y)
{
    return Floor(std::min(std::max(y, double(kAdcMin)), double(kAdcMax)) + 0.5);
}

inline int Quantise(double y) { return int(QuantiseD(y)); }

inline int Counts(const Channel &c, double t) { return Quantise(AnalogCounts(c, t)); }

// Smallest and largest value the channel can digitise to.
inline void CountRange(const Channel &c, int &lo, int &hi)
{
    lo = Quantise(c.mid - c.amp);
    hi = Quantise(c.mid + c.amp);
}

// Largest change of the analog counts per second (0 for piecewise constant waves).
inline double MaxSlope(const Channel &c)
{
    switch (c.kind) {
    case Kind::Sine:
        return 6.283185307179586 * c.freq * std::fabs(c.amp);
    case Kind::Triangle:
        return 4.0 * c.freq * std::fabs(c.amp);
    default:
        return 0.0;
    }
}

} // namespace kx7sim
