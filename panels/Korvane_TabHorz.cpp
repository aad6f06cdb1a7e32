/*
 * Turns a knob, four buttons and a slider into the scope's trigger delay, trigger channel and
 * screen refresh interval. The constructor builds the controls and then connects them; after that
 * a control's signal runs its handler, which updates the shared TriggerDelay or TriggerChannel,
 * the display and, when there is one, the driver. The slider's handler only hands an interval to
 * the main form's timer. RestoreTabSettings feeds stored values back through the same controls,
 * and it needs ChannelInUse and MasterChannel set beforehand, because the stored trigger channel
 * is checked against them.
 */
#include "Korvane_TabHorz.h"

#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "Korvane_Tab1.h"
#include "ScopeDriver.h"
#include "TabSettings.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"
#include "toolkit/Tilt12.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>

using namespace Korvane_Global;

namespace {
// The constant is too large for a signed 32-bit integer, so the cast spells out the wrap to a
// negative number with the same bits.
constexpr int32_t ButtonFace = int32_t(0x8000000F);
} // namespace

Korvane_TabHorz::Korvane_TabHorz(QWidget *parent) : Korvane_TabForm(parent)
{
    BuildTabFrame(HorzTabSlot, PictureForSlot(HorzTabSlot));
    CreateControls();
    // Connecting comes last, so the start values set in CreateControls run none of this tab's
    // handlers.
    ConnectControls();
}

QString Korvane_TabHorz::SettingsSection()
{
    return QStringLiteral("HorzTab") + QStringLiteral("Settings") + SettingsSuffix;
}

void Korvane_TabHorz::CreateControls()
{
    const QFont smallFonts = Platform::MakeFont(QStringLiteral("Small Fonts"), 6);
    TabName->setFont(smallFonts);
    {
        QPalette pal = TabName->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        TabName->setPalette(pal);
    }

    Tilt1 = new Tilt12(QStringLiteral("Trig Channel"), this);
    Tilt1->setObjectName(QStringLiteral("Tilt1"));
    Tilt1->setGeometry(At(1, 0, 14, 72));
    Tilt2 = new Tilt12(QStringLiteral("Trigger Delay"), this);
    Tilt2->setObjectName(QStringLiteral("Tilt2"));
    Tilt2->setGeometry(At(1, 74, 14, 94));
    Tilt3 = new Tilt12(QStringLiteral("Refresh"), this);
    Tilt3->setObjectName(QStringLiteral("Tilt3"));
    Tilt3->setGeometry(At(1, 174, 14, 80));

    const QFont comic = Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25);
    for (int i = 1; i <= 4; ++i) {
        auto *b = new ButtonControl1(this);
        b->setObjectName(QStringLiteral("TrigChanButton%1").arg(i));
        // Two by two grid: the remainder picks the column and the quotient the row, so ch3 lands
        // at x 18, y 34 and ch4 at x 59, y 34.
        b->setGeometry(At(18 + 41 * ((i - 1) % 2), 6 + 28 * ((i - 1) / 2), 38, 26));
        b->setButtonCaption(QStringLiteral("ch%1").arg(i));
        b->setButtonFillColor(0x0000FF);
        b->setButtonBackColor(0x98B6BC);
        b->setButtonForeColor(0x000000);
        b->setButtonDepth(1);
        b->setButtonCaptionNudgeX(1);
        b->setButtonSunk(false);
        b->setButtonFont(comic);
        TrigChanButton[size_t(i)] = b;
    }

    DelayKnob = new KnobControl1(this);
    DelayKnob->setObjectName(QStringLiteral("DelayKnob"));
    DelayKnob->setGeometry(At(16, 64, 84, 88));
    DelayKnob->setToolTip(QStringLiteral("Set the amount of delay after triggering that acquistion starts"));
    // The lower end of the range, not 0, stands for no delay, because DelayKnob_Change counts
    // samples from KnobMin. The zero button and the start value are therefore both -32768, and all
    // three must change together.
    DelayKnob->setKnobMin(-32768);
    DelayKnob->setKnobMax(32767);
    DelayKnob->setKnobApplyLimit(false);
    DelayKnob->setKnobValueFormat(QStringLiteral("0.0%"));
    DelayKnob->setKnobMarkers(QStringLiteral("16"));
    DelayKnob->setKnobValueQuantized(true);
    DelayKnob->setKnobStartAngle(-90);
    DelayKnob->setKnobStopAngle(180);
    DelayKnob->setKnobTimeout(20);
    DelayKnob->setKnobValueAlign(2);
    StyleTabKnob(DelayKnob, Platform::MakeFont(QStringLiteral("Microsoft Sans Serif"), 8.25));
    DelayKnob->setKnobZeroButtonValue(-32768);
    DelayKnob->setKnobValue(-32768);

    // Written by hand because the knob's handler is not connected yet; DelayKnob_Change replaces
    // the text when it first runs.
    DelayLabel = new QLabel(QStringLiteral("0ns"), this);
    DelayLabel->setObjectName(QStringLiteral("DelayLabel"));
    DelayLabel->setAlignment(Qt::AlignCenter);
    DelayLabel->setGeometry(At(16, 153, 84, 15));

    UpdateRateSlider = new SliderControl1(this);
    UpdateRateSlider->setObjectName(QStringLiteral("UpdateRateSlider"));
    UpdateRateSlider->setGeometry(At(40, 174, 20, 82));
    UpdateRateSlider->setToolTip(QStringLiteral("Adjust the screen update rate (pc speed dependent !)"));
    UpdateRateSlider->setSliderFillColor(0xC0C0C0);
    UpdateRateSlider->setSliderDepth(1);
    UpdateRateSlider->setSliderValueQuantized(0.05f);
    UpdateRateSlider->setSliderValue(0.5f);

    // The outer two lines are level with the middle of the labels below: a label 12 high at 176 is
    // centred on 182, and one at 242 on 248.
    const int markerY[3] = {182, 215, 248};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("UpdateRateMarkerLine%1").arg(i));
        line->setGeometry(At(62, markerY[i], 8, 1));
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, Qt::black);
        line->setPalette(pal);
        UpdateRateMarkerLine[size_t(i)] = line;
    }
    const char *markerText[2] = {"max", "min"};
    for (int i = 0; i < 2; ++i) {
        auto *label = new QLabel(QString::fromLatin1(markerText[i]), this);
        label->setObjectName(QStringLiteral("UpdateRateMarkerLabel%1").arg(i));
        label->setFont(smallFonts);
        label->setGeometry(At(72, i == 0 ? 176 : 242, 28, 12));
        UpdateRateMarkerLabel[size_t(i)] = label;
    }
}

