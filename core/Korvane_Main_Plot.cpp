// The main window's plot: the canvas, the display controls that only redraw
// (pan sliders, zoom knobs, normalise, sample dots), the one redraw entry PlotNow
// and the spectra it computes.
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "MainLayout.h"
#include "PlotCanvas.h"
#include "Renderer.h"
#include "ScopeDriver.h"
#include "platform/Platform.h"

#include "../panels/Korvane_FFTForm.h"
#include "../panels/Korvane_Tab1.h"
#include "../panels/Korvane_TabCurs.h"
#include "../panels/Korvane_TabHorz.h"
#include "../panels/Korvane_TabMath.h"
#include "../toolkit/ButtonControl1.h"
#include "../toolkit/KnobControl1.h"
#include "../toolkit/SliderControl1.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

using namespace Korvane_Global;

namespace {

// Design rectangles in twips of the main window.
struct TwipsRect {
    double left, top, width, height;
};
constexpr TwipsRect VertCursorBarRect{1770, 5520, 5175, 135};
constexpr TwipsRect HorizCursorBarRect{660, 1530, 135, 3405};
constexpr TwipsRect NormaliseButtonRect{690, 5880, 375, 375};
constexpr TwipsRect SampleDotsButtonRect{540, 1200, 225, 225};
constexpr TwipsRect HorizZoomKnobRect{900, 5610, 885, 675};
constexpr TwipsRect VertZoomKnobRect{120, 5160, 885, 675};
constexpr TwipsRect HorizPanSliderRect{1680, 5790, 5355, 255};
constexpr TwipsRect VertPanSliderRect{390, 1440, 255, 3585};
constexpr TwipsRect MainPlotCanvasRect{MainLayout::MainPlotCanvas.Left, MainLayout::MainPlotCanvas.Top,
                                       MainLayout::MainPlotCanvas.Width, MainLayout::MainPlotCanvas.Height};

// Position and size are converted separately, with the X and Y scales kept apart, so a display
// with unequal horizontal and vertical resolution still gets the designed proportions.
QRect ToPixels(const TwipsRect &r)
{
    return QRect(Platform::TwipsToPixelsX(r.left), Platform::TwipsToPixelsY(r.top), Platform::TwipsToPixelsX(r.width),
                 Platform::TwipsToPixelsY(r.height));
}

// A line is a plain child widget filled with one palette colour. The parent owns it, so callers
// keep the pointer but need not delete it.
QWidget *MakeLineElement(QWidget *parent, int32_t colour)
{
    auto *line = new QWidget(parent);
    // Without this the window colour set below would not be painted on a child widget.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(uint32_t(colour)));
    line->setPalette(pal);
    // Mouse events pass through to the canvas or cursor bar underneath, so a drag that starts on a
    // line still reaches its parent.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}

// A pixel position for a geometry computed from values that may be anything.
int PixelPos(double twips, double twipsPerPixel)
{
    // The callers divide by the record length, so p can be infinite or NaN. Minus infinity gives
    // -10000; plus infinity and NaN, which fails the p < 0 test, give 10000. Both lie far outside
    // the bars, so the line is simply out of sight.
    const double p = twips / twipsPerPixel;
    if (!std::isfinite(p))
        return p < 0 ? -10000 : 10000;
    // The clamp comes before the rounding because lround has no defined result for values beyond
    // the range of long.
    return int(std::lround(std::clamp(p, -10000.0, 10000.0)));
}


} // namespace

void Korvane_Main::CreatePlotControls()
{
    // The canvas pointer doubles as the "already built" mark: a second call returns here, so no
    // control is created twice and no signal is connected twice.
    if (MainPlotCanvas)
        return;

    MainPlotCanvas = new PlotCanvas(this);
    MainPlotCanvas->setObjectName(QStringLiteral("MainPlotCanvas"));
    MainPlotCanvas->SetBackColor(0x000000);
    MainPlotCanvas->SetCanvasFont(Platform::MakeFont(QStringLiteral("Arial"), 8.25));
    MainPlotCanvas->setGeometry(ToPixels(MainPlotCanvasRect));
    // Traces count from 1, as the rows of WaveData do. Traces 1 to 4 get the characters A to D (t
    // = 3 gives 'A' + 2 = C), the math traces 5 and 6 get R and S, drawn in the KorvaneX7 font.
    for (int t = 1; t <= 6; ++t) {
        auto *label = new GroundMarkerLabel(MainPlotCanvas);
        label->setObjectName(QStringLiteral("ChGroundLabel%1").arg(t));
        label->setFont(Platform::MakeFont(QStringLiteral("KorvaneX7"), 18));
        label->setText(t < 5 ? QString(QChar('A' + t - 1)) : (t == 5 ? QStringLiteral("R") : QStringLiteral("S")));
        // The size depends on both font and text, so this must follow the two calls above.
        label->adjustSize();
        label->hide();
        ChGroundLabel[t] = label;
        MainPlotCanvas->AttachGroundLabel(t, label);
    }
    TriggerLine = MakeLineElement(MainPlotCanvas, 0xFFFFFF);
    TriggerLine->setObjectName(QStringLiteral("TriggerLine"));
    TriggerLine->hide();
    MainPlotCanvas->AttachTriggerLine(TriggerLine);

    VertCursorBar = new CursorBar(this);
    VertCursorBar->setObjectName(QStringLiteral("VertCursorBar"));
    VertCursorBar->setGeometry(ToPixels(VertCursorBarRect));
    VertCursorBar->setToolTip(
        QStringLiteral("Cursors on the time axis and the view extents (use right button for slow motion)"));
    HorizCursorBar = new CursorBar(this);
    HorizCursorBar->setObjectName(QStringLiteral("HorizCursorBar"));
    HorizCursorBar->setGeometry(ToPixels(HorizCursorBarRect));
    HorizCursorBar->setToolTip(
        QStringLiteral("Cursors on the voltage axis and the view extents (use right button for slow motion)"));
    for (QWidget *bar : {VertCursorBar, HorizCursorBar}) {
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, Platform::ToQColor(0x606060));
        bar->setPalette(pal);
    }
    // Element 0 marks the lower end of the time view and the top of the voltage view, element 1
    // the opposite ends. Only their sizes matter here; PositionWorldLines moves them at each
    // redraw that gets that far.
    for (int i = 0; i < 2; ++i) {
        VertWorldLine[i] = MakeLineElement(VertCursorBar, 0x80FFFF);
        VertWorldLine[i]->setObjectName(QStringLiteral("VertWorldLine%1").arg(i));
        VertWorldLine[i]->setGeometry(0, 0, 1, Platform::TwipsToPixelsY(120));
        HorizWorldLine[i] = MakeLineElement(HorizCursorBar, 0x80FFFF);
        HorizWorldLine[i]->setObjectName(QStringLiteral("HorizWorldLine%1").arg(i));
        // The line starts 30 twips left of the bar and is 150 long, so it covers the first 120 of
        // the bar's 135 twips. PositionWorldLines keeps this x and changes only y.
        HorizWorldLine[i]->setGeometry(Platform::TwipsToPixelsX(-30), 0, Platform::TwipsToPixelsX(150), 1);
    }

