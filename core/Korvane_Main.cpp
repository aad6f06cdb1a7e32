// The main window: construction, run control, demonstration records, the
// window's timers and the close. The acquisition tick, timebase and trigger
// handlers live in Korvane_Main_Acquisition.cpp, Korvane_Main_Timebase.cpp and
// Korvane_Main_Trigger.cpp; the plot in Korvane_Main_Plot.cpp.
#include "Korvane_Main.h"

#include "Korvane_FullScreenTimeForm.h"
#include "Korvane_Global.h"
#include "MainLayout.h"
#include "PlotCanvas.h"
#include "ScopeDriver.h"
#include "StatusBox.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_StatsForm.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabAbout.h"
#include "panels/Korvane_TabHorz.h"
#include "panels/Korvane_TabMath.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/Pictures.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"
#include "toolkit/cDIBSection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

using namespace Korvane_Global;

namespace {

QRect Twips(double left, double top, double width, double height)
{
    return QRect(Platform::TwipsToPixelsX(left), Platform::TwipsToPixelsY(top), Platform::TwipsToPixelsX(width),
                 Platform::TwipsToPixelsY(height));
}

QRect LayoutRect(const MainLayout::TwipsRect &r) { return Twips(r.Left, r.Top, r.Width, r.Height); }

QTimer *MakeTimer(QObject *owner, int intervalMs)
{
    auto *t = new QTimer(owner);
    t->setInterval(intervalMs);
    t->setSingleShot(false);
    return t;
}

ButtonControl1 *MakeButton(QWidget *parent, const char *name, const QRect &r, const QString &caption,
                           const QFont &font, int32_t fill, int32_t back, int32_t fore, const QString &tip)
{
    auto *b = new ButtonControl1(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    b->setButtonFont(font);
    b->setButtonCaption(caption);
    b->setButtonFillColor(fill);
    b->setButtonBackColor(back);
    b->setButtonForeColor(fore);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

} // namespace

Korvane_Main::Korvane_Main(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_Main"));
    setWindowTitle(Platform::ProgramName());
    setFixedSize(Platform::TwipsToPixelsX(9750), Platform::TwipsToPixelsY(6765));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(0x00C0FFFF));
    setPalette(pal);
    setAutoFillBackground(true);

    const QFont comic = Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25);
    const QString iconFont = QStringLiteral("KorvaneX7");

