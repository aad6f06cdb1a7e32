// Cost of the simulated driver's share of one acquisition tick: reading the four
// modules' blocks, and one 2048-point spectrum, against the 10 ms tick budget.
#include "KorvaneX7Drvr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Opens four simulated modules, runs one capture to its end, and then times the driver calls on
// that finished record. The setup runs outside the timed loops, and the blocks read from the
// driver are also the input of the spectrum. Google Benchmark reports each case first. Then main
// measures the read and the spectrum again with its own clock and prints each as a share of this
// budget, where 50 us is 0.50 % of 10000 us.
constexpr double kTickBudgetUs = 10000.0;

void OpenFourModules(int decimation)
{
    // The simulator's variables are set before the driver is opened, and the last argument 1
    // replaces any value from the caller's shell, so each run measures the same setup.
    setenv("KORVANEX7_SIM", "modules=4", 1);
    setenv("KORVANEX7_SIM_TRACE", "", 1);
    KorvaneX7Drvr_OpenDrvr();
    int32_t port = -2, channel = -2;
    KorvaneX7Drvr_Enumerate(&port, &channel);
    for (int ch = 1; ch <= 4; ++ch) {
        KorvaneX7Drvr_OpenAndReset(ch);
        KorvaneX7Drvr_InitScope(ch, ch == 1 ? -1 : 0);
        KorvaneX7Drvr_SetUpFrontEnd(ch, 1, -1, 0, 0);
        KorvaneX7Drvr_SetBaseAdcClk(ch, 10);
        KorvaneX7Drvr_SetDecimationRatio(ch, decimation);
        KorvaneX7Drvr_SetRISMode(ch, 0);
        KorvaneX7Drvr_SetNormTrig(ch, 0);
    }
    KorvaneX7Drvr_SetTrigMaster(1, -1);
    // Module 1, the one given to SetTrigMaster, is started last, when the other three have already
    // been started.
    for (int ch = 4; ch >= 1; --ch)
        KorvaneX7Drvr_AcquisitionStart(ch);
    // Polls until the capture has ended, so the reads that follow find a complete record.
    while (KorvaneX7Drvr_GetAcquistionState(1) != 0) {
    }
}

void ReadFourBlocks(std::vector<float> &blocks) { KorvaneX7Drvr_GetBufferBlocksMultiChan(1, 4, blocks.data(), 6); }

void Spectrum(std::vector<float> &work, const std::vector<float> &record)
{
    // The input is copied afresh for each call because the transform gets work as a writable
    // array; its leftovers must not become the next input. The copy counts in the measured time.
    // Both vectors need at least 2048 elements.
    for (int i = 0; i < 2048; ++i)
        work[size_t(i)] = record[size_t(i)] / 255.0f;
    int32_t result = 0;
    KorvaneX7Drvr_FFT(work.data(), 2048, 0.5, 1, &result);
}

void BM_ReadFourBlocks(benchmark::State &state)
{
    OpenFourModules(1);
    std::vector<float> blocks(12289);
    for (auto _ : state) {
        ReadFourBlocks(blocks);
        benchmark::DoNotOptimize(blocks.data());
    }
    // The rate form multiplies 4 x 3001 = 12004 by the iterations and divides by the time, giving
    // samples per second.
    state.counters["samples"] = benchmark::Counter(4.0 * 3001, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadFourBlocks)->Unit(benchmark::kMicrosecond);

void BM_Spectrum2048(benchmark::State &state)
{
    OpenFourModules(1);
    std::vector<float> blocks(12289), work(2048);
    ReadFourBlocks(blocks);
    for (auto _ : state) {
        Spectrum(work, blocks);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_Spectrum2048)->Unit(benchmark::kMicrosecond);

// The driver calls of one refresh tick: state poll, four starts, four ends and the block read
// (the tick never waits for the capture itself).
void BM_TickDriverCalls(benchmark::State &state)
{
    OpenFourModules(1);
    std::vector<float> blocks(12289);
    for (auto _ : state) {
        KorvaneX7Drvr_GetAcquistionState(1);
        for (int ch = 2; ch <= 4; ++ch)
            KorvaneX7Drvr_AcquisitionStart(ch);
        // Same order as in the setup: modules 2 to 4 first, module 1 last.
        KorvaneX7Drvr_AcquisitionStart(1);
        KorvaneX7Drvr_GetAcquistionState(1);
        for (int ch = 1; ch <= 4; ++ch)
            KorvaneX7Drvr_AcquisitionEnd(ch);
        ReadFourBlocks(blocks);
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_TickDriverCalls)->Unit(benchmark::kMicrosecond);

template <typename F>
double MicrosecondsPerCall(F &&f, int calls)
{
    // One untimed call first, so that first-use costs stay out of the average.
    f();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / calls;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Opened again here because a benchmark filter may have skipped every case that does it.
    OpenFourModules(1);
    std::vector<float> blocks(12289), work(2048);
    const double read = MicrosecondsPerCall([&] { ReadFourBlocks(blocks); }, 2000);
    // Uses the blocks filled by the read just measured, so the two measurements must keep this
    // order.
    const double fft = MicrosecondsPerCall([&] { Spectrum(work, blocks); }, 2000);
    std::printf("\nAgainst the %.0f ms acquisition tick:\n", kTickBudgetUs / 1000);
    std::printf("  four 3001-sample blocks: %8.1f us  (%.2f%% of the tick)\n", read, 100 * read / kTickBudgetUs);
    std::printf("  one 2048-point spectrum: %8.1f us  (%.2f%% of the tick)\n", fft, 100 * fft / kTickBudgetUs);
    std::printf("  both together:           %8.1f us  (%.2f%% of the tick)\n", read + fft,
                100 * (read + fft) / kTickBudgetUs);
    return 0;
}