    HorizPanSlider = new SliderControl1(this);
    HorizPanSlider->setObjectName(QStringLiteral("HorizPanSlider"));
    HorizPanSlider->setGeometry(ToPixels(HorizPanSliderRect));
    HorizPanSlider->setSliderValueQuantized(0.0001f);
    HorizPanSlider->setSliderFillColor(0x707070);
    HorizPanSlider->setSliderDepth(1);
    HorizPanSlider->setSliderValue(0);
    HorizPanSlider->setToolTip(QStringLiteral("Pan along the time axis"));

    VertPanSlider = new SliderControl1(this);
    VertPanSlider->setObjectName(QStringLiteral("VertPanSlider"));
    VertPanSlider->setGeometry(ToPixels(VertPanSliderRect));
    VertPanSlider->setSliderValueQuantized(0.01f);
    VertPanSlider->setSliderFillColor(0x707070);
    VertPanSlider->setSliderDepth(1);
    // The middle is the neutral position: MainGraphArgs passes 0.5 minus this value as the
    // vertical pan, so 0.5 means no shift. The horizontal slider is passed on unchanged and is
    // therefore neutral at 0.
    VertPanSlider->setSliderValue(0.5f);
    VertPanSlider->setToolTip(QStringLiteral("Pan up and down the voltage axis"));

