// The acquisition tick: one step of the acquisition state machine per tick of
// RunTimer, with the repetitive-sampling and roll-mode reads.
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "ScopeDriver.h"
#include "panels/Korvane_Tab1.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "platform/ScreenSurface.h"
#include "toolkit/KnobControl1.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

using namespace Korvane_Global;

namespace {
bool OnAndInUse(int c) { return ChannelOn[size_t(c)] && ChannelInUse[size_t(c)]; }
} // namespace

int32_t Korvane_Main::ModuleRange(int32_t c) const
{
    auto *tab = ChannelTab(c);
    if (!tab || !tab->VoltsKnob)
        return 0;
    const int32_t r = Platform::CLng(tab->VoltsKnob->KnobValue());
    return r < 0 ? 0 : (r > 2 ? 2 : r);
}

// Ends the captures the tick started: every module on and in use, in ascending order,
// then the trigger channel's module when it was started without being on. A module
// armed for a trigger keeps waiting until it is ended, so leaving that one out would
// hold the master busy for ever once every channel is off.
void Korvane_Main::EndStartedCaptures()
{
    for (int c = 1; c <= 4; ++c)
        if (OnAndInUse(c))
            Driver->AcquisitionEnd(c);
    if (!OnAndInUse(TriggerChannel))
        Driver->AcquisitionEnd(TriggerChannel);
}

void Korvane_Main::RunTimer_Timer()
{
    // A tick that runs inside another (through the event pass below) does nothing.
    if (RunTimerBusy)
        return;
    RunTimerBusy = true;
    // What the tick changes on the screen (the status box, a new frame) goes out
    // together when it ends.
    const Platform::ScreenSurface::Batch shows;
    // Handlers (the close button among them) may run here.
    QCoreApplication::processEvents();
    // Demonstration mode makes its own record each tick.
    if (DemoMode)
        MakeDemoSamples();
    // Repetitive sampling takes several shots a tick to fill its grid faster.
    ShotsPerTick = RISMode ? 5 : 1;
    // The master module's state decides between starting a capture and reading one.
    // After a run start, a trigger try or a timebase change the next capture starts now,
    // without waiting for the one the modules may still be taking.
    const int32_t state = Driver->GetAcquistionState(MasterChannel);
    const bool restart = RestartPending;
    RestartPending = false;
    if (state == 0 || DemoMode || restart) {
        ReArm();
        PrepareAutoTriggerTry();
        for (int shot = 0; shot < ShotsPerTick; ++shot)
            RunShot();
        DrawFinishedRecord();
        // The demonstration phase is PassCount x 10 in 32 bits: the count starts again
        // before that would overflow (after about 25 days at 10 ms a pass).
        PassCount = PassCount < PassCountLimit ? PassCount + 1 : 0;
    }
    if (CaptureActive)
        WatchCapture();
    // The next tick may run.
    RunTimerBusy = false;
}

// Outside plain auto mode every idle tick arms the modules afresh: wait for a trigger in
// norm mode, run free otherwise. In auto mode the trigger try's count is only limited.
void Korvane_Main::ReArm()
{
    if (TriggerMode == 0 && !RISMode && !DemoMode) {
        if (AutoArm > 20)
            AutoArm = 20;
        return;
    }
    AutoArm = 0;
    SetTriggerStatusColour(Colour::Grey);
    for (int c = 1; c <= 4; ++c)
        Driver->SetNormTrig(c, TriggerMode == 1 ? -1 : 0);
    TrigStatus = (TriggerMode == 1 && !RISMode) ? 1 : -1;
    WaitingForTrigger = true;
}

// An automatic trigger try is due: a completed capture not yet read is dropped and the
// modules in use wait for a trigger.
void Korvane_Main::PrepareAutoTriggerTry()
{
    if (AutoArm != 20 || !WaitingForTrigger)
        return;
    CaptureActive = false;
    TrigStatus = 1;
    PretriggerSlider_Change();
    for (int c = 1; c <= 4; ++c)
        if (ChannelInUse[c])
            Driver->SetNormTrig(c, -1);
}