    // The skin picture first, so that every other control lies above it.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, width(), height());
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(Pictures::MainSkin));

    TabSliderAnchorImage = new QLabel(this);
    TabSliderAnchorImage->setObjectName(QStringLiteral("TabSliderAnchorImage"));
    TabSliderAnchorImage->setGeometry(Twips(7530, 1530, 1575, 375));

    // Frame buttons: their handlers come with the window frame; the close is below.
    const int32_t frameFill = 0x008000, frameBack = 0x707070, frameFore = 0x00FF00;
    CloseButton = MakeButton(this, "CloseButton", Twips(8580, 690, 525, 525), QStringLiteral("4"),
                             Platform::MakeFont(iconFont, 21.75, true), frameFill, frameBack, frameFore,
                             QStringLiteral("Close"));
    MinimiseButton = MakeButton(this, "MinimiseButton", Twips(8190, 600, 435, 435), QStringLiteral("5"),
                                Platform::MakeFont(iconFont, 14.25), frameFill, frameBack, frameFore,
                                QStringLiteral("Minimise to taskbar"));
    MinimiseMostlyButton = MakeButton(this, "MinimiseMostlyButton", Twips(510, 930, 285, 285), QStringLiteral("5"),
                                      Platform::MakeFont(iconFont, 8.25), frameFill, frameBack, frameFore,
                                      QStringLiteral("Minimise to taskbar but leave full screen plot"));
    FullScreenButton = MakeButton(this, "FullScreenButton", Twips(480, 570, 375, 375), QStringLiteral("7"),
                                  Platform::MakeFont(iconFont, 11.25), frameFill, frameBack, frameFore,
                                  QStringLiteral("Open a separate sizable plot window"));
    UsersGuideButton = MakeButton(this, "UsersGuideButton", Twips(7830, 570, 375, 375), QStringLiteral("?"),
                                  Platform::MakeFont(QStringLiteral("Arial"), 9.75, true), frameFill, frameBack,
                                  frameFore, QStringLiteral("Open User's Guide using Adobe Acrobat Reader"));
    for (ButtonControl1 *b : {CloseButton, MinimiseButton, MinimiseMostlyButton, FullScreenButton, UsersGuideButton}) {
        b->setButtonDepth(1);
        b->setButtonSunk(false);
    }

    // Skins
    SkinColourImage = new QLabel(this);
    SkinColourImage->setObjectName(QStringLiteral("SkinColourImage"));
    SkinColourImage->setGeometry(LayoutRect(MainLayout::SkinColourImage));
    SkinColourImage->setScaledContents(true);
    SkinColourImage->setPixmap(QPixmap(Pictures::SkinPicker));
    SkinColourImage->setToolTip(QStringLiteral("Pick the skin colour / style"));
    SkinColourList = new QComboBox(this);
    SkinColourList->setObjectName(QStringLiteral("SkinColourList"));
    SkinColourList->hide();
    ConnectSkinPicker();

    // Run control
    RunButton = MakeButton(this, "RunButton", Twips(8040, 1230, 765, 465), QStringLiteral("running"), comic, 0xFF00,
                           0x808080, 0x000000, QStringLiteral("Set the acquistion state"));
    OnceButton = MakeButton(this, "OnceButton", Twips(8040, 1710, 765, 465), QStringLiteral("single"), comic,
                            0x808080, 0x808080, 0x000000, QStringLiteral("Single acquisition (from stopped state)"));

    // Timebase
    TimeBaseKnob = new KnobControl1(this);
    TimeBaseKnob->setObjectName(QStringLiteral("TimeBaseKnob"));
    TimeBaseKnob->setGeometry(Twips(7770, 2580, 1275, 1440));
    TimeBaseKnob->setKnobMin(0);
    TimeBaseKnob->setKnobMax(27);
    TimeBaseKnob->setKnobAnticlock(true);
    TimeBaseKnob->setKnobValueQuantized(true);
    TimeBaseKnob->setKnobMarkers(QStringLiteral("28"));
    TimeBaseKnob->setKnobValueFormat(QStringLiteral("0"));
    TimeBaseKnob->setKnobBand1Start(24);
    TimeBaseKnob->setKnobBand1Stop(28);
    TimeBaseKnob->setKnobBand1Color(0x0000FF);
    TimeBaseKnob->setKnobValue(7);
    TimeBaseKnob->setToolTip(QStringLiteral("Set the timebase"));

    AcqModeLabel = new QLabel(this);
    AcqModeLabel->setObjectName(QStringLiteral("AcqModeLabel"));
    AcqModeLabel->setGeometry(LayoutRect(MainLayout::AcqModeLabel));
    AcqModeLabel->setAlignment(Qt::AlignCenter);
    AcqModeLabel->setFont(Platform::MakeFont(QStringLiteral("Small Fonts"), 6.75));
    Korvane_Global::SetColorsByState(AcqModeLabel, true, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000);
    AcqModeLabel->setAutoFillBackground(false);

    // Trigger
    TrigModeButton = MakeButton(this, "TrigModeButton", Twips(7890, 5490, 615, 405), QStringLiteral("norm"), comic,
                                0x0000FF, 0x707070, 0xFFFFFF,
                                QStringLiteral("Set the trigger mode (auto=lock to signal if possible else free "
                                               "run, norm=lock to signal always, free=free run always)"));
    TrigTypeButton = MakeButton(this, "TrigTypeButton", Twips(8280, 5790, 675, 465), QStringLiteral("0"),
                                Platform::MakeFont(iconFont, 20.25), 0x0000FF, 0x707070, 0xFFFFFF,
                                QStringLiteral("Set the trigger sensitivity for auto and norm trigger modes"));
    TriggerKnob = new KnobControl1(this);
    TriggerKnob->setObjectName(QStringLiteral("TriggerKnob"));
    TriggerKnob->setGeometry(Twips(7770, 4080, 1275, 1335));
    TriggerKnob->setKnobMin(-100);
    TriggerKnob->setKnobMax(100);
    TriggerKnob->setKnobValueQuantized(true);
    TriggerKnob->setKnobMarkers(QStringLiteral("11"));
    TriggerKnob->setKnobStartAngle(-90);
    TriggerKnob->setKnobStopAngle(90);
    TriggerKnob->setKnobValueFormat(QStringLiteral("0\\% trig"));
    TriggerKnob->setKnobZeroButtonValue(0);
    TriggerKnob->setKnobTimeout(20);
    TriggerKnob->setKnobFillColor(0x0000FF);
    TriggerKnob->setKnobValue(0);
    TriggerKnob->setToolTip(QStringLiteral("Set the trigger threshold"));

    PretriggerSlider = new SliderControl1(this);
    PretriggerSlider->setObjectName(QStringLiteral("PretriggerSlider"));
    PretriggerSlider->setGeometry(Twips(1680, 6030, 5355, 225));
    PretriggerSlider->setSliderFillColor(0x0000FF);
    PretriggerSlider->setSliderDepth(1);
    PretriggerSlider->setSliderValueQuantized(0.0001f);
    PretriggerSlider->setSliderValue(0.5f);
    PretriggerSlider->setToolTip(QStringLiteral("Set the trigger position along the time axis"));

    TriggerStatusLabel = new StatusBox(QStringLiteral("trigger !"), this);
    TriggerStatusLabel->setObjectName(QStringLiteral("TriggerStatusLabel"));
    TriggerStatusLabel->setGeometry(LayoutRect(MainLayout::TriggerStatusLabel));
    TriggerStatusLabel->setReadOnly(true);
    TriggerStatusLabel->setFrame(false);
    TriggerStatusLabel->setFocusPolicy(Qt::NoFocus);
    TriggerStatusLabel->setAlignment(Qt::AlignCenter);
    TriggerStatusLabel->setFont(Platform::MakeFont(QStringLiteral("Small Fonts"), 6.75));
    TriggerStatusLabel->setToolTip(QStringLiteral("The current trigger status"));
    StatusText = QStringLiteral("trigger !");
    StatusColour = 0x00FFFF;
    ApplyStatusColour();

    DemoLabel = new QLabel(QStringLiteral("Demo Mode !"), this);
    DemoLabel->setObjectName(QStringLiteral("DemoLabel"));
    DemoLabel->setGeometry(LayoutRect(MainLayout::DemoLabel));
    DemoLabel->setAlignment(Qt::AlignCenter);
    // White, which every skin's body keeps legible (the skins are drawn for it).
    {
        QPalette p = DemoLabel->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        DemoLabel->setPalette(p);
    }
    DemoLabel->hide();

    // Timers
    RunTimer = MakeTimer(this, 100);
    AutoTriggerTimer = MakeTimer(this, 250);
    TabTimer = MakeTimer(this, 50);
    // Kept on the grid it starts on (see StartRunTimer), not moved to round times.
    TabTimer->setTimerType(Qt::PreciseTimer);
    TriggerLineTimer = MakeTimer(this, 2000);
    IDTimer = MakeTimer(this, 4000);
    CursTimer = MakeTimer(this, 10);

    // The plot and the display controls, then the cursor handles on the plot's bars.
    CreatePlotControls();
    CreateCursorHandles();

    // Connections, after the design properties are in place.
    connect(RunTimer, &QTimer::timeout, this, &Korvane_Main::RunTimer_Timer);
    connect(AutoTriggerTimer, &QTimer::timeout, this, &Korvane_Main::AutoTriggerTimer_Timer);
    connect(IDTimer, &QTimer::timeout, this, &Korvane_Main::IDTimer_Timer);
    connect(TriggerLineTimer, &QTimer::timeout, this, &Korvane_Main::TriggerLineTimer_Timer);
    connect(RunButton, &ButtonControl1::Click, this, &Korvane_Main::RunButton_Click);
    connect(RunButton, &ButtonControl1::Init, this, &Korvane_Main::RunButton_Init);
    connect(OnceButton, &ButtonControl1::Click, this, &Korvane_Main::OnceButton_Click);
    connect(OnceButton, &ButtonControl1::Init, this, &Korvane_Main::OnceButton_Init);
    connect(TrigModeButton, &ButtonControl1::Click, this, &Korvane_Main::TrigModeButton_Click);
    connect(TrigTypeButton, &ButtonControl1::Click, this, &Korvane_Main::TrigTypeButton_Click);
    connect(CloseButton, &ButtonControl1::Click, this, &Korvane_Main::CloseButton_Click);
    connect(TimeBaseKnob, &KnobControl1::KnobXlateValue, this,
            [this](int value, QString &text) { TimeBaseKnob_KnobXlateValue(float(value), text); });
    connect(TriggerKnob, &KnobControl1::Change, this, &Korvane_Main::TriggerKnob_Change);
    connect(TriggerKnob, &KnobControl1::done, this, &Korvane_Main::TriggerKnob_Done);
    connect(PretriggerSlider, &SliderControl1::Change, this, &Korvane_Main::PretriggerSlider_Change);
    if (MainPlotCanvas)
        connect(MainPlotCanvas, &PlotCanvas::MouseDown, this, &Korvane_Main::MainPlotCanvas_MouseDown);
    CreateFrameHandlers();
}