    // Both zoom knobs share everything but name, place, upper limit and tooltip. They run from 1,
    // no zoom, to 100 horizontally and 20 vertically.
    auto makeZoomKnob = [this](const QString &name, const TwipsRect &r, int max, const QString &tip) {
        auto *knob = new KnobControl1(this);
        knob->setObjectName(name);
        knob->setGeometry(ToPixels(r));
        knob->setKnobMin(1);
        knob->setKnobMax(max);
        knob->setKnobValue(1);
        knob->setKnobValueFormat(QStringLiteral("x0"));
        knob->setKnobMarkers(QStringLiteral("11"));
        knob->setKnobStopAngle(225);
        knob->setKnobValueQuantized(true);
        // The disk fills the control's height: the zoom ("x1") is shown on the disk.
        knob->setKnobValueAlign(1);
        // A drag redraws the plot as it goes, also while stopped, at most every 10 ms.
        knob->setKnobTimeout(10);
        knob->setToolTip(tip);
        return knob;
    };
    HorizZoomKnob = makeZoomKnob(QStringLiteral("HorizZoomKnob"), HorizZoomKnobRect, 100,
                                 QStringLiteral("Zoom the horizontal display"));
    VertZoomKnob =
        makeZoomKnob(QStringLiteral("VertZoomKnob"), VertZoomKnobRect, 20, QStringLiteral("Zoom the vertical display"));

    NormaliseButton = new ButtonControl1(this);
    NormaliseButton->setObjectName(QStringLiteral("NormaliseButton"));
    NormaliseButton->setGeometry(ToPixels(NormaliseButtonRect));
    NormaliseButton->setButtonFont(Platform::MakeFont(QStringLiteral("KorvaneX7"), 12));
    NormaliseButton->setButtonCaption(QStringLiteral("6"));
    NormaliseButton->setButtonFillColor(0x008000);
    NormaliseButton->setButtonForeColor(0x00FF00);
    NormaliseButton->setToolTip(QStringLiteral("Set zoom and pan to defaults"));

    SampleDotsButton = new ButtonControl1(this);
    SampleDotsButton->setObjectName(QStringLiteral("SampleDotsButton"));
    SampleDotsButton->setGeometry(ToPixels(SampleDotsButtonRect));
    SampleDotsButton->setButtonFont(Platform::MakeFont(QStringLiteral("KorvaneX7"), 20.25));
    SampleDotsButton->setButtonCaption(QStringLiteral("8"));
    SampleDotsButton->setButtonFillColor(0x004000);
    SampleDotsButton->setButtonForeColor(0xFFFFFF);
    SampleDotsButton->setToolTip(
        QStringLiteral("Enable or disable sample marker dots on the plot (when zoomed in)"));

    // Hosts connect once the design properties are in place.
    connect(HorizPanSlider, &SliderControl1::Change, this, &Korvane_Main::HorizPanSlider_Change);
    connect(VertPanSlider, &SliderControl1::Change, this, &Korvane_Main::VertPanSlider_Change);
    connect(HorizZoomKnob, &KnobControl1::Change, this, &Korvane_Main::HorizZoomKnob_Change);
    connect(VertZoomKnob, &KnobControl1::Change, this, &Korvane_Main::VertZoomKnob_Change);
    connect(NormaliseButton, &ButtonControl1::Click, this, &Korvane_Main::NormaliseButton_Click);
    connect(SampleDotsButton, &ButtonControl1::Click, this, &Korvane_Main::SampleDotsButton_Click);
    connect(SampleDotsButton, &ButtonControl1::Init, this, &Korvane_Main::SampleDotsButton_Init);
}

// Redraws in a fixed order: settings are read, the arguments built from them, the main canvas and
// an open full-screen canvas drawn from the same arguments, the view marks placed, and the spectra
// computed and drawn last. Control handlers call this instead of drawing themselves, so
// SuppressUpdates can hold back all of it at once.
void Korvane_Main::PlotNow()
{
    // Nothing is drawn while updates are suppressed or before the canvas exists.
    if (SuppressUpdates)
        return;
    if (!MainPlotCanvas)
        return;
    // This has to precede MainGraphArgs, which copies DelayActive by value; read later, the delay
    // state would be one redraw behind.
    ReadDisplaySettings();
    // Period of the record on show
    const double period = Driver ? double(Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop))) : 0.0;
    // The arguments hold pointers into this window's arrays, not copies, so those arrays must stay
    // unchanged until both canvases are drawn.
    const GraphArgs a = MainGraphArgs(period);
    DrawGraph(*MainPlotCanvas, a, ViewXMin, ViewXMax, ViewYMin, ViewYMax);
    ++PlotCount;
    if (FullScreenOn && FullScreenCanvas) {
        DrawGraph(*FullScreenCanvas, a, ViewXMin, ViewXMax, ViewYMin, ViewYMax);
        if (FullScreenRefreshAppInfo)
            FullScreenRefreshAppInfo();
    }
    // View marks on the cursor bars
    PositionWorldLines(ViewXMin, ViewXMax, ViewYMax, ViewYMin);
    // Indexed by trace number 1 to 6; element 0 stays false. DrawSpectra hands a pointer to this
    // array to DrawGraph, so it lives here until the drawing is done.
    std::array<bool, 7> spectrumWanted{};
    if (ComputeSpectra(spectrumWanted))
        DrawSpectra(spectrumWanted);
    else if (Korvane_FFTForm *form = Korvane_FFTForm::Existing(); form && form->isVisible())
        form->hide();
}

