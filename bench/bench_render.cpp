// Cost of one redraw by the trace renderer into the real canvas (QImage back
// buffer), for the main plot, the spectrum window and a full-screen canvas.
// "tick_%" is the share of the default 10 ms acquisition tick one redraw takes;
// "redraw_cpu_ms" is the CPU time of the drawing thread per redraw, which a busy
// machine that takes the CPU away now and then leaves as it is.
#include "Korvane_Global.h"
#include "PlotCanvas.h"
#include "Renderer.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QRandomGenerator>
#include <array>
#include <chrono>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

// Holds made-up waveforms, spectra and display settings for six traces and times DrawGraph drawing
// them into a PlotCanvas. Main and Spectrum turn this data into the renderer's arguments, and Run
// draws them repeatedly at a given canvas size while it sums wall time and CPU time. One scene
// serves every benchmark, so the cases differ only in their arguments and canvas size. The
// arguments point into the scene instead of copying it, so the scene must outlive them.
struct Scene {
    // Seven rows of 3073 samples; traces count from 1, so row 0 stays unused. Sample i of trace t
    // is at t x 3073 + i, and the last one, 6 x 3073 + 3072 = 21510, is the vector's last element.
    std::vector<float> wave = std::vector<float>(7 * 3073);
    std::vector<float> spectrum = std::vector<float>(7 * 1025);
    std::array<int32_t, 7> colours{0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B, 0x4040C0, 0x8080F0};
    std::array<bool, 7> on{false, true, true, true, true, true, true};
    std::array<bool, 7> inverted{false, false, true, false, false, false, false};
    std::array<float, 7> offsets{0, 10, -20, 30, -40, 0, 5};
    std::array<float, 7> noOffsets{};
    std::array<bool, 7> noInversion{};
    std::array<double, 3> timePos{400e-6, 1500e-6, 2600e-6};
    std::array<bool, 3> timeOn{true, true, true};
    std::array<bool, 3> cursorsOff{};
    std::array<double, 3> levelPos{50, -20, 90};
    std::array<bool, 3> levelOn{true, true, true};
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;

    Scene()
    {
        // A fixed seed gives the same noise in every run, so the results can be compared.
        QRandomGenerator rng(1);
        for (int t = 1; t <= 6; ++t)
            for (int i = 0; i <= 3072; ++i)
                wave[size_t(t * 3073 + i)] =
                    float(std::clamp(100 * std::sin(i * 0.01 * t) + rng.bounded(20.0) - 10, -127.0, 127.0));
        // Trace t peaks at bin 100 t with -30 + 60 = 30 and falls off on both sides towards -30;
        // 30 bins from the peak it is at about -8. Noise of 0 to 3 is added on top.
        for (int t = 1; t <= 6; ++t)
            for (int b = 0; b <= 1024; ++b)
                spectrum[size_t(t * 1025 + b)] = float(-30 + 60 * std::exp(-std::abs(b - 100 * t) / 30.0) + rng.bounded(3.0));
    }

    // Arguments for the time plot. The zoom factors and the dots are the caller's choice; the rest
    // is the same for each case.
    GraphArgs Main(double horizZoom, double vertZoom, bool dots) const
    {
        GraphArgs a;
        // The row length and last index must match the layout of wave, or the traces would be read
        // from the wrong places.
        a.SampleTable = SampleTableRef{wave.data(), 3073, 3072};
        a.TraceColours = colours.data();
        a.TraceOn = on.data();
        a.TraceInverted = inverted.data();
        a.TraceOffsets = offsets.data();
        a.VertZoom = vertZoom;
        a.IndexLast = 2999;
        a.HorizPan = 0.4;
        a.HorizZoom = horizZoom;
        a.GridColumns = 30;
        // At 1 us per sample the 3000 samples span 3 ms, so the time cursors at 0.4, 1.5 and 2.6
        // ms all lie within the record, the middle one at the trigger sample, 1500.
        a.SamplePeriod = 1e-6;
        a.TimeCursorPos = timePos.data();
        a.TimeCursorOn = timeOn.data();
        a.LevelCursorPos = levelPos.data();
        a.LevelCursorOn = levelOn.data();
        a.DotsWanted = dots;
        a.TriggerLevel = 25;
        a.TriggerSample = 1500;
        a.TriggerMarkOn = 1;
        a.Delayed = true;
        return a;
    }