Korvane_Main::~Korvane_Main() = default;

void Korvane_Main::Form_Initialize()
{
    RunTimerBusy = false;
    TabTimerBusy = false;
    PassCount = 0;
    HorizStretch = 1.0;
    StopRescale = 1.0;
    SamplePeriodAtStop = 1.0;
    VertCursorDrag = -1;
    HorizCursorDrag = -1;
    FullScreenOn = false;
    StatsParked = false;
    FFTParked = false;
    FullScreenParked = false;
    SkinIndex = 0;
    AutoTicks = 0;
    AutoArm = 0;
    TrigStatus = -1;
    WaitingForTrigger = true;
    DisplayStale = false;
}

// ---------------------------------------------------------------- status box

void Korvane_Main::SetTriggerStatus(const QString &text)
{
    if (StatusText == text)
        return;
    StatusText = text;
    static_cast<StatusBox *>(TriggerStatusLabel)->SetText(text);
}

void Korvane_Main::SetTriggerStatusColour(int32_t colour)
{
    if (StatusColour == colour)
        return;
    StatusColour = colour;
    ApplyStatusColour();
}

QString Korvane_Main::TriggerStatusText() const { return StatusText; }
int32_t Korvane_Main::TriggerStatusColour() const { return StatusColour; }

void Korvane_Main::ApplyStatusColour()
{
    QPalette p = TriggerStatusLabel->palette();
    p.setColor(QPalette::Text, Platform::ToQColor(uint32_t(StatusColour)));
    p.setColor(QPalette::Base, Platform::ToQColor(0x808080));
    TriggerStatusLabel->setPalette(p);
}

