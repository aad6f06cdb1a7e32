/*
 * Runs the control panel of one module channel: knobs, options and switches whose handlers write
 * shared tables, call the driver and ask the main window to replot. RestoreTabSettings brings the
 * controls to their stored state by running the same handlers a click would, and Form_Unload
 * writes the state back. A range change goes through the offset handler as well, because that is
 * where a stopped record is recomputed from its frozen copy. The driver and the main window may be
 * absent, so each use of them is preceded by a null test.
 */
#include "Korvane_Tab1.h"

#include "Korvane_FullScreenTimeForm.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "Korvane_OffsetNullForm.h"
#include "Korvane_StatsForm.h"
#include "Korvane_TabHorz.h"
#include "PlotCanvas.h"
#include "ScopeDriver.h"
#include "TabSettings.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/Tilt12.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace Korvane_Global;

Korvane_Tab1::Korvane_Tab1(const QString &tag, QWidget *parent) : Korvane_TabForm(parent)
{
    // Read before anything else, because the frame and the controls are laid out by this number. A
    // tag that is not a number gives 0.
    channel = tag.toInt();
    BuildTabFrame(channel, PictureForSlot(channel));
    Tag = tag;
    CreateControls();
    Form_Initialize();
    // Connected last, so the starting values that CreateControls gives the knobs and options reach
    // no handler, and nothing is sent to the driver or plotted.
    ConnectControls();
}

// ---------------------------------------------------------------- controls

