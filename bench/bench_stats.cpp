// Cost of the statistics window's measurements in one 250 ms refresh: mean,
// extremes and the crossing walk over six records of 3000 samples, with the texts
// they become. The refresh runs on the user-interface thread between acquisition
// ticks, so it is printed next to the 10 ms tick budget ("tick_%": the share of
// one tick a refresh takes; it comes once every 25 ticks).
#include "driver/SimSignal.h"
#include "panels/StatsMeasure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kDepth = 3000;

std::vector<float> Record(kx7sim::Kind kind, double freq, double amp)
{
    kx7sim::FrontEnd fe;
    fe.range = 1;
    const kx7sim::Channel ch = kx7sim::MakeChannel({kind, freq, amp, 0.0}, fe, 3);
    std::vector<float> r(kDepth);
    for (int i = 0; i < kDepth; ++i)
        r[size_t(i)] = float(kx7sim::Counts(ch, i * 3.333e-6));
    return r;
}

void BM_SixChannelRefresh(benchmark::State &state)
{
    const std::vector<std::vector<float>> records = {
        Record(kx7sim::Kind::Sine, 1000, 1.0),   Record(kx7sim::Kind::Square, 2500, 0.5),
        Record(kx7sim::Kind::Triangle, 700, 1.2), Record(kx7sim::Kind::Noise, 0, 0.3),
        Record(kx7sim::Kind::Sine, 33000, 0.8),  Record(kx7sim::Kind::Dc, 0, 0.0)};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto &r : records) {
            const StatsMeasure::RecordStats s = StatsMeasure::MeasureRecord(r.data(), kDepth);
            const auto period = StatsMeasure::PeriodInSamples(StatsMeasure::FindCrossings(r.data(), kDepth, s.mean));
            QString text = StatsMeasure::FrequencyText(period, 3.333e-6);
            text += StatsMeasure::SignedVolts(s.mean * 0.0236);
            benchmark::DoNotOptimize(text);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perRefresh = seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["refresh_us"] = perRefresh * 1e6;
    state.counters["tick_%"] = perRefresh / 0.010 * 100;   // share of the 10 ms acquisition tick
}
BENCHMARK(BM_SixChannelRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