    // Arguments for the spectrum plot. It uses the colours and switches of the time plot, but no
    // inversion, no offsets and no cursors.
    GraphArgs Spectrum() const
    {
        GraphArgs s;
        s.SampleTable = SampleTableRef{spectrum.data(), 1025, 1024};
        s.TraceColours = colours.data();
        s.TraceOn = on.data();
        s.TraceInverted = noInversion.data();
        s.ValueTop = 30;
        s.ValueBottom = -30;
        s.TraceOffsets = noOffsets.data();
        // Starts at bin 1, so bin 0 is left out and 1024 bins are drawn.
        s.IndexFirst = 1;
        s.IndexLast = 1024;
        s.GridColumns = 20;
        s.TimeCursorPos = timePos.data();
        // The cursor positions are still supplied; these all-false switches turn the cursors off.
        s.TimeCursorOn = cursorsOff.data();
        s.LevelCursorPos = levelPos.data();
        s.LevelCursorOn = cursorsOff.data();
        s.DotsHorizZoom = -1;
        s.DotsVertZoom = -1;
        s.TriggerLevel = 101;
        s.TriggerSample = -1;
        s.TriggerMarkOn = -1;
        s.SpectrumMode = true;
        return s;
    }
};

// Canvas sizes of the windows: the main plot between its cursor bars, the spectrum
// window's canvas, and a full-screen canvas.
const QSize MainPlotSize(Platform::TwipsToPixelsX(5175), Platform::TwipsToPixelsY(3405));
const QSize SpectrumSize(Platform::TwipsToPixelsX(5295), Platform::TwipsToPixelsY(2475));
const QSize FullScreenSize(1920, 1030);

// CPU time of the calling thread only: time spent waiting for a core does not count, nor does work
// done on other threads.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The canvas is created and sized once, outside the timed loop, and is never shown, so the loop
// measures drawing into the image and not putting it on a screen.
void Run(benchmark::State &state, QSize size, const GraphArgs &a, Scene &scene)
{
    PlotCanvas canvas;
    canvas.resize(size);
    double seconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The CPU interval lies inside the wall interval, so the wall time also includes the two
        // CPU clock reads.
        const double cpuStart = ThreadCpuSeconds();
        DrawGraph(canvas, a, scene.xMin, scene.xMax, scene.yMin, scene.yMax);
        benchmark::DoNotOptimize(canvas.Image().constBits());
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // At least 1, so that the averages never divide by zero.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double perRedraw = seconds / n;
    state.counters["redraw_ms"] = perRedraw * 1e3;
    state.counters["redraw_cpu_ms"] = cpuSeconds / n * 1e3;
    // A redraw of 0.25 ms gives 0.00025 / 0.010 x 100 = 2.5 %.
    state.counters["tick_%"] = perRedraw / 0.010 * 100;   // share of the 10 ms acquisition tick
}

// Filled at the first call and then kept, so the cost of generating the samples falls outside the
// timed loops.
Scene &TheScene()
{
    static Scene scene;
    return scene;
}

void BM_MainPlot_WholeRecord(benchmark::State &state)
{
    Run(state, MainPlotSize, TheScene().Main(1, 1, true), TheScene());
}
// Only the zoom factors differ from the whole-record case, so the difference between the two
// results is the effect of the zoom.
void BM_MainPlot_ZoomedWithDots(benchmark::State &state)
{
    Run(state, MainPlotSize, TheScene().Main(10, 5, true), TheScene());
}
void BM_Spectrum(benchmark::State &state)
{
    Run(state, SpectrumSize, TheScene().Spectrum(), TheScene());
}
// Takes the same arguments as the main plot's whole-record case; the canvas size alone makes the
// difference.
void BM_FullScreen_WholeRecord(benchmark::State &state)
{
    Run(state, FullScreenSize, TheScene().Main(1, 1, true), TheScene());
}
void BM_FullScreen_ZoomedWithDots(benchmark::State &state)
{
    Run(state, FullScreenSize, TheScene().Main(10, 5, true), TheScene());
}
void BM_FullScreen_Spectrum(benchmark::State &state)
{
    Run(state, FullScreenSize, TheScene().Spectrum(), TheScene());
}

} // namespace

// The unit applies to the library's own time columns; the counters set in Run stay in milliseconds
// and per cent.
BENCHMARK(BM_MainPlot_WholeRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainPlot_ZoomedWithDots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spectrum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreen_WholeRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreen_ZoomedWithDots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreen_Spectrum)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Set before the QApplication is constructed, since that is when Qt chooses its platform; a
    // value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Platform::InstallFontSubstitutes();
    // Puts the program's globals into their start state before anything is drawn.
    Korvane_Global::ResetState();
    benchmark::Initialize(&argc, argv);
    std::printf("Budget: one acquisition tick = 10 ms; tick_%% = share of it one redraw takes.\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
