// The timebase knob: 28 rows from 4 ns/div to 4 s/div in repetitive-sampling,
// refresh and roll modes.
#include "Korvane_FullScreenTimeForm.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "ScopeDriver.h"
#include "TimeBaseTable.h"
#include "panels/Korvane_TabHorz.h"
#include "platform/Platform.h"
#include "toolkit/KnobControl1.h"

#include <QLabel>
#include <QTimer>

using namespace Korvane_Global;

const TimeBaseRow &TimeBaseTable::Row(int32_t row)
{
    static const TimeBaseRow rows[28] = {
        {"4ns/div", TimeBaseMode::RIS, 25, 50, 1},          {"10ns/div", TimeBaseMode::RIS, 10, 50, 1},
        {"20ns/div", TimeBaseMode::RIS, 5, 50, 1},          {"40ns/div", TimeBaseMode::RIS, 2.5, 50, 1},
        {"100ns/div", TimeBaseMode::RIS, 1, 50, 1},         {"200ns/div", TimeBaseMode::Refresh, 10, 50, 1},
        {"400ns/div", TimeBaseMode::Refresh, 5, 50, 1},     {"1us/div", TimeBaseMode::Refresh, 2, 50, 1},
        {"2us/div", TimeBaseMode::Refresh, 1, 50, 1},       {"4us/div", TimeBaseMode::Refresh, 1, 25, 1},
        {"10us/div", TimeBaseMode::Refresh, 1, 10, 1},      {"20us/div", TimeBaseMode::Refresh, 1, 10, 2},
        {"40us/div", TimeBaseMode::Refresh, 1, 10, 4},      {"100us/div", TimeBaseMode::Refresh, 1, 10, 10},
        {"200us/div", TimeBaseMode::Refresh, 1, 10, 20},    {"400us/div", TimeBaseMode::Refresh, 1, 10, 40},
        {"1ms/div", TimeBaseMode::Refresh, 1, 10, 100},     {"2ms/div", TimeBaseMode::Refresh, 1, 10, 200},
        {"4ms/div", TimeBaseMode::Refresh, 1, 10, 400},     {"10ms/div", TimeBaseMode::Refresh, 1, 10, 1000},
        {"20ms/div", TimeBaseMode::Refresh, 1, 10, 2000},   {"40ms/div", TimeBaseMode::Refresh, 1, 10, 4000},
        {"100ms/div", TimeBaseMode::Roll, 1, 10, 10000},    {"200ms/div", TimeBaseMode::Roll, 1, 10, 20000},
        {"400ms/div", TimeBaseMode::Roll, 1, 10, 40000},    {"1s/div", TimeBaseMode::Roll, 1, 10, 100000},
        {"2s/div", TimeBaseMode::Roll, 1, 10, 200000},      {"4s/div", TimeBaseMode::Roll, 1, 10, 400000},
    };
    return rows[row < 0 ? 0 : (row > 27 ? 27 : row)];
}

QString TimeBaseTable::IntervalText(float p)
{
    if (p < 1e-6f)
        return Platform::Format(double(p) * 1e9, QStringLiteral("0ns"));
    if (p < 0.001f)
        return Platform::Format(double(p) * 1e6, QStringLiteral("0us"));
    if (p < 1.0f)
        return Platform::Format(double(p) * 1000, QStringLiteral("0ms"));
    return Platform::Format(double(p), QStringLiteral("0s"));
}