// One shot: start a capture when none runs, try for a trigger when one is due, give the
// capture its 1 ms and read it when it has completed.
void Korvane_Main::RunShot()
{
    if (!CaptureActive || DemoMode)
        StartCapture();
    // No trigger try has claimed this shot yet.
    AutoTryDone = false;
    if (AutoArm == 20 && WaitingForTrigger)
        TryAutomaticTrigger();
    Platform::Sleep(1);
    const int32_t state = Driver->GetAcquistionState(MasterChannel);
    if ((state == 0 && !AutoTryDone) || DemoMode)
        ReadCompletedCapture();
    else
        SetTriggerStatus(QStringLiteral("trigger ?"));
}

// Start the modules, trigger channel last, so the others are armed when it fires.
void Korvane_Main::StartCapture()
{
    for (int c = 1; c <= 4; ++c)
        if (OnAndInUse(c) && c != TriggerChannel)
            Driver->AcquisitionStart(c);
    Driver->AcquisitionStart(TriggerChannel);
    RollPos = 0;
    CaptureActive = true;
    TriggerSeen = false;
    FreeRunForced = false;
    TriggerStatusDots = 0;
    if (RollMode) {
        // So that the state read 1 ms later does not take the new capture, not yet
        // under way, for a completed one.
        for (int i = 0; i < 1001; ++i)
            if (Driver->GetAcquistionState(MasterChannel) != 0)
                break;
    }
}

// Wait a little for a real trigger before forcing one. A trigger found makes the
// following captures wait for it; none leaves the modules running free. Either way
// this shot's capture is neither read nor drawn: the next tick starts a new one with
// the outcome in force.
void Korvane_Main::TryAutomaticTrigger()
{
    AutoArm = 0;
    SetTriggerStatus(QStringLiteral("auto?"));
    const float period = Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop));
    float wait = period * 4500.0f / 10.0f * 1000.0f;
    if (wait < 1.0f)
        wait = 1.0f;
    if (wait > 100.0f)
        wait = 100.0f;
    int waits = 0;
    while (Driver->GetTriggeredStatus(TriggerChannel) == 0 && waits < 10) {
        Platform::Sleep(Platform::CLng(wait));
        ++waits;
    }
    if (Driver->GetTriggeredStatus(TriggerChannel) != 0) {
        TrigStatus = 1;
        PretriggerSlider_Change();
        SetTriggerStatusColour(Colour::Red);
        WaitingForTrigger = false;
        AutoTicks = 0;
    } else {
        PretriggerSlider_Change();
        TrigStatus = -1;
        SetTriggerStatusColour(Colour::Grey);
        WaitingForTrigger = true;
        for (int c = 1; c <= 4; ++c)
            if (ChannelInUse[c])
                Driver->SetNormTrig(c, 0);
    }
    AutoTryDone = true;
    CaptureActive = false;
    EndStartedCaptures();
    RestartPending = true;
}

// A completed capture: end every module, read the records and compute the math traces.
void Korvane_Main::ReadCompletedCapture()
{
    CaptureActive = false;
    SetTriggerStatus(QStringLiteral("trigger !"));
    AutoTicks = 0;
    if (!WaitingForTrigger)
        SetTriggerStatusColour(Colour::Red);
    TriggerSeen = true;
    EndStartedCaptures();
    if (RISMode)
        ReadRIS();
    else
        ReadBlocks();
    DoMaths();
}

// A finished record that no trigger try is still waiting for is drawn and counted; a
// single capture stops the run after its record.
void Korvane_Main::DrawFinishedRecord()
{
    if (CaptureActive || AutoTryDone)
        return;
    DisplayStale = false;
    PlotNow();
    ++FrameCount;
    ++FramesDrawnCount;
    if (OncePending && RunTimer->isActive())
        OnceButton_Click();
}

// A capture under way: the status box shows it waiting (with dots) or acquiring; one
// that has waited too long for its trigger is ended as a free run; roll mode draws the
// samples that have arrived.
void Korvane_Main::WatchCapture()
{
    if (Driver->GetTriggeredStatus(MasterChannel) == 0 && !TriggerSeen) {
        // Once a capture: the ended capture completes as a free run and a later tick
        // reads it, so sending the end again at every tick would only flood the modules.
        if (AutoTicks >= 6 && !FreeRunForced)
            ForceFreeRunEnd();
        QString text = StatusText + QLatin1Char('.');
        ++TriggerStatusDots;
        if (TriggerStatusDots >= 5) {
            TriggerStatusDots = 0;
            text.replace(QLatin1Char('.'), QLatin1Char(' '));
            text = text.trimmed();
        }
        SetTriggerStatus(text);
    } else {
        SetTriggerStatus(QStringLiteral("acquiring"));
        TriggerSeen = true;
    }
    if (RollMode)
        ReadRoll();
}

