// Cost of the math computation that follows every completed capture: both math
// traces on, read from the real math and channel tabs, for each operator.
// "tick_%" is the share of the default 10 ms acquisition tick one call takes.
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabMath.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

using namespace Korvane_Global;

// Builds the program's real channel tabs, math tab and main form once, fills four channels with
// sine waves, and times the main form's math computation on them. The forms, the settings and the
// samples are shared through globals, so the constructor resets these before it sets its own
// values. Each benchmark run changes only the operator of both math traces and then calls DoMaths
// repeatedly.
struct Windows {
    Korvane_TabMath *math = nullptr;
    Windows()
    {
        ResetState();
        SampleDepth = 3000;
        NumScopes = 4;
        for (int n = 1; n <= 4; ++n) {
            TabForms[size_t(n)] = new Korvane_Tab1(QString::number(n));
            ChannelInUse[size_t(n)] = true;
        }
        math = new Korvane_TabMath;
        TabForms[MathTabSlot] = math;
        MainForm = new Korvane_Main;
        SuppressUpdates = true;   // the computation alone: no redraw
        for (int n = 1; n <= 4; ++n)
            math->AddChannelItem(n);
        // The lists must be filled before an entry can be selected in them.
        math->AddOperatorItems();
        math->SelectFirstChoices();
        math->Math2Combo[0]->setCurrentIndex(2);
        math->Math2Combo[2]->setCurrentIndex(3);
        math->MathChannelEn[1]->setChecked(true);
        math->MathChannelEn[2]->setChecked(true);
        // Channel c has c times the frequency of channel 1, so the operands differ: at i = 100
        // channel 2 holds 100 x sin(2), about 90.9.
        for (int c = 1; c <= 4; ++c)
            for (int i = 0; i <= WaveDataLast; ++i)
                WaveData[c][i] = float(100 * std::sin(i * 0.01 * c));
    }
};

// Built at the first call rather than at static initialisation, because widgets may only be
// created once main has made the QApplication.
Windows &TheWindows()
{
    static Windows w;
    return w;
}

void BM_DoMaths(benchmark::State &state)
{
    Windows &w = TheWindows();
    for (QComboBox *op : {w.math->Math1Combo[1], w.math->Math2Combo[1]})
        op->setCurrentIndex(int(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MainForm->DoMaths();
        benchmark::DoNotOptimize(WaveData[6][1500]);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The lower bound of 1 keeps the division valid when no iteration was run.
    const double perCall = seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetLabel(w.math->Math1Combo[1]->currentText().toStdString());
    state.counters["call_ms"] = perCall * 1e3;
    // A call of 50 us gives 0.00005 / 0.010 x 100 = 0.5 %.
    state.counters["tick_%"] = perCall / 0.010 * 100;
}

} // namespace

BENCHMARK(BM_DoMaths)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed. A
    // platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Platform::InstallFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    std::printf("Budget: one acquisition tick = 10 ms; tick_%% = share of it one math computation takes.\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