void Korvane_TabHorz::ConnectControls()
{
    // The lambda takes i by value, so each button keeps its own channel number after the loop has
    // ended.
    for (int i = 1; i <= 4; ++i)
        connect(TrigChanButton[size_t(i)], &ButtonControl1::Click, this, [this, i] { TrigChanButton_Click(int16_t(i)); });
    connect(DelayKnob, &KnobControl1::KnobXlateValue, this, &Korvane_TabHorz::DelayKnob_KnobXlateValue);
    connect(DelayKnob, &KnobControl1::Change, this, &Korvane_TabHorz::DelayKnob_Change);
    connect(UpdateRateSlider, &SliderControl1::Change, this, &Korvane_TabHorz::UpdateRateSlider_Change);
}

// ---------------------------------------------------------------- trigger delay

void Korvane_TabHorz::DelayKnob_KnobXlateValue(int value, QString &text)
{
    // Gives the knob the position as a fraction of its range, from 0 to 1, not as a percentage:
    // -32768 gives 0 and 32767 gives 1. An empty range gives 0 instead of a division by zero.
    const double span = double(DelayKnob->KnobMax()) - double(DelayKnob->KnobMin());
    text = Platform::DoubleToText(span > 0 ? (double(value) - DelayKnob->KnobMin()) / span : 0.0);
}

void Korvane_TabHorz::DelayKnob_Change()
{
    // The delay is a number of samples of the record's period, so a timebase
    // change keeps the samples and changes the seconds.
    const float period = Driver ? Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop)) : 0.0f;
    // A knob value of -31768 is 1000 samples above the minimum, so a sample period of 1
    // microsecond gives a delay of 1 ms. Without a driver the period is 0, and so is the delay.
    TriggerDelay = (double(DelayKnob->KnobValue()) - double(DelayKnob->KnobMin())) * double(period);
    DelayLabel->setText(FormatTimeValue(TriggerDelay));
    for (int i = 1; i <= 4; ++i)
        if (ChannelInUse[size_t(i)] && Driver)
            Driver->SetTriggerDelay(i, float(TriggerDelay));
}