// What the redraw takes from the other windows: the cursor tab's switches, the
// channels' ground offsets from their offset knobs, and whether the horizontal tab
// delays the trigger.
void Korvane_Main::ReadDisplaySettings()
{
    for (int k = 0; k < 3; ++k) {
        VertCursorOn[k] = Korvane_TabCurs::VertCursorEnabled(k);
        HorizCursorOn[k] = Korvane_TabCurs::HorizCursorEnabled(k);
    }
    // Only the four input channels are read here; DoMaths sets the offsets of rows 5 and 6 from
    // the math knobs. A channel without a tab or offset knob keeps its last offset.
    for (int ch = 1; ch <= 4; ++ch) {
        auto *tab = ChannelTab(ch);
        if (!tab || !tab->OffsetKnob)
            continue;
        const KnobControl1 *k = tab->OffsetKnob;
        const int range = k->KnobMax() - k->KnobMin();
        // The offset is in percent of half the knob's travel. For a knob from -50 to 50, the range
        // is 100 and the value 25 gives 25 x 200 / 100 = 50 percent. An empty range would divide
        // by zero, so the old offset stays.
        if (range != 0)
            ChannelOffsetPct[ch] = float(double(k->KnobValue()) * 200.0 / range);
    }
    // Math traces are never drawn inverted, whatever these flags held before.
    ChannelInvert[5] = false;
    ChannelInvert[6] = false;
    auto *horz = HorzTab();
    // Any delay knob setting above its minimum counts as a delay; a missing tab or knob counts as
    // none.
    DelayActive = horz && horz->DelayKnob && horz->DelayKnob->KnobValue() > horz->DelayKnob->KnobMin();
}

// The main plot's view of WaveData: the pan and zoom controls, the offsets, the
// cursors and the trigger marks. The full-screen window draws the same.
GraphArgs Korvane_Main::MainGraphArgs(double period) const
{
    GraphArgs a;
    // The table is passed as its first element and a row length, so WaveData must stay one
    // contiguous block with rows of WaveDataLast + 1 values.
    a.SampleTable = SampleTableRef{&WaveData[0][0], WaveDataLast + 1, WaveDataLast};
    a.FirstTrace = 1;
    a.LastTrace = 6;
    a.FirstMathTrace = 5;
    a.TraceColours = ChannelColour.data();
    a.RecordStale = DisplayStale;
    a.TraceOn = ChannelOn.data();
    a.TraceInverted = ChannelInvert.data();
    a.ValueTop = 126;
    a.ValueBottom = -126;
    // The slider's 0 to 1 becomes a signed shift around the middle: 0.5 gives 0, 0.8 gives -0.3.
    a.VertPan = 0.5 - double(VertPanSlider->SliderValue());
    a.TraceOffsets = ChannelOffsetPct.data();
    a.VertZoom = Platform::CLng(VertZoomKnob->KnobValue());
    a.IndexFirst = 0;
    a.IndexLast = SampleDepth - 1;
    a.HorizPan = HorizPanSlider->SliderValue();
    a.HorizZoom = Platform::CLng(HorizZoomKnob->KnobValue());
    a.TimebaseFactor = StopRescale * HorizStretch;
    a.HalfGridRows = 10;
    // One grid column for each 100 samples: a depth of 2000 gives 20 columns.
    a.GridColumns = Platform::CLng(SampleDepth / 100.0);
    a.SamplePeriod = period;
    a.TimeCursorPos = VertCursorPos.data();
    a.TimeCursorOn = VertCursorOn.data();
    a.LevelCursorPos = HorizCursorPos.data();
    a.LevelCursorOn = HorizCursorOn.data();
    a.DotsWanted = SampleDots;
    a.DotsHorizZoom = 5;
    a.DotsVertZoom = 5;
    // Without a trigger knob the level is 101, the same value DrawSpectra passes for a graph
    // without trigger marks.
    a.TriggerLevel = TriggerKnob ? Platform::CLng(TriggerKnob->KnobValue()) : 101;
    // The slider's fraction picks an index into the record: 0.5 with 2001 samples gives 0.5 x 2000
    // = sample 1000. Without the slider, -1 stands for no sample.
    a.TriggerSample =
        PretriggerSlider ? Platform::CLng(double(PretriggerSlider->SliderValue()) * (SampleDepth - 1)) : -1;
    a.TriggerMarkOn = TrigStatus;
    a.Delayed = DelayActive;
    a.SpectrumMode = false;
    return a;
}

