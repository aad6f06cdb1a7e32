// The measurements of the statistics window, on one record of ADC counts:
// mean, extremes and over-range, the frequency from the crossings of the mean,
// and the text forms of the window's read-outs. Pure functions of their inputs;
// the window feeds them the shared tables and the driver's sample period.
//
// The frequency estimator smooths the record into four-sample sums of coarse
// counts (each sample rounded, then divided by 8 toward zero, the sum doubled),
// and compares two neighbouring sums with the mean: a sum at or below the mean
// followed by one above it is a rising crossing, the reverse a falling one. After a
// crossing the walk skips ahead five samples, so one edge is counted once. The
// period is the mean spacing of the crossings of the kind seen more often (the
// falling kind on a tie); fewer than two of both kinds reads "low signal".
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace StatsMeasure {

struct RecordStats {
    double mean = 0;          // mean of the rounded samples, counts
    int32_t maximum = -128;   // largest rounded sample
    int32_t minimum = 128;    // smallest rounded sample
    bool overRange = false;   // some rounded sample lies beyond +-127
};

// One pass over samples 0..count - 1; a count below 1 gives the starting values.
RecordStats MeasureRecord(const float *samples, int count);

// At most this many crossings of one kind are kept; the walk ends at the next.
constexpr int MaxCrossings = 100;

struct Crossings {
    int rising = 0, falling = 0;
    std::array<int, MaxCrossings + 1> risingAt{};   // 1..rising: the sample where each was found
    std::array<int, MaxCrossings + 1> fallingAt{};
};
Crossings FindCrossings(const float *samples, int count, double mean);

// The mean period in samples, or nothing when there are too few crossings.
std::optional<double> PeriodInSamples(const Crossings &c);

// "low signal" without a period, "!" when the period in seconds is not positive
// (or not a number), else the frequency with two decimals: below 999.99999 in Hz,
// below 999999.99999 in KHz, else in MHz.
QString FrequencyText(std::optional<double> periodSamples, double samplePeriod);

// The measurements of one channel's record, kept with a copy of the samples they
// were made from. The window refreshes four times a second, and at the slow
// timebases a record lasts longer than that: the same samples give the same
// results, so only a record that differs is measured again.
class KeptMeasures {
public:
    struct Results {
        RecordStats stats;
        std::optional<double> periodSamples;   // PeriodInSamples of the crossings of the mean
    };
    const Results &Of(const float *samples, int count);

private:
    std::vector<float> m_samples;
    Results m_results;
    bool m_valid = false;
};

// A voltage with two decimals and a "+" in front of everything that has no "-".
QString SignedVolts(double volts);

// The sample under a time cursor: its time over the sample period, rounded half to
// even and held within 0..sampleDepth; nothing when the period is not positive.
std::optional<int> CursorSampleIndex(double time, double samplePeriod, int sampleDepth);

} // namespace StatsMeasure