// ---------------------------------------------------------------- trigger channel

void Korvane_TabHorz::TrigChanButton_Click(int16_t channel)
{
    int c = channel;
    // A channel outside the stack (or outside 1..4 altogether) gives way to the master.
    if (c < 1 || c > 4 || !ChannelInUse[size_t(c)])
        c = MasterChannel;
    // The master channel can itself be outside 1..4, and c indexes arrays below, so channel 1 is
    // the last resort, even if it is not in use.
    if (c < 1 || c > 4)
        c = 1;
    TriggerChannel = c;
    // Every channel is reset before the chosen one is marked, on both sets of buttons and in the
    // driver. This way no earlier choice stays lit and no second trigger master remains, whichever
    // channel was selected before.
    for (int i = 1; i <= 4; ++i) {
        TrigChanButton[size_t(i)]->setButtonFillColor(ButtonFace);
        auto *tab = ChannelTab(i);
        if (tab)
            tab->TrigChanButton->setButtonFillColor(Colour::White);
        if (Driver)
            Driver->SetTrigMaster(i, 0);
        if (tab)
            tab->TriggerChannelLine->hide();
    }
    const int32_t colour = ChannelColour[size_t(c)];
    TrigChanButton[size_t(c)]->setButtonFillColor(colour);
    auto *tab = ChannelTab(c);
    if (tab)
        tab->TrigChanButton->setButtonFillColor(colour);
    if (Driver)
        Driver->SetTrigMaster(c, -1);
    if (tab)
        tab->TriggerChannelLine->show();
}

// ---------------------------------------------------------------- update rate

void Korvane_TabHorz::UpdateRateSlider_Change()
{
    // The added 10 keeps the interval above zero at the slider's 0 position: a value of 0 gives
    // 10, and 0.5 gives 510.
    const float interval = UpdateRateSlider->SliderValue() * 1000.0f + 10.0f;
    if (MainForm && MainForm->RunTimer)
        MainForm->SetRunTimerInterval(Platform::CLng(interval));
}

// ---------------------------------------------------------------- grip and settings

void Korvane_TabHorz::Image1_MouseDown(int button, int shift, float x, float y)
{
    Korvane_TabForm::Image1_MouseDown(button, shift, x, y);
}

void Korvane_TabHorz::RestoreTabSettings()
{
    const TabSettings::Reader s(SettingsAppName, SettingsSection());
    // A stored position or value outside the control's range is ignored by the control,
    // which keeps its present one (the timer still gets the slider's interval).
    UpdateRateSlider->setSliderValue(s.Single(QStringLiteral("UpdateRate"), 0.0f));
    // The default is the knob's minimum, so a missing setting means no trigger delay.
    DelayKnob->setKnobValue(s.Whole(QStringLiteral("DelayKnob"), -32768));
    TriggerChannel = s.Long(QStringLiteral("TriggerChannel"), 1, 1, 4);
    // Assigning TriggerChannel changes neither the buttons nor the driver, so the click handler is
    // run for that. It may put the master in place of a stored channel that is not in use, and
    // Form_Unload then saves the replacement.
    TrigChanButton_Click(int16_t(TriggerChannel));
}

void Korvane_TabHorz::Form_Unload()
{
    // Saves the knob's position instead of the delay in seconds, so the restored delay is worked
    // out again from the sample period of that moment.
    const QString app = SettingsAppName, sec = SettingsSection();
    Platform::SaveSetting(app, sec, QStringLiteral("UpdateRate"), Platform::SingleToText(UpdateRateSlider->SliderValue()));
    Platform::SaveSetting(app, sec, QStringLiteral("DelayKnob"), Platform::LongToText(DelayKnob->KnobValue()));
    Platform::SaveSetting(app, sec, QStringLiteral("TriggerChannel"), Platform::LongToText(TriggerChannel));
}