// The spectrum of every shown channel whose spectrum is on, through the driver, into
// FFTData in display units (the math tab's plot type and window; without a math tab a
// dB plot with window 0). False when no channel wants one.
bool Korvane_Main::ComputeSpectra(std::array<bool, 7> &spectrumWanted)
{
    bool anySpectrum = false;
    bool dB = true;
    int window = 0;
    if (auto *math = MathTab()) {
        dB = math->FFTPlotDB();
        window = math->FFTWindowIndex();
    }
    for (int ch = 1; ch <= 6; ++ch) {
        // Written for each of the six traces, also when false, so the caller can use the array as
        // the list of traces to draw.
        spectrumWanted[ch] = ChannelFFT[ch] && ChannelOn[ch];
        if (!spectrumWanted[ch])
            continue;
        anySpectrum = true;
        // FFTWork is one buffer shared by all traces: the driver gets it as its data and the
        // result is read back from it, so it must be refilled here for each trace. Only the first
        // 2048 samples of the record take part.
        for (int i = 0; i < 2048; ++i)
            FFTWork[i] = WaveData[ch][i] / 255.0f;
        const double mode = dB ? 0.5 : 0.0;
        // Scale and offset map the result onto the -30 to 30 that DrawSpectra shows. In dB, -54
        // becomes -30 and 6 becomes 30; in the linear plot, 0 becomes -30 and 0.5 becomes 0.5 x
        // 120 - 30 = 30.
        const double scale = dB ? 1.0 : 120.0;
        const double offset = dB ? 24.0 : -30.0;
        int32_t result = 0;
        if (Driver)
            Driver->FFT(FFTWork.data(), 2048, mode, window, &result);
        // A 2048-point transform of real samples has 1025 distinct bins, 0 to 1024, hence the
        // inclusive end.
        for (int b = 0; b <= 1024; ++b) {
            float v = FFTWork[b];
            // Very small dB values are held just under the plot's lower edge: -54.01 + 24 =
            // -30.01, against a bottom of -30.
            if (v < -54)
                v = -54.01f;
            FFTData[ch][b] = float(double(v) * scale + offset);
        }
    }
    return anySpectrum;
}

// The spectra drawn in the spectrum window (bins 1..1024, -30..30 display units, no
// cursors or trigger marks), its read-outs refreshed, the window shown.
void Korvane_Main::DrawSpectra(const std::array<bool, 7> &spectrumWanted)
{
    Korvane_FFTForm *form = Korvane_FFTForm::Instance();
    // GraphArgs takes pointers, so these neutral arrays need to outlive the assignments. They keep
    // the inversion, ground offsets and cursor switches of the time plot from affecting the
    // spectra.
    static const std::array<bool, 7> noInversion{};
    static const std::array<float, 7> noOffsets{};
    static const std::array<bool, 3> cursorsOff{};
    GraphArgs s;
    s.SampleTable = SampleTableRef{&FFTData[0][0], FFTDataLast + 1, FFTDataLast};
    s.FirstTrace = 1;
    s.LastTrace = 6;
    s.FirstMathTrace = 5;
    s.TraceColours = ChannelColour.data();
    s.RecordStale = DisplayStale;
    s.TraceOn = spectrumWanted.data();
    s.TraceInverted = noInversion.data();
    s.ValueTop = 30;
    s.ValueBottom = -30;
    s.VertPan = 0;
    s.TraceOffsets = noOffsets.data();
    s.VertZoom = 1;
    // Bin 0, the constant part of the signal, is stored by ComputeSpectra but left out of the
    // plot.
    s.IndexFirst = 1;
    s.IndexLast = 1024;
    s.HorizPan = 0;
    s.HorizZoom = 1;
    s.TimebaseFactor = 1;
    s.HalfGridRows = 10;
    s.GridColumns = 20;
    s.SamplePeriod = 0;
    s.TimeCursorPos = VertCursorPos.data();
    s.TimeCursorOn = cursorsOff.data();
    s.LevelCursorPos = HorizCursorPos.data();
    s.LevelCursorOn = cursorsOff.data();
    s.DotsWanted = false;
    s.DotsHorizZoom = -1;
    s.DotsVertZoom = -1;
    s.TriggerLevel = 101;
    s.TriggerSample = -1;
    s.TriggerMarkOn = -1;
    s.Delayed = false;
    s.SpectrumMode = true;
    DrawGraph(*form->Canvas, s, ViewXMin, ViewXMax, ViewYMin, ViewYMax);
    form->RefreshAppInfo();
    form->Canvas_UpdateStats();
    // Called at every redraw with a spectrum, so show() is kept for a window that is not yet
    // visible.
    if (!form->isVisible())
        form->show();
}