// ---------------------------------------------------------------- run control

// The docking timer's period is a whole number of acquisition ticks: started again
// with the acquisition timer, it falls due with a tick and runs in the same wake of
// the event loop, instead of waking the program twenty times a second of its own.
void Korvane_Main::StartRunTimer()
{
    RunTimer->start();
    if (TabTimer->isActive())
        TabTimer->start();
}

void Korvane_Main::SetRunTimerInterval(int ms)
{
    const bool active = RunTimer->isActive();
    RunTimer->setInterval(ms);
    if (active)
        StartRunTimer();
}

void Korvane_Main::RunButton_Click()
{
    Running = !Running;
    if (!Running) {
        RunButton->setButtonFillColor(0x808080);
        RunButton->setButtonCaption(QStringLiteral("stopped"));
        for (int c = 1; c <= 4; ++c)
            if (ChannelInUse[c])
                Driver->AcquisitionEnd(c);
        RunTimer->stop();
        CaptureActive = false;
        RollPos = 0;
        const int cols = SampleDepth + 72 + 1;
        StoppedWaveData.assign(7, std::vector<float>(size_t(cols), 0.0f));
        for (int c = 1; c <= 6; ++c)
            for (int i = 0; i < cols && i <= WaveDataLast; ++i)
                StoppedWaveData[size_t(c)][size_t(i)] = WaveData[c][i];
        SamplePeriodAtStop = Driver->GetSamplePeriod(-1, 0);
        for (int c = 1; c <= 4; ++c) {
            if (!ChannelInUse[c])
                continue;
            if (Korvane_Tab1 *tab = ChannelTab(c)) {
                VoltsPerDivAtStop[c] = tab->GetVoltsPerDiv();
                OffsetAtStop[c] = tab->GetOffset();
            }
        }
        if (auto *math = MathTab()) {
            VoltsPerDivAtStop[Math1Channel] = math->Math1GetVoltsPerDiv();
            OffsetAtStop[Math1Channel] = math->Math1GetOffset();
            VoltsPerDivAtStop[Math2Channel] = math->Math2GetVoltsPerDiv();
            OffsetAtStop[Math2Channel] = math->Math2GetOffset();
        }
        if (DisplayStale) {
            for (int c = 1; c <= 4; ++c) {
                Korvane_Tab1 *tab = ChannelTab(c);
                const float level = tab && tab->OffsetKnob ? float(tab->OffsetKnob->KnobValue()) : 0.0f;
                for (int i = 0; i < 3000; ++i)
                    WaveData[c][i] = level;
            }
            PlotNow();
        }
    } else {
        for (int c = 1; c <= 4; ++c)
            if (ChannelInUse[c])
                Driver->SetNormTrig(c, TriggerMode == 1 ? -1 : 0);
        TrigStatus = TriggerMode == 1 ? 1 : -1;
        SetTriggerStatusColour(Colour::Grey);
        WaitingForTrigger = true;
        RunButton->setButtonFillColor(0xFF00);
        RunButton->setButtonCaption(QStringLiteral("running"));
        StopRescale = 1.0;
        // The trigger delay depends on the sample period. While stopped it was worked
        // out from the stopped record's period, so the modules get it again for the
        // setting in force now.
        if (auto *horz = HorzTab())
            horz->DelayKnob_Change();
        // The time-cursor handles depend on it too: a timebase chosen while stopped
        // leaves them placed for the stopped record's period.
        for (int k = 0; k < 3; ++k)
            MoveVertCursorHandle(k, VertCursorPos[size_t(k)]);
        StartRunTimer();
        AutoArm = 19;
        RestartPending = true;
    }
}