void Korvane_Tab1::CreateControls()
{
    const QFont comic = Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25);
    const QFont comicBold = Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25, true);
    const QFont knobFont = Platform::MakeFont(QStringLiteral("Microsoft Sans Serif"), 8.25);

    TabName->setFont(Platform::MakeFont(QStringLiteral("Arial"), 8.25, true));

    TriggerChannelLine = new QFrame(this);
    TriggerChannelLine->setObjectName(QStringLiteral("TriggerChannelLine"));
    TriggerChannelLine->setGeometry(TwipsRect(1650, FrameForSlot(channel).NameTopTwips + 210, 345, 15));
    TriggerChannelLine->setFrameShape(QFrame::NoFrame);
    TriggerChannelLine->setAutoFillBackground(true);
    {
        QPalette pal = TriggerChannelLine->palette();
        pal.setColor(QPalette::Window, Qt::black);
        TriggerChannelLine->setPalette(pal);
    }
    TriggerChannelLine->setAttribute(Qt::WA_TransparentForMouseEvents);

    Tilt1 = new Tilt12(QStringLiteral("Volts/div"), this);
    Tilt1->setObjectName(QStringLiteral("Tilt1"));
    Tilt1->setGeometry(At(2, 4, 14, 66));
    Tilt2 = new Tilt12(QStringLiteral("Offset"), this);
    Tilt2->setObjectName(QStringLiteral("Tilt2"));
    Tilt2->setGeometry(At(2, 88, 14, 66));

    VoltsKnob = new KnobControl1(this);
    VoltsKnob->setObjectName(QStringLiteral("VoltsKnob"));
    VoltsKnob->setGeometry(At(22, -6, 76, 88));
    VoltsKnob->setToolTip(QStringLiteral("Set the channel's vertical sensitivity"));
    StyleTabKnob(VoltsKnob, knobFont);
    // The knob's position is the range index itself: 0, 1 and 2 select the volts in
    // VoltsPerDivForPosition, go to the driver as the range and number the stored nulls. A change
    // of these limits has to be carried through all three.
    VoltsKnob->setKnobMin(0);
    VoltsKnob->setKnobMax(2);
    VoltsKnob->setKnobUpperLimit(2);
    VoltsKnob->setKnobValueFormat(QStringLiteral("V/div"));
    VoltsKnob->setKnobMarkers(QStringLiteral("3"));
    VoltsKnob->setKnobAnticlock(true);
    VoltsKnob->setKnobStartAngle(0);
    VoltsKnob->setKnobStopAngle(180);
    VoltsKnob->setKnobTimeout(50);
    VoltsKnob->setKnobZeroButtonValue(0);
    // Follows the limits, since the knob ignores a value outside its range. Position 2 is the
    // least sensitive range, 30 V/div with the x10 probe chosen below.
    VoltsKnob->setKnobValue(2);

    OffsetKnob = new KnobControl1(this);
    OffsetKnob->setObjectName(QStringLiteral("OffsetKnob"));
    OffsetKnob->setGeometry(At(22, 82, 76, 88));
    OffsetKnob->setToolTip(QStringLiteral("Set the channel's DC offset"));
    StyleTabKnob(OffsetKnob, knobFont);
    // The knob counts in ADC steps, not percent. 1.27 steps make one percent, so either end is 100
    // percent of offset.
    OffsetKnob->setKnobMin(-127);
    OffsetKnob->setKnobMax(127);
    OffsetKnob->setKnobValueFormat(QStringLiteral("0.0%"));
    OffsetKnob->setKnobMarkers(QStringLiteral("11"));
    OffsetKnob->setKnobStartAngle(-90);
    OffsetKnob->setKnobStopAngle(90);
    OffsetKnob->setKnobTimeout(20);
    OffsetKnob->setKnobZeroButtonValue(0);

    auto makeFrame = [&](const QString &name, const QRect &r) {
        auto *f = new QGroupBox(this);
        f->setObjectName(name);
        f->setGeometry(r);
        f->setFlat(true);
        f->setStyleSheet(QStringLiteral("QGroupBox { border: 0px; margin: 0px; padding: 0px; background-color: %1; }")
                             .arg(Platform::ToQColor(PanelColour).name()));
        f->setToolTip(name == QLatin1String("CouplingFrame") ? QStringLiteral("Select the channel coupling")
                                                             : QStringLiteral("Set this to match your probe"));
        return f;
    };
    // Qt makes radio buttons under the same parent exclusive, so a frame for each group keeps the
    // coupling and the probe options from unchecking each other.
    auto makeOption = [&](QGroupBox *frame, const QString &name, const QString &caption, int row, const QString &tip) {
        auto *o = new QRadioButton(caption, frame);
        o->setObjectName(name);
        o->setFont(comic);
        o->setToolTip(tip);
        o->setStyleSheet(QStringLiteral("QRadioButton { spacing: 3px; } QRadioButton::indicator { width: 9px; height: 9px; }"));
        o->setGeometry(Platform::TwipsToPixelsX(45), Platform::TwipsToPixelsY(row * 165), frame->width() - 4,
                       Platform::TwipsToPixelsY(165));
        return o;
    };
    CouplingFrame = makeFrame(QStringLiteral("CouplingFrame"), At(3, 170, 96, 33));
    const char *couplingCaptions[3] = {"AC Coupling", "DC Coupling", "GND"};
    // The index has a meaning: 0 is AC, 1 is DC and 2 is GND. SendFrontEnd and the settings keys
    // depend on this order.
    for (int i = 0; i < 3; ++i)
        Coupling[size_t(i)] = makeOption(CouplingFrame, QStringLiteral("Coupling%1").arg(i),
                                         QString::fromLatin1(couplingCaptions[i]), i,
                                         QStringLiteral("Select the channel coupling"));
    Coupling[1]->setChecked(true);

    ProbeFrame = makeFrame(QStringLiteral("ProbeFrame"), At(3, 203, 96, 22));
    ProbeType[0] = makeOption(ProbeFrame, QStringLiteral("ProbeType0"), QStringLiteral("x1   Probe"), 0,
                              QStringLiteral("Set this to match your probe"));
    ProbeType[1] = makeOption(ProbeFrame, QStringLiteral("ProbeType1"), QStringLiteral("x10 Probe"), 1,
                              QStringLiteral("Set this to match your probe"));
    ProbeType[1]->setChecked(true);

    auto makeButton = [&](const QString &name, const QRect &r) {
        auto *b = new ButtonControl1(this);
        b->setObjectName(name);
        b->setGeometry(r);
        return b;
    };
    ChannelOnButton = makeButton(QStringLiteral("ChannelOnButton"), At(2, 226, 24, 16));
    StyleTabButton(ChannelOnButton, QStringLiteral("on"), QStringLiteral("Turn the channel plot on and off"));
    ChannelOnButton->setButtonFillColor(Colour::White);
    ChannelOnButton->setButtonForeColor(Colour::Black);
    ChannelOnButton->setButtonFont(comicBold);

    TrigChanButton = makeButton(QStringLiteral("TrigChanButton"), At(27, 226, 24, 16));
    StyleTabButton(TrigChanButton, QStringLiteral("trig"), QStringLiteral("Set this as the trigger channel"));
    TrigChanButton->setButtonFillColor(Colour::White);
    TrigChanButton->setButtonForeColor(Colour::Black);
    TrigChanButton->setButtonCaptionNudgeY(0);
    TrigChanButton->setButtonFont(comicBold);

    BWLimitButton = makeButton(QStringLiteral("BWLimitButton"), At(52, 226, 24, 16));
    StyleTabButton(BWLimitButton, QStringLiteral("bw"), QStringLiteral("Limit bandwidth to approx Fsample/4"));
    BWLimitButton->setButtonFont(comicBold);

    FFTButton = makeButton(QStringLiteral("FFTButton"), At(77, 226, 24, 16));
    StyleTabButton(FFTButton, QStringLiteral("FFT"), QStringLiteral("Enable a Fast Fourier Transform spectral plot"));

    InvertButton = makeButton(QStringLiteral("InvertButton"), At(2, 243, 24, 16));
    StyleTabButton(InvertButton, QStringLiteral("inv"), QStringLiteral("Invert the plot"));

    CalSourceButton = makeButton(QStringLiteral("CalSourceButton"), At(27, 243, 24, 16));
    StyleTabButton(CalSourceButton, QStringLiteral("cmp"),
                     QStringLiteral("Turn the probe compensation square wave on and off (turns off automatically after use)"));

    IDButton = makeButton(QStringLiteral("IDButton"), At(52, 243, 24, 16));
    StyleTabButton(IDButton, QStringLiteral("id"), QStringLiteral("Blink this channels LED to identify it"));

    OffsetNullButton = makeButton(QStringLiteral("OffsetNullButton"), At(77, 243, 24, 16));
    StyleTabButton(OffsetNullButton, QStringLiteral("null"), QStringLiteral("Configure offset null"));
}