void Korvane_Main::PositionWorldLines(const double &XMin, const double &XMax, const double &YTop,
                                      const double &YBottom)
{
    if (!VertCursorBar || !HorizCursorBar)
        return;
    const double tx = Platform::TwipsPerPixelX(), ty = Platform::TwipsPerPixelY();
    // The travel is the bar's length less three pixels, which keeps a one-pixel line inside the
    // bar at the far end.
    const double w = VertCursorBar->width() * tx - 3 * tx;
    const double last = SampleDepth - 1;
    // Sample indices map linearly onto the travel: index 0 is the left end, SampleDepth - 1 the
    // right. With a depth of 1 the division by zero yields infinity or NaN, which PixelPos turns
    // into a position off the bar.
    const double x0 = w * XMin / last, x1 = w * XMax / last;
    VertWorldLine[0]->move(PixelPos(x0, tx), 0);
    VertWorldLine[1]->move(PixelPos(x1, tx), 0);
    const double h = HorizCursorBar->height() * ty - 3 * ty;
    // Counts from -127 to 127 map onto the bar with the axis turned over, as pixels grow
    // downwards: 127 gives 0, 0 gives h / 2, -127 gives h.
    const double y0 = (1 - (YTop + 127) / 254) * h, y1 = (1 - (YBottom + 127) / 254) * h;
    HorizWorldLine[0]->move(HorizWorldLine[0]->x(), PixelPos(y0, ty));
    HorizWorldLine[1]->move(HorizWorldLine[1]->x(), PixelPos(y1, ty));
}

void Korvane_Main::HorizPanSlider_Change()
{
    HorizPanSlider->setToolTip(QStringLiteral("Current horizontal pan: ") +
                               Platform::Format(HorizPanSlider->SliderValue(), QStringLiteral("0%")));
    PlotNow();
    SetDefaultLayering();
}

void Korvane_Main::VertPanSlider_Change()
{
    // The tooltip shows the same signed shift the plot uses, not the raw slider value: 0.3 on the
    // slider reads 20%.
    VertPanSlider->setToolTip(QStringLiteral("Current vertical pan: ") +
                              Platform::Format(0.5 - double(VertPanSlider->SliderValue()), QStringLiteral("0%")));
    PlotNow();
    SetDefaultLayering();
}

void Korvane_Main::HorizZoomKnob_Change()
{
    PlotNow();
    SetDefaultLayering();
}

void Korvane_Main::VertZoomKnob_Change()
{
    PlotNow();
    SetDefaultLayering();
}

void Korvane_Main::NormaliseButton_Click()
{
    // Each of the four controls raises a change that ends in PlotNow; suppressed, they cost no
    // intermediate redraws with only part of the view reset.
    SuppressUpdates = true;
    VertPanSlider->setSliderValue(0.5f);
    VertZoomKnob->setKnobValue(1);
    HorizPanSlider->setSliderValue(0);
    HorizZoomKnob->setKnobValue(1);
    SetDefaultLayering();
    // This must come before PlotNow, which would otherwise return at once and leave the old view
    // on screen.
    SuppressUpdates = false;
    PlotNow();
}

// RestoreScopeSettings stores the opposite of the saved state in SampleDots and then calls this
// handler, so it must flip the flag exactly once and set the button's colour to match.
void Korvane_Main::SampleDotsButton_Click()
{
    SampleDots = !SampleDots;
    SampleDotsButton->setButtonFillColor(SampleDots ? 0xFF00 : 0x808080);
    PlotNow();
    SetDefaultLayering();
}

// Nothing to do at Init: the button keeps the colours given in CreatePlotControls until the click
// handler sets the one for the current state.
void Korvane_Main::SampleDotsButton_Init() {}