void Korvane_Main::RunButton_Init()
{
    Running = false;
    OncePending = false;
}

void Korvane_Main::OnceButton_Init()
{
    Running = false;
    OncePending = false;
}

void Korvane_Main::OnceButton_Click()
{
    if (!Running && !OncePending) {
        OncePending = true;
        OnceButton->setButtonFillColor(0xFF00);
        RunButton_Click();
    } else if (OncePending) {
        OncePending = false;
        OnceButton->setButtonFillColor(0x808080);
        RunButton_Click();
    }
    SetDefaultLayering();
}

void Korvane_Main::MakeDemoSamples()
{
    for (int c = 1; c <= 4; ++c) {
        Korvane_Tab1 *tab = ChannelTab(c);
        const int32_t offset = tab && tab->OffsetKnob ? tab->OffsetKnob->KnobValue() : 0;
        Driver->MakeSampleData(DemoBuffer, 3000, double(offset), c - 1, PassCount * 10);
        for (int k = 0; k < 3000; ++k)
            WaveData[c][k] = float(DemoBuffer[k]);
    }
}

void Korvane_Main::AutoTriggerTimer_Timer()
{
    // Records drawn per second on the about tab, then the statistics refresh.
    LastFrameRate = FrameCount * 4;
    if (auto *about = AboutTab())
        about->UpdateRateLabel->setText(QString::number(LastFrameRate));
    Korvane_StatsForm::Instance()->UpdateStats();
    FrameCount = 0;
    if (TriggerMode == 1 || RISMode || DemoMode) {
        AutoTicks = 0;
        AutoArm = 0;
    } else {
        ++AutoTicks;
        ++AutoArm;
    }
}

void Korvane_Main::IDTimer_Timer()
{
    if (Korvane_Tab1 *tab = ChannelTab(IDChannel))
        tab->IDButton_Click();
    IDActive = false;
}

// ---------------------------------------------------------------- close

void Korvane_Main::CloseButton_Click()
{
    static bool closing = false;
    if (closing)
        return;
    closing = true;
    // No new tick from here on; the other timers cannot outlive the process.
    RunTimer->stop();
    TabTimer->stop();
    Log.PrintLog(QStringLiteral("About to close"));
    // No wait for a tick in progress: on the one thread a set busy flag can only belong
    // to a tick or docking step further down this very stack, which cannot finish while
    // the close runs, so waiting for it would only hold the close up for a second. The
    // process ends below without ever returning into it.
    SuppressUpdates = true;
    // The floating windows go first; hiding them leaves their places to be saved.
    if (QWidget *fullScreen = Korvane_FullScreenTimeForm::Existing())
        fullScreen->hide();
    if (QWidget *fft = Korvane_FFTForm::Existing())
        fft->hide();
    if (QWidget *stats = Korvane_StatsForm::Existing())
        stats->hide();
    // The settings are written while the modules are still open: nothing after this
    // can lose them.
    Log.PrintLog(QStringLiteral("Saving registry settings"));
    if (NumScopes > 0)
        SaveScopeSettings();
    Log.PrintLog(QStringLiteral("Closing scopes"));
    for (int c = 1; c <= 4; ++c)
        if (ChannelInUse[c])
            Driver->Close(c);
    // Each tab saves its own section as it goes; the placeholder slots have none.
    Log.PrintLog(QStringLiteral("Unloading tab forms"));
    for (size_t t = 1; t <= LastTabSlot; ++t)
        if (Korvane_TabForm *tab = TabForms[t]) {
            tab->hide();
            tab->Form_Unload();
        }
    hide();
    Log.PrintLog(QStringLiteral("Closing driver"));
    Driver->CloseDrvr(DriverHandle);
    Log.PrintLog(QStringLiteral("End"));
    Log.CloseLog();
    // The process ends here without unwinding (a tick may still lie on the stack below
    // this close), so the settings written above must reach the disk now.
    Platform::FlushSettings();
    std::fflush(nullptr);
    std::_Exit(0);
}

void Korvane_Main::closeEvent(QCloseEvent *event)
{
    // The window system's close (a session ending, a window manager's close) takes the
    // close button's path.
    event->ignore();
    CloseButton_Click();
}