void Korvane_Tab1::Form_Initialize() { TriggerChannelLine->hide(); }

void Korvane_Tab1::ConnectControls()
{
    connect(VoltsKnob, &KnobControl1::KnobXlateValue, this, &Korvane_Tab1::VoltsKnob_KnobXlateValue);
    connect(VoltsKnob, &KnobControl1::Change, this, &Korvane_Tab1::VoltsKnob_Change);
    connect(OffsetKnob, &KnobControl1::KnobXlateValue, this, &Korvane_Tab1::OffsetKnob_KnobXlateValue);
    connect(OffsetKnob, &KnobControl1::Change, this, &Korvane_Tab1::OffsetKnob_Change);
    // Uses clicked, which Qt sends for the user's click but not for setChecked. That is why
    // SetOption has to call the handler itself.
    for (int i = 0; i < 3; ++i)
        connect(Coupling[size_t(i)], &QRadioButton::clicked, this, [this, i] { Coupling_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(ProbeType[size_t(i)], &QRadioButton::clicked, this, [this, i] { ProbeType_Click(i); });
    connect(ChannelOnButton, &ButtonControl1::Click, this, &Korvane_Tab1::ChannelOnButton_Click);
    connect(TrigChanButton, &ButtonControl1::Click, this, &Korvane_Tab1::TrigChanButton_Click);
    connect(BWLimitButton, &ButtonControl1::Click, this, &Korvane_Tab1::BWLimitButton_Click);
    connect(FFTButton, &ButtonControl1::Click, this, &Korvane_Tab1::FFTButton_Click);
    connect(InvertButton, &ButtonControl1::Click, this, &Korvane_Tab1::InvertButton_Click);
    connect(CalSourceButton, &ButtonControl1::Click, this, &Korvane_Tab1::CalSourceButton_Click);
    connect(IDButton, &ButtonControl1::Click, this, &Korvane_Tab1::IDButton_Click);
    connect(OffsetNullButton, &ButtonControl1::Click, this, &Korvane_Tab1::OffsetNullButton_Click);
}

// ---------------------------------------------------------------- scale queries

float Korvane_Tab1::VoltsPerDivForPosition(float position)
{
    // Only the x10 button is looked at; without it the factor is 1. The middle position gives 0.3
    // V/div with x1 and 3 V/div with x10, and a position outside 0 to 2 gives 0.
    const double factor = ProbeType[1]->isChecked() ? 10.0 : 1.0;
    switch (Platform::CLng(position)) {
    case 0: return float(factor * 0.03);
    case 1: return float(factor * 0.3);
    case 2: return float(factor * 3.0);
    default: return 0.0f;
    }
}

float Korvane_Tab1::GetVoltsPerDiv() { return VoltsPerDivForPosition(float(VoltsKnob->KnobValue())); }

// 127 counts stand for ten divisions. At 3 V/div that is 30 V over 127 counts, about 0.236 V for
// one.
float Korvane_Tab1::GetVoltsPerADCStep() { return float(double(GetVoltsPerDiv()) * 10.0 / 127.0); }

float Korvane_Tab1::GetOffset() { return float(OffsetKnob->KnobValue()); }

// ---------------------------------------------------------------- range, coupling, probe, offset

void Korvane_Tab1::VoltsKnob_KnobXlateValue(int value, QString &text)
{
    text = Platform::SingleToText(VoltsPerDivForPosition(float(value))) + VoltsKnob->KnobValueFormat();
}

void Korvane_Tab1::OffsetKnob_KnobXlateValue(int value, QString &text)
{
    // The result is a fraction of full deflection, to suit the knob's "0.0%" format: 127 in a span
    // of 254 gives 1, and -64 gives about -0.504. An empty span gives 0 instead of a division by
    // zero.
    const int span = OffsetKnob->KnobMax() - OffsetKnob->KnobMin();
    text = Platform::DoubleToText(span != 0 ? 2.0 * value / span : 0.0);
}

// Range and coupling travel in one driver call, so a change to either sends both. DC and GND are
// flags of -1 or 0; AC has no flag and is the case where both are 0.
static void SendFrontEnd(int ch, int range, const std::array<QRadioButton *, 3> &coupling)
{
    if (Driver)
        Driver->SetUpFrontEnd(ch, range, coupling[1]->isChecked() ? -1 : 0, coupling[2]->isChecked() ? -1 : 0, 0);
}

// The range reaches the front end before OffsetKnob_Change runs, so the offset is sent again after
// it. That call also rescales a stopped record, since the volts/div enters the conversion as much
// as the offset does.
void Korvane_Tab1::VoltsKnob_Change()
{
    LoadOffsetNullDialog();
    SendFrontEnd(channel, VoltsKnob->KnobValue(), Coupling);
    OffsetKnob_Change();
    RedrawFullScreenSettings();
    if (MainForm)
        MainForm->PlotNow();
    // The redraw cleared the warning that the rescale printed; the range change is
    // what zoomed the stopped record, so the warning belongs on the picture it leaves.
    if (!Running && !SuppressUpdates)
        ShowZoomWarningIfZoomed();
}

void Korvane_Tab1::Coupling_Click(int) { SendFrontEnd(channel, VoltsKnob->KnobValue(), Coupling); }

void Korvane_Tab1::ProbeType_Click(int)
{
    CalSourceOff();
    LoadOffsetNullDialog();
    // The probe factor changes every volts figure: the knob's text follows at once.
    VoltsKnob->RefreshValue();
}

// Sends the offset to the driver as percent, then takes one of two ways. While running, or with
// updates suppressed, a replot is enough. While stopped, the samples themselves carry the old
// offset and range, so they are converted to the present ones before the plot.
void Korvane_Tab1::OffsetKnob_Change()
{
    const float o = GetOffset();
    if (Driver)
        Driver->SetOffset(channel, float(OffsetKnob->KnobValue() / 1.27));
    if (Running || SuppressUpdates || channel < 1 || channel > 4) {
        if (MainForm)
            MainForm->PlotNow();
        return;
    }

    // Stopped: the record on show is recomputed from the copy frozen at the stop,
    // so that it depends only on the present settings, never on the path taken.
    const int last = std::clamp(SampleDepth + 72, 0, WaveDataLast);
    // last is an inclusive index, so the buffers hold last + 1 values: a SampleDepth of 1000 gives
    // 1073, as long as WaveDataLast allows it.
    std::vector<float> source(size_t(last) + 1, 0.0f), dest(size_t(last) + 1, 0.0f);
    // The frozen copy may be missing or shorter than this record. It is padded with zeros, because
    // the copy below reads last + 1 values from it unchecked.
    if (StoppedWaveData.size() < 7)
        StoppedWaveData.resize(7);
    for (auto &row : StoppedWaveData)
        if (row.size() < size_t(last) + 1)
            row.resize(size_t(last) + 1, 0.0f);
    // The driver works on a private copy, which leaves StoppedWaveData as it was at the stop.
    // Rescaling the last result instead would pile up rounding from one knob step to the next.
    std::copy_n(StoppedWaveData[size_t(channel)].begin(), last + 1, source.begin());
    // Converts from the offset and volts/div noted at the stop to the present ones. Offsets are
    // kept in knob units and passed as percent: a move from 0 to 127 goes over as 0 and 100.
    if (Driver)
        Driver->ReScaleSampleData(source.data(), dest.data(), SampleDepth, float(OffsetAtStop[size_t(channel)] / 1.27),
                                  float(o / 1.27), VoltsPerDivAtStop[size_t(channel)], GetVoltsPerDiv());
    // Replaces the record that the statistics window reads as well, so its figures follow the knob
    // while stopped.
    std::copy_n(dest.begin(), last + 1, WaveData[channel]);
    if (MainForm)
        MainForm->PlotNow();

    ShowZoomWarningIfZoomed();
}

void Korvane_Tab1::ShowZoomWarningIfZoomed()
{
    // Fewer volts per division than at the stop means that the captured steps are stretched: a
    // record stopped at 3 V/div and viewed at 0.3 V/div is drawn ten times as tall. An equal or
    // coarser range prints nothing.
    if (channel >= 1 && channel <= 4 && VoltsPerDivAtStop[size_t(channel)] > GetVoltsPerDiv())
        PrintZoomWarning(QStringLiteral("WARNING: CH") + Tag +
                         QStringLiteral(" VOLTAGE AXIS RESOLUTION ZOOM (plot will look noisey) !"));
}

PictureCanvas *Korvane_Tab1::ZoomWarningCanvas() { return MainForm ? MainForm->MainPlotCanvas : nullptr; }

void Korvane_Tab1::PrintZoomWarning(const QString &text)
{
    // Printed at the canvas's top-left corner; the next redraw clears it.
    PictureCanvas *canvas = ZoomWarningCanvas();
    if (!canvas)
        return;
    canvas->CurrentX = canvas->ScaleLeft();
    canvas->CurrentY = canvas->ScaleTop();
    canvas->Print(text);
}

// ---------------------------------------------------------------- switches

void Korvane_Tab1::SetTabNameColoursByInvert()
{
    const int32_t colour = ChannelColour[size_t(channel)];
    SetColorsByState(TabName, ChannelInvert[size_t(channel)], colour, Colour::Black, Colour::Black, colour);
}

void Korvane_Tab1::BWLimitButton_Click()
{
    bool &on = ChannelBWLimit[size_t(channel)];
    on = !on;
    SetButtonFillColorByState(BWLimitButton, on, Colour::Red, Colour::Grey);
    RedrawFullScreenSettings();
    // Set before PlotNow, so that the plot it asks for finds the flag up. The FFT and invert
    // switches do not set it.
    DisplayStale = true;
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_Tab1::FFTButton_Click()
{
    bool &on = ChannelFFT[size_t(channel)];
    on = !on;
    SetButtonFillColorByState(FFTButton, on, Colour::Red, Colour::Grey);
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_Tab1::InvertButton_Click()
{
    bool &on = ChannelInvert[size_t(channel)];
    on = !on;
    SetButtonFillColorByState(InvertButton, on, Colour::Red, Colour::Grey);
    SetTabNameColoursByInvert();
    RedrawFullScreenSettings();
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_Tab1::ChannelOnButton_Click()
{
    bool &on = ChannelOn[size_t(channel)];
    on = !on;
    const int32_t colour = ChannelColour[size_t(channel)];
    SetButtonFillColorByState(ChannelOnButton, on, colour, Colour::Grey);
    SetButtonCaptionByState(ChannelOnButton, on, QStringLiteral("on"), QStringLiteral("off"));
    // Greys the name for a channel that is off. One that is on gets its proper colours right
    // after, according to the invert flag.
    SetColorsByState(TabName, true, Colour::Grey, colour, Colour::Grey, colour);
    if (on)
        SetTabNameColoursByInvert();
    // Hides only the boxes; UpdateStats goes on measuring a channel that is in use but switched
    // off.
    SetStatsRowVisible(on);
    RedrawFullScreenSettings();
    if (MainForm)
        MainForm->PlotNow();
}

// ---------------------------------------------------------------- probe compensation, identify, trigger

void Korvane_Tab1::CalSourceButton_Click()
{
    int32_t &state = CalSourceOn[size_t(channel)];
    if (state == 0) {
        state = 1;
        CalSourceButton->setButtonFillColor(Colour::Red);
    } else {
        state = 0;
        CalSourceButton->setButtonFillColor(Colour::Grey);
    }
    if (Driver)
        Driver->SetCalSource(channel, state);
}

void Korvane_Tab1::CalSourceOff()
{
    // A forced off, not a toggle: -1 is not 0, so the click handler takes its off branch, greys
    // the button and sends 0 to the driver, even when the signal was off before. Writing 0 here
    // would turn it on instead.
    CalSourceOn[size_t(channel)] = -1;
    CalSourceButton_Click();
}

void Korvane_Tab1::IDButton_Click()
{
    // Identify is shared by all tabs. A press starts it only when none is running; while it is
    // active, a press on this or another tab falls through to the part that ends it.
    if (IDButton->ButtonFillColor() != Colour::Red && !IDActive) {
        IDButton->setButtonFillColor(Colour::Red);
        IDActive = true;
        // The loop puts mode 3 on this channel too, so its own mode 2 has to be sent afterwards.
        for (int i = 1; i <= 4; ++i)
            if (ChannelInUse[size_t(i)] && Driver)
                Driver->SetLEDMode(i, 3);
        IDChannel = channel;
        if (Driver)
            Driver->SetLEDMode(channel, 2);
        if (MainForm && MainForm->IDTimer && !MainForm->IDTimer->isActive())
            MainForm->IDTimer->start();
        return;
    }
    for (int i = 1; i <= 4; ++i)
        if (ChannelInUse[size_t(i)] && Driver)
            Driver->SetLEDMode(i, 1);
    if (MainForm && MainForm->IDTimer)
        MainForm->IDTimer->stop();
    IDActive = false;
    // Every identify button goes grey, not only this one: a button left red would
    // claim a blinking LED after identify has ended.
    for (int i = 1; i <= 4; ++i)
        if (auto *tab = ChannelTab(i))
            tab->IDButton->setButtonFillColor(Colour::Grey);
    IDButton->setButtonFillColor(Colour::Grey);
}

void Korvane_Tab1::TrigChanButton_Click()
{
    // The trigger choice is left to the horizontal tab, which gets this channel's number. Without
    // that tab the press does nothing.
    if (auto *horz = HorzTab())
        horz->TrigChanButton_Click(int16_t(Tag.toInt()));
}

// ---------------------------------------------------------------- offset null, grip

void Korvane_Tab1::LoadOffsetNullDialog()
{
    // The dialog always describes the channel and range changed last, shown or not.
    Korvane_OffsetNullForm *dialog = Korvane_OffsetNullForm::Instance();
    dialog->CurrentChanText->setText(QStringLiteral("Offset for channel ") + Tag);
    dialog->CurrentChanText->setProperty("Tag", Tag);
    dialog->CurrentNullText->setProperty("Tag", QString::number(VoltsKnob->KnobValue()));
    // Both tags have to be in place by now, because the read-out takes its channel and range from
    // them.
    dialog->OffsetNullFormatString();
}

void Korvane_Tab1::HideOffsetNullDialog()
{
    // Existing, not Instance: hiding must not create the dialog.
    if (Korvane_OffsetNullForm *dialog = Korvane_OffsetNullForm::Existing())
        dialog->hide();
}

void Korvane_Tab1::OffsetNullButton_Click()
{
    // Points the dialog at this tab first, as the last change may have come from another channel.
    LoadOffsetNullDialog();
    Korvane_OffsetNullForm::Instance()->show();
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_Tab1::RedrawFullScreenSettings()
{
    if (Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Existing())
        fullScreen->RedrawSettings();
}

void Korvane_Tab1::SetStatsRowVisible(bool shown)
{
    // Creates the statistics window if needed. Before Build has made the rows the call changes
    // nothing, since SetVisible skips a channel without them.
    Korvane_StatsForm::Instance()->SetVisible(int16_t(channel), shown);
}

void Korvane_Tab1::BringMainAndStatsToFront()
{
    if (MainForm) {
        MainForm->raise();
        MainForm->SetDefaultLayering();
    }
}

// Button 1 slides the tab in or out; another button switches the channel on or off. Either way the
// press ends the compensation signal and hides the null dialog.
void Korvane_Tab1::Image1_MouseDown(int button, int, float, float)
{
    CalSourceOff();
    HideOffsetNullDialog();
    if (button == 1) {
        if (channel >= 1 && channel <= 4)
            TabSlidOut[size_t(channel)] = !TabSlidOut[size_t(channel)];
        BringMainAndStatsToFront();
    } else {
        BringMainAndStatsToFront();
        ChannelOnButton_Click();
    }
}

// Qt reports the second press of a quick pair as a double click. Handled as one more press of
// button 1, it flips the slide state again.
void Korvane_Tab1::Image1_DblClick() { Image1_MouseDown(1, 0, 0, 0); }

// ---------------------------------------------------------------- settings

QString Korvane_Tab1::SettingsSection() const
{
    return QStringLiteral("Channel") + Tag + QStringLiteral("Settings") + SettingsSuffix;
}

QString Korvane_Tab1::CalDataAppName(const QString &serial)
{
    return SettingsAppName + QStringLiteral("_CalData_") + serial;
}

// The calibration follows the module by its serial number. Without one (the
// demonstration's channels, a module whose serial cannot be read) there is no module
// to keep it for: such a channel starts without nulls and keeps none.
bool Korvane_Tab1::HasCalibrationStore(const QString &serial)
{
    return !serial.trimmed().isEmpty();
}

static void SetOption(QRadioButton *option, bool value, const std::function<void()> &click)
{
    // An option set on by the program raises its click, as one set by the user does;
    // set off, it leaves its group with no selection.
    if (value) {
        // An option that is already on is left alone and its handler is not called, so a caller
        // that needs the handler to run has to call it too.
        if (!option->isChecked()) {
            option->setChecked(true);
            click();
        }
    } else if (option->isChecked()) {
        // Qt keeps the checked button of an exclusive group checked, so exclusivity is lifted for
        // the moment it takes to clear it.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

void Korvane_Tab1::RestoreTabSettings()
{
    const TabSettings::Reader s(SettingsAppName, SettingsSection());
    const size_t ch = size_t(channel);
    if (ch < 1 || ch > 4)
        return;

    // Each flag is loaded with the opposite of its stored value, and the click handler then turns
    // it round: stored true is set to false, and the click makes it true. Button colour, tab name
    // and plot are thus brought up to date by the code that serves a real click.
    ChannelInvert[ch] = !s.Bool(QStringLiteral("ChannelInvert"), false);
    InvertButton_Click();
    // Restored after invert, because this handler leaves the name grey for a channel that is off;
    // the invert handler, run later, would paint it in the channel's colours again.
    ChannelOn[ch] = !s.Bool(QStringLiteral("ChannelOn"), true);
    ChannelOnButton_Click();
    ChannelFFT[ch] = !s.Bool(QStringLiteral("ChannelFFT"), false);
    FFTButton_Click();
    ChannelBWLimit[ch] = !s.Bool(QStringLiteral("ChannelBWLimit"), false);
    BWLimitButton_Click();

    for (int i = 0; i < 3; ++i)
        SetOption(Coupling[size_t(i)], s.Bool(QStringLiteral("Coupling%1").arg(i), i == 1), [this, i] { Coupling_Click(i); });
    // Called once more in any case: SetOption stays silent when the stored choice is the one
    // already made, and the front end still has to be told. The index is not used, since
    // SendFrontEnd reads the buttons.
    Coupling_Click(0);
    for (int i = 0; i < 2; ++i)
        SetOption(ProbeType[size_t(i)], s.Bool(QStringLiteral("ProbeType%1").arg(i), i == 1),
                  [this, i] { ProbeType_Click(i); });
    ProbeType_Click(0);

    // A stored value outside a knob's range is ignored by the knob, which keeps its value.
    VoltsKnob->setKnobValue(s.Whole(QStringLiteral("VoltsKnob"), 0));
    // With nothing stored both knobs are given 0: the most sensitive range and no offset.
    OffsetKnob->setKnobValue(s.Whole(QStringLiteral("OffsetKnob"), 0));

    if (!HasCalibrationStore(ScopeSerial[ch])) {
        for (float &null : NullOffset[ch])
            null = 0.0f;
        return;
    }

    // A null is a measured mean level less the ground offset: both within the ADC's
    // +-127 counts, so no module produces one beyond +-254 counts. A stored value beyond
    // that (a damaged or hand-edited file) would shift every sample of the range; it
    // reads as 0 and is logged.
    constexpr float MaxNullCounts = 254.0f;
    const QString calApp = CalDataAppName(ScopeSerial[ch]);
    const TabSettings::Reader cal(calApp, QStringLiteral("OffsetNull"));
    for (int r = 0; r < 3; ++r) {
        const QString key = QStringLiteral("Range%1").arg(r);
        float null = cal.Single(key, 0.0f);
        // Written as a negated test so that NaN is refused too, since a comparison with NaN is
        // false. 254 itself passes, while 300 becomes 0.
        if (!(std::fabs(null) <= MaxNullCounts)) {
            Log.PrintLog(QStringLiteral("Offset null ") + key + QStringLiteral("=") + Platform::SingleToText(null) +
                         QStringLiteral(" of ") + calApp + QStringLiteral(" is outside +-254 counts: 0 used"));
            null = 0.0f;
        }
        NullOffset[ch][r] = null;
    }
}

void Korvane_Tab1::Form_Unload()
{
    const size_t ch = size_t(channel);
    // A channel that is not in use keeps its stored settings as they are.
    if (ch < 1 || ch > 4 || !ChannelInUse[ch])
        return;
    const QString app = SettingsAppName, sec = SettingsSection();
    auto save = [&](const char *key, const QString &value) {
        Platform::SaveSetting(app, sec, QString::fromLatin1(key), value);
    };
    // The keys have to agree with those RestoreTabSettings reads; one renamed on this side only
    // would make it fall back to its default.
    save("ChannelBWLimit", Platform::BoolText(ChannelBWLimit[ch]));
    save("ChannelFFT", Platform::BoolText(ChannelFFT[ch]));
    save("ChannelInvert", Platform::BoolText(ChannelInvert[ch]));
    save("ChannelOn", Platform::BoolText(ChannelOn[ch]));
    save("Coupling0", Platform::BoolText(Coupling[0]->isChecked()));
    save("Coupling1", Platform::BoolText(Coupling[1]->isChecked()));
    save("Coupling2", Platform::BoolText(Coupling[2]->isChecked()));
    save("ProbeType0", Platform::BoolText(ProbeType[0]->isChecked()));
    save("ProbeType1", Platform::BoolText(ProbeType[1]->isChecked()));
    save("VoltsKnob", Platform::LongToText(VoltsKnob->KnobValue()));
    save("OffsetKnob", Platform::LongToText(OffsetKnob->KnobValue()));
    if (!HasCalibrationStore(ScopeSerial[ch]))
        return;
    const QString calApp = CalDataAppName(ScopeSerial[ch]);
    // Writes the nulls now in use, so a stored value that was refused on loading is replaced by 0
    // here, unless the range has been given a new null since.
    for (int r = 0; r < 3; ++r)
        Platform::SaveSetting(calApp, QStringLiteral("OffsetNull"), QStringLiteral("Range%1").arg(r),
                              Platform::SingleToText(NullOffset[ch][r]));
}