void Korvane_Main::TimeBaseKnob_KnobXlateValue(float Value, QString &Text)
{
    auto *horz = HorzTab();
    // Every row starts from the plain refresh mode.
    RISMode = false;
    RollMode = false;
    HorizStretch = 1.0;
    StopRescale = 1.0;
    // A value outside the table takes its nearest row.
    const TimeBaseRow &row = TimeBaseTable::Row(Platform::CLng(Value));
    Text = QString::fromLatin1(row.text);
    RISMode = row.mode == TimeBaseMode::RIS;
    RollMode = row.mode == TimeBaseMode::Roll;
    HorizStretch = row.stretch;
    const int32_t clock = row.clock;
    const int32_t ratio = row.decimation;
    // A record taken under other settings is drawn dimmed until a new one arrives.
    DisplayStale = Running;
    // The captures in progress end; the next tick starts new ones.
    RunTimer->stop();
    CaptureActive = false;
    RestartPending = true;
    RollPos = 0;
    for (int c = 1; c <= 4; ++c)
        if (ChannelInUse[c])
            Driver->AcquisitionEnd(c);
    // Entering repetitive sampling while running: the grid starts from the record
    //    on show, each of its first 150 samples spread over 20 grid places.
    if (RISMode && !LastRISMode && Running) {
        for (int i = 149; i >= 0; --i) {
            const float v = WaveData[1][i];
            for (int k = 0; k < 20; ++k)
                WaveData[1][20 * i + k] = v;
        }
    }
    // An automatic trigger try follows within one 250 ms period.
    AutoArm = 19;
    // A new ADC clock goes to the modules and moves the trigger delay steps.
    if (clock != LastBaseClock) {
        for (int c = 1; c <= 4; ++c)
            if (ChannelInUse[c])
                Driver->SetBaseAdcClk(c, clock);
        if (horz)
            horz->DelayKnob_Change();
    }
    LastBaseClock = clock;
    // A new decimation ratio goes to the modules.
    if (ratio != LastDecimation) {
        for (int c = 1; c <= 4; ++c)
            if (ChannelInUse[c])
                Driver->SetDecimationRatio(c, ratio);
    }
    LastDecimation = ratio;
    // The acquisition-mode label names the row's sample interval.
    const float p = Driver->GetSamplePeriod(-1, 0);
    QString label = QStringLiteral("Acquistion mode: ");
    if (!RISMode) {
        // Single shot; leaving repetitive sampling restores the trigger mode and colours.
        label += QStringLiteral("Single-shot (sample interval: ") + TimeBaseTable::IntervalText(p);
        label += RollMode ? QStringLiteral(", roll mode") : QStringLiteral(", refresh mode");
        label += QLatin1Char(')');
        for (int c = 1; c <= 4; ++c)
            if (ChannelInUse[c])
                Driver->SetRISMode(c, 0);
        if (LastRISMode) {
            TriggerMode = (ModeBeforeRIS + 2) % 3;
            TrigModeButton_Click();
            SetKnobFillColorFromSkin(TimeBaseKnob, 0x202020);
            Korvane_Global::SetColorsByState(AcqModeLabel, true, 0xFFFFFF, 0, 0xFFFFFF, 0);
            AcqModeLabel->setAutoFillBackground(false);
        }
    } else {
        // Repetitive sampling triggers in auto mode only, without delay.
        if (!LastRISMode) {
            ModeBeforeRIS = TriggerMode;
            TimeBaseKnob->setKnobFillColor(0x0000FF);
            TriggerMode = 0;
            TrigModeButton_Click();
            if (horz && horz->DelayKnob)
                horz->DelayKnob->setKnobValue(-32768);
        }
        label += QStringLiteral("RIS (repetitive inputs, norm trig only, effective sample interval: 1ns)");
        Korvane_Global::SetColorsByState(AcqModeLabel, true, 0x0000FF, 0, 0x0000FF, 0);
        AcqModeLabel->setAutoFillBackground(false);
        for (int c = 1; c <= 4; ++c)
            if (ChannelInUse[c])
                Driver->SetRISMode(c, 1);
    }
    // Remembered for the next row change.
    LastRISMode = RISMode;
    AcqModeLabel->setText(label);
    // Time cursors past the end of the record come back inside it.
    {
        const double period = Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop));
        for (int k = 0; k < 3; ++k)
            if (double(SampleDepth - 1) * period < VertCursorPos[size_t(k)])
                VertCursorPos[size_t(k)] = double(SampleDepth - 10) * period;
        for (int k = 0; k < 3; ++k)
            MoveVertCursorHandle(k, VertCursorPos[size_t(k)]);
    }
    // The delay knob's text depends on the sample period.
    if (horz)
        horz->DelayKnob_Change();
    // A stopped record is stretched to the new period.
    if (!Running && !SuppressUpdates) {
        float rescale = Driver->GetSamplePeriod(0, float(SamplePeriodAtStop)) / Driver->GetSamplePeriod(-1, 0);
        if (rescale < 0.001f)
            rescale = 0.001f;
        StopRescale = double(rescale);
    }
    PlotNow();
    if (Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Existing())
        fullScreen->RedrawSettings();
    // The acquisition timer runs again only while running.
    if (Running)
        StartRunTimer();
    else
        RunTimer->stop();
}
