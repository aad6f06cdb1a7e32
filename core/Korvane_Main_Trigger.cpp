// Trigger controls: mode, condition, level with its line on the plot,
// pretrigger, and the click on the plot that sets the level.
#include "Korvane_FullScreenTimeForm.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "ScopeDriver.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QTimer>

using namespace Korvane_Global;

void Korvane_Main::TrigModeButton_Click()
{
    // Restarting the timer restarts its 250 ms period.
    AutoTriggerTimer->stop();
    TriggerMode = (TriggerMode + 1) % 3;
    AutoTriggerTimer->start();
    // Caption and a neutral status colour for the new mode.
    TrigModeButton->setButtonCaption(TrigModeText[size_t(TriggerMode)]);
    SetTriggerStatusColour(Colour::Grey);
    // Only norm mode waits for a trigger (never in repetitive sampling).
    TrigStatus = (TriggerMode == 1 && !RISMode) ? 1 : -1;
    // An automatic trigger try follows within one 250 ms period.
    AutoArm = 19;
    // Free running has no trigger type to show.
    TrigTypeButton->setButtonCaption(TriggerMode == 2 ? QStringLiteral(" ")
                                                      : QString(QChar(u'0' + char16_t(TriggerType))));
    // Every module in use learns whether it waits for its trigger.
    for (int c = 1; c <= 4; ++c)
        if (ChannelInUse[c])
            Driver->SetNormTrig(c, TriggerMode == 1 ? -1 : 0);
    // The pretrigger applies only while waiting for a trigger.
    PretriggerSlider_Change();
    SetDefaultLayering();
}

void Korvane_Main::TrigTypeButton_Click()
{
    if (TriggerMode == 2)
        return;
    TriggerType = (TriggerType + 1) % 4;
    TrigTypeButton->setButtonCaption(QString(QChar(u'0' + char16_t(TriggerType))));
    for (int c = 1; c <= 4; ++c)
        if (ChannelInUse[c])
            Driver->SetTrigType(c, TriggerType);
    SetDefaultLayering();
}

void Korvane_Main::TriggerKnob_Change()
{
    TriggerLineTimer->stop();
    const float level = float(Platform::CLng(TriggerKnob->KnobValue()));
    for (int c = 1; c <= 4; ++c)
        if (ChannelInUse[c])
            Driver->SetTrigThresh(c, level);
    PlotNow();
    SetTriggerLinesVisible(true);
    AutoArm = 19;
}

void Korvane_Main::TriggerKnob_Done() { TriggerLineTimer->start(); }

void Korvane_Main::TriggerLineTimer_Timer()
{
    TriggerLineTimer->stop();
    SetTriggerLinesVisible(false);
}

void Korvane_Main::SetTriggerLinesVisible(bool visible)
{
    if (TriggerLine)
        TriggerLine->setVisible(visible);
    if (Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Existing())
        fullScreen->TriggerLine->setVisible(visible);
}

void Korvane_Main::PretriggerSlider_Change()
{
    if (TrigStatus != 1)
        return;
    // The set raises this event again, which finds 0.99 and completes; this call
    // then goes on with the value the slider now holds.
    if (PretriggerSlider->SliderValue() > 0.99f)
        PretriggerSlider->setSliderValue(0.99f);
    const float value = PretriggerSlider->SliderValue();
    PretriggerSlider->setToolTip(QStringLiteral("Current trigger position: ") +
                                 Platform::Format(double(value), QStringLiteral("0.0%")));
    for (int c = 1; c <= 4; ++c)
        if (ChannelInUse[c])
            Driver->SetPreTrigDepth(c, value);
}

void Korvane_Main::MainPlotCanvas_MouseDown(int Button, int, float, float Y)
{
    if (Button != 1)
        return;
    TriggerKnob->setKnobValue(Platform::CLng(double(Y) * 100.0 / 126.0));
    TriggerKnob_Done();
}