void Korvane_Main::ForceFreeRunEnd()
{
    FreeRunForced = true;
    SetTriggerStatusColour(Colour::Grey);
    AutoTicks = 6;
    WaitingForTrigger = TriggerMode == 0;
    for (int c = 1; c <= 4; ++c) {
        if (ChannelInUse[c]) {
            Driver->SetNormTrig(c, 0);
            Driver->AcquisitionEnd(c);
        }
    }
}

void Korvane_Main::ReadBlocks()
{
    Driver->GetBufferBlocksMultiChan(1, 4, BlockBuffer, 6);
    if (DemoMode)
        return;
    for (int c = 1; c <= 4; ++c) {
        if (!OnAndInUse(c))
            continue;
        const float null = NullOffset[c][ModuleRange(c)];
        const bool bw = ChannelBWLimit[size_t(c)];
        const float *block = BlockBuffer + (c - 1) * BlockStride;
        float *row = WaveData[c];
        // Two plain loops, which the compiler turns into vector code; the last
        // sample has no successor to be averaged with.
        if (bw) {
            for (int i = 0; i < SampleDepth; ++i)
                row[i] = (block[i + 1] + block[i]) / 2.0f - null;
            if (SampleDepth >= 0)
                row[SampleDepth] = block[SampleDepth] - null;
        } else {
            for (int i = 0; i <= SampleDepth; ++i)
                row[i] = block[i] - null;
        }
    }
}

void Korvane_Main::ReadRIS()
{
    for (int c = 1; c <= 4; ++c) {
        if (!ChannelInUse[c])
            continue;
        Driver->GetBufferRIS(c, ShotBuffer, 150, &RISPos, &RISTag, &RISSkip);
        if (ChannelBWLimit[size_t(c)])
            for (int k = 0; k <= 148; ++k)
                ShotBuffer[k] = (ShotBuffer[k + 1] + ShotBuffer[k]) / 2.0f;
        if (RISSkip == -1)
            continue;
        // The position indexes the grid: a shot placed outside it (or not a number)
        // is not used.
        if (!(RISPos >= 0.0f && RISPos < 20.0f))
            continue;
        const int k0 = int(std::floor(RISPos));
        const float f = RISPos - float(k0);
        const float w = std::fabs(2.0f * f - 1.0f);
        const float null = NullOffset[c][ModuleRange(c)];
        float *row = WaveData[c];
        for (int i = 0; i < 150; ++i) {
            float &g = row[k0 + 20 * i];
            g = w * g + (1.0f - w) * (ShotBuffer[i] - null);
        }
    }
}

void Korvane_Main::ReadRoll()
{
    // The driver's count bounds the copy into the record: never past SampleDepth.
    int32_t taken = Driver->GetSamplesSinceTrigger(MasterChannel);
    if (taken > SampleDepth)
        taken = SampleDepth;
    const int32_t n = taken - RollPos;
    if (n <= 10)
        return;
    for (int c = 1; c <= 4; ++c) {
        if (!OnAndInUse(c))
            continue;
        Driver->GetBufferIncremental(c, ShotBuffer, n, RollPos);
        const float null = NullOffset[c][ModuleRange(c)];
        const bool bw = ChannelBWLimit[size_t(c)];
        const int32_t last = RollPos + n - 1;
        float *row = WaveData[c];
        for (int32_t k = RollPos; k <= last; ++k) {
            float x = ShotBuffer[k];
            // The newest sample's successor has not been fetched yet; that one sample
            // stays unaveraged rather than be averaged with a stale value.
            if (bw && k <= SampleDepth - 2 && k < last)
                x = (ShotBuffer[k + 1] + ShotBuffer[k]) / 2.0f;
            row[k] = x - null;
        }
    }
    RollPos += n;
    DisplayStale = false;
    PlotNow();
    ++FramesDrawnCount;
    QCoreApplication::processEvents();
}
