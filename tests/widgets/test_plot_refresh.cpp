// The main window's redraw entry and its display controls: suppressed redraws,
// normalise drawing once, pan tooltips, sample dots, the view marks on the cursor
// bars, and the spectra with the spectrum window appearing and disappearing.
#include "AcqRig.h"
#include "CursorBar.h"
#include "PlotCanvas.h"
#include "TestSupport.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_TabCurs.h"
#include "panels/Korvane_TabForm.h"
#include "panels/Korvane_TabMath.h"
#include "panels/TabCheckBox.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>
#include <cmath>

using namespace Korvane_Global;

namespace {

// The recording driver with a spectrum: the transform's input is kept and the
// buffer is replaced by a magnitude table.
class SpectrumDriver : public AcqRecordingDriver {
public:
    // A copy, because FFT() overwrites the caller's buffer and the test could not read the input
    // afterwards.
    std::vector<float> lastInput;
    // Gives the value for bin b. The default is a flat -20 for each bin; a test replaces it before
    // the redraw to shape the spectrum.
    std::function<float(int b)> magnitude = [](int) { return -20.0f; };
    // Works in place as the redraw expects: input in data, result back in data. The log entry
    // leaves out the pointers, so the text compares exactly, as in "FFT(*,2048,0.5,0)" for points,
    // mode and window.
    int32_t FFT(float *data, int32_t points, double mode, int32_t window, int32_t *) override
    {
        log(QString("FFT(*,%1,%2,%3)").arg(points).arg(g(mode)).arg(window));
        // Has to come before the loop, which writes over the start of the same buffer.
        lastInput.assign(data, data + points);
        // The upper bound is included: 2048 points give 1025 bins, 0 to 1024. The rest of the
        // buffer keeps its input samples.
        for (int b = 0; b <= points / 2; ++b)
            data[b] = magnitude(b);
        return 0;
    }
};

// The math tab, whose spectrum settings the redraw reads.
struct MathTabForTest {
    Korvane_TabMath *tab = new Korvane_TabMath;
    // The redraw finds the tab through the TabForms slot, so the tab is registered for just as
    // long as this object lives.
    MathTabForTest() { TabForms[MathTabSlot] = tab; }
    ~MathTabForTest()
    {
        // Cleared before the delete, so the slot never points at a destroyed tab.
        TabForms[MathTabSlot] = nullptr;
        delete tab;
    }
};

struct PlotRig : AcqRig {
    SpectrumDriver spectrum;
    MathTabForTest math;
    // The base is built first and the driver is swapped afterwards, so calls made while AcqRig
    // sets itself up are not in spectrum.calls. The tests rely on channels 1 and 2 being on and
    // channel 3 off after this.
    PlotRig() : AcqRig(0xF, 0x3)
    {
        Driver = &spectrum;
        // The spectrum window outlives a rig, so one left visible by an earlier test would spoil
        // the visibility checks. Existing() gives null until the window has been made.
        if (Korvane_FFTForm *f = Korvane_FFTForm::Existing())
            f->hide();
    }
    ~PlotRig()
    {
        if (Korvane_FFTForm *f = Korvane_FFTForm::Existing())
            f->hide();
    }
};

} // namespace

class TestPlotRefresh : public QObject {
    Q_OBJECT
private slots:
    void suppressedRedrawDoesNothing()
    {
        PlotRig rig;
        // With a spectrum asked for, a redraw that got through would have to call the driver,
        // which gives the empty call list below its meaning.
        ChannelFFT[1] = true;
        SuppressUpdates = true;
        const int64_t before = rig.probe().PlotCount;
        // A marker value that no redraw in these tests sets; it survives only if the view is left
        // untouched.
        ViewYMax = 1234;
        rig.main->PlotNow();
        QCOMPARE(rig.probe().PlotCount, before);
        QVERIFY(rig.spectrum.calls.isEmpty());      // no period asked, no spectrum computed
        QCOMPARE(ViewYMax, 1234.0);
        QVERIFY(!Korvane_FFTForm::Existing() || !Korvane_FFTForm::Existing()->isVisible());
        // The same call with the flag lowered shows that the flag alone held the redraw back.
        SuppressUpdates = false;
        rig.main->PlotNow();
        // showing the spectrum window for the first time lays it out, which redraws once more
        QVERIFY(rig.probe().PlotCount >= before + 1);
        // The main plot's view starts at 0 and the spectrum's at 1, so a 1 here also shows that
        // the spectrum is drawn after the main plot.
        QCOMPARE(ViewXMin, 1.0);                     // the spectrum call's view is the last one
        // One transform for each redraw, however many redraws the first showing causes. The list
        // was empty when before was still the current count, so both differences start from the
        // same point.
        QCOMPARE(int64_t(rig.spectrum.named("FFT").size()), rig.probe().PlotCount - before);
    }

    void redrawReadsTheWindowState()
    {
        PlotRig rig;
        auto *tab2 = ChannelTab(2);
        QVERIFY(tab2 && tab2->OffsetKnob);
        // The knob gets a symmetric range, so its top end of 127 has to come out as an offset of
        // exactly 100 percent.
        tab2->OffsetKnob->setKnobMin(-127);
        tab2->OffsetKnob->setKnobMax(127);
        tab2->OffsetKnob->setKnobValue(127);
        // Entries 5 and 6 belong to the math traces. The redraw is expected to clear their
        // inversion, so both are set here to make that visible.
        ChannelInvert[5] = ChannelInvert[6] = true;
        // Only the redraw below is to be counted, not anything the knob writes above may have set
        // off.
        rig.spectrum.calls.clear();
        rig.main->PlotNow();
        QCOMPARE(ChannelOffsetPct[2], 100.0f);
        QVERIFY(!ChannelInvert[5] && !ChannelInvert[6]);
        // The sample period is fetched once for a whole redraw, not once for each trace.
        QCOMPARE(rig.spectrum.named("GetSamplePeriod").size(), 1);
        // the main plot's view: the whole record, the full value range
        QCOMPARE(ViewXMin, 0.0);
    }

    void normaliseDrawsOnce()
    {
        PlotRig rig;
        // All four controls are moved off their neutral values, so normalising has four writes to
        // make and could redraw after each of them.
        rig.knob("HorizZoomKnob")->setKnobValue(7);
        rig.knob("VertZoomKnob")->setKnobValue(3);
        rig.slider("HorizPanSlider")->setSliderValue(0.8f);
        rig.slider("VertPanSlider")->setSliderValue(0.1f);
        // Read after the set-up writes, so that redraws they cause do not count.
        const int64_t before = rig.probe().PlotCount;
        emit rig.button("NormaliseButton")->Click();
        QCOMPARE(rig.probe().PlotCount, before + 1);
        QCOMPARE(rig.knob("HorizZoomKnob")->KnobValue(), 1);
        QCOMPARE(rig.knob("VertZoomKnob")->KnobValue(), 1);
        QCOMPARE(rig.slider("HorizPanSlider")->SliderValue(), 0.0f);
        // Neutral differs between the sliders: the vertical pan rests in the middle at 0.5, the
        // horizontal one at the left end at 0.
        QCOMPARE(rig.slider("VertPanSlider")->SliderValue(), 0.5f);
        // A flag left raised would turn each later PlotNow into a no-op, as
        // suppressedRedrawDoesNothing shows.
        QVERIFY(!SuppressUpdates);
    }

    // The horizontal tip is the slider value times 100. The vertical one counts from the centre
    // and upwards: (0.5 - value) * 100, so 0.75 gives -25% and the bottom end at 1.0 gives -50%.
    void panTooltips_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("tip");
        QTest::newRow("horizontal quarter") << true << 0.25f << "Current horizontal pan: 25%";
        QTest::newRow("horizontal end") << true << 1.0f << "Current horizontal pan: 100%";
        QTest::newRow("vertical centre") << false << 0.5f << "Current vertical pan: 0%";
        QTest::newRow("vertical 0.25") << false << 0.25f << "Current vertical pan: 25%";
        QTest::newRow("vertical 0.75") << false << 0.75f << "Current vertical pan: -25%";
        QTest::newRow("vertical bottom") << false << 1.0f << "Current vertical pan: -50%";
    }
    void panTooltips()
    {
        QFETCH(bool, horizontal);
        QFETCH(float, value);
        QFETCH(QString, tip);
        PlotRig rig;
        SliderControl1 *s = horizontal ? rig.slider("HorizPanSlider") : rig.slider("VertPanSlider");
        // Read before the value is written, so a redraw caused by the write itself counts too; the
        // check below therefore asks for more than before and not for exactly one.
        const int64_t before = rig.probe().PlotCount;
        s->setSliderValue(value);
        if (horizontal)
            emit rig.slider("HorizPanSlider")->Change();
        else
            emit rig.slider("VertPanSlider")->Change();
        QCOMPARE(s->toolTip(), tip);
        QVERIFY(rig.probe().PlotCount > before);
    }

    void sampleDotsButton()
    {
        PlotRig rig;
        // SampleDots is a global, so the start state is set here rather than taken from whatever
        // ran before.
        SampleDots = false;
        emit rig.button("SampleDotsButton")->Click();
        QVERIFY(SampleDots);
        // The fill colour mirrors the flag: green while the dots are on, grey while they are off.
        QCOMPARE(rig.button("SampleDotsButton")->ButtonFillColor(), 0xFF00);
        emit rig.button("SampleDotsButton")->Click();
        QVERIFY(!SampleDots);
        QCOMPARE(rig.button("SampleDotsButton")->ButtonFillColor(), 0x808080);
    }

    // The x fractions are the view's ends over 2999, so 749.75 gives 0.25. The y fractions are
    // measured down from +127 over a span of 254: a top of 63 gives (127 - 63) / 254 = 64/254, and
    // a bottom of -63 gives 190/254.
    void worldLines_data()
    {
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("yTop");
        QTest::addColumn<double>("yBottom");
        QTest::addColumn<double>("x0");   // fractions of the bar less 3 pixels
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("y0");
        QTest::addColumn<double>("y1");
        QTest::newRow("whole record") << 0.0 << 2999.0 << 126.0 << -126.0 << 0.0 << 1.0 << 1.0 / 254 << 253.0 / 254;
        QTest::newRow("zoomed middle") << 749.75 << 2249.25 << 63.0 << -63.0 << 0.25 << 0.75 << 64.0 / 254 << 190.0 / 254;
        QTest::newRow("full +-127") << 0.0 << 2999.0 << 127.0 << -127.0 << 0.0 << 1.0 << 0.0 << 1.0;
    }
    void worldLines()
    {
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(double, yTop);
        QFETCH(double, yBottom);
        QFETCH(double, x0);
        QFETCH(double, x1);
        QFETCH(double, y0);
        QFETCH(double, y1);
        PlotRig rig;
        rig.probe().PositionWorldLines(xMin, xMax, yTop, yBottom);
        // The fractions apply to the bar less 3 pixels, so a mark at fraction 1 still starts
        // inside the bar. A bar 503 wide has a travel of 500, and 0.25 puts the mark at 125.
        const double w = FindControl<CursorBar>(rig.main, "VertCursorBar")->width() - 3;
        const double h = FindControl<CursorBar>(rig.main, "HorizCursorBar")->height() - 3;
        // Widget positions are whole pixels, so half a pixel either way allows for rounding to the
        // nearest one.
        QVERIFY(std::abs(FindControl<QWidget>(rig.main, "VertWorldLine0")->x() - x0 * w) <= 0.5);
        QVERIFY(std::abs(FindControl<QWidget>(rig.main, "VertWorldLine1")->x() - x1 * w) <= 0.5);
        QVERIFY(std::abs(FindControl<QWidget>(rig.main, "HorizWorldLine0")->y() - y0 * h) <= 0.5);
        QVERIFY(std::abs(FindControl<QWidget>(rig.main, "HorizWorldLine1")->y() - y1 * h) <= 0.5);
    }

    void spectrumWindowFollowsTheChannels()
    {
        PlotRig rig;
        ChannelFFT[1] = false;
        rig.main->PlotNow();
        // Both states count as no window: never made, or made by an earlier test and hidden.
        QVERIFY(!Korvane_FFTForm::Existing() || !Korvane_FFTForm::Existing()->isVisible());

        ChannelFFT[1] = true;                      // channel 1 is on
        rig.main->PlotNow();
        QVERIFY(Korvane_FFTForm::Existing() && Korvane_FFTForm::Existing()->isVisible());
        // 0.5 is the mode that goes with the dB plot type and the last 0 is the window choice, so
        // this is the math tab as it stands when new.
        QCOMPARE(rig.spectrum.named("FFT"), QStringList{"FFT(*,2048,0.5,0)"});

        ChannelFFT[3] = true;                      // channel 3 is off: no spectrum for it
        rig.spectrum.calls.clear();
        rig.main->PlotNow();
        QCOMPARE(rig.spectrum.named("FFT").size(), 1);

        ChannelOn[1] = false;                      // the last spectrum goes: the window hides
        rig.spectrum.calls.clear();
        rig.main->PlotNow();
        QVERIFY(rig.spectrum.named("FFT").isEmpty());
        // No null check is needed here, since the window was shown earlier in this test and is
        // only hidden, not destroyed.
        QVERIFY(!Korvane_FFTForm::Existing()->isVisible());
    }

    // In dB the shown value is the magnitude plus 24, so 6 lands on 30 and -54 on -30. Anything
    // under -54 is replaced by -54.01, which gives about -30.01, just under the view's bottom
    // edge. The linear scale maps 0 to 0.5 onto the same -30 to 30, which is 120 * m - 30.
    void spectrumValues_data()
    {
        QTest::addColumn<bool>("dB");
        QTest::addColumn<int>("window");
        QTest::addColumn<float>("magnitude");
        QTest::addColumn<float>("shown");
        QTest::newRow("dB: -80 below the floor") << true << 0 << -80.0f << float(double(-54.01f) + 24);
        QTest::newRow("dB: just below the floor") << true << 2 << -54.001f << float(double(-54.01f) + 24);
        QTest::newRow("dB: at the floor") << true << 4 << -54.0f << -30.0f;
        QTest::newRow("dB: top of the range") << true << 1 << 6.0f << 30.0f;
        QTest::newRow("linear: zero at the bottom") << false << 3 << 0.0f << -30.0f;
        QTest::newRow("linear: 0.5 at the top") << false << 0 << 0.5f << 30.0f;
    }
    void spectrumValues()
    {
        QFETCH(bool, dB);
        QFETCH(int, window);
        QFETCH(float, magnitude);
        QFETCH(float, shown);
        PlotRig rig;
        // Button 0 is dB and button 1 is linear; the choice reaches the driver as mode 0.5 or 0 in
        // the call checked below.
        rig.math.tab->FFTPlotType[dB ? 0 : 1]->setChecked(true);
        rig.math.tab->FFTWindowCombo->setCurrentIndex(window);
        rig.spectrum.magnitude = [magnitude](int) { return magnitude; };
        // A ramp from -127 to 127 that repeats after 255 samples, so neighbouring samples differ
        // and a shifted or wrongly scaled copy shows up. Sample 0 is -127, sample 127 is 0 and
        // sample 2047 is -120.
        for (int i = 0; i <= WaveDataLast; ++i)
            WaveData[2][i] = float(i % 255 - 127);
        ChannelFFT[2] = true;
        rig.main->PlotNow();
        QCOMPARE(rig.spectrum.named("FFT"),
                 QStringList{QString("FFT(*,2048,%1,%2)").arg(dB ? "0.5" : "0").arg(window)});
        QCOMPARE(int(rig.spectrum.lastInput.size()), 2048);
        // The transform gets the first 2048 samples of the record divided by 255. The places
        // looked at are the first two, a zero and the very last.
        for (int i : {0, 1, 127, 2047})
            QCOMPARE(rig.spectrum.lastInput[size_t(i)], WaveData[2][i] / 255.0f);
        // Both ends of the 1025 bins are included, since an off-by-one in the conversion would
        // leave bin 0 or bin 1024 unconverted.
        for (int b : {0, 1, 512, 1024})
            QCOMPARE(FFTData[2][b], shown);
        // Bin 0 is converted like the others, but the view starts at bin 1 and leaves the constant
        // part out.
        QCOMPARE(ViewXMin, 1.0);
        QVERIFY(std::fabs(ViewXMax - 1024.0) < 1e-9);
        QCOMPARE(ViewYMax, 30.0);
        QCOMPARE(ViewYMin, -30.0);
        ChannelFFT[2] = false;
    }

    void spectrumCanvasLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("heightFollows");
        QTest::newRow("larger") << QSize(600, 400) << true;
        QTest::newRow("narrow and tall") << QSize(150, 500) << true;
        // Here the inner height less three text lines would not be positive. The canvas then keeps
        // its old height while its width still follows the window.
        QTest::newRow("under three text lines") << QSize(420, 30) << false;
    }
    // The spectrum canvas takes the width of the window's inner area (inside its
    // sizing border) and all of its height but one text line above and two below;
    // every resize redraws.
    void spectrumCanvasLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, heightFollows);
        PlotRig rig;
        ChannelFFT[1] = true;
        rig.main->PlotNow();
        Korvane_FFTForm *form = Korvane_FFTForm::Existing();
        QVERIFY(form && form->isVisible());
        QWidget *inner = form->findChild<QWidget *>(QStringLiteral("ClientArea"));
        QVERIFY(inner);
        // Measured on the form rather than assumed; the next check confirms that the same border
        // lies on all four sides.
        const int border = inner->x();
        QCOMPARE(inner->geometry(), form->rect().adjusted(border, border, -border, -border));
        const int th = QFontMetrics(form->font()).height();
        QCOMPARE(form->Canvas->geometry(), QRect(0, th, inner->width(), inner->height() - 3 * th));
        QCOMPARE(form->OtherInfoLabel->y(), inner->height() - th);

        // The row with too little height is expected to keep this value, so it has to be read
        // before the resize.
        const int heightBefore = form->Canvas->height();
        const int64_t plotsBefore = rig.probe().PlotCount;
        const QSize designSize = form->size();
        form->resize(size);
        // The window system may apply a resize later, so the checks poll for up to two seconds
        // instead of reading the size at once.
        QTRY_COMPARE_WITH_TIMEOUT(form->size(), size, 2000);
        const QSize innerSize = size - QSize(2 * border, 2 * border);
        const int expectedHeight = heightFollows ? innerSize.height() - 3 * th : heightBefore;
        QTRY_COMPARE_WITH_TIMEOUT(form->Canvas->geometry(), QRect(0, th, innerSize.width(), expectedHeight), 2000);
        // The label sits one text line below the canvas. When the height follows, that equals
        // inner height less one line; when the height is kept, the label stays with the canvas and
        // not with the window's edge.
        QCOMPARE(form->OtherInfoLabel->y(), th + expectedHeight + th);
        QVERIFY(rig.probe().PlotCount > plotsBefore);
        // the redraw drew the spectrum on the canvas at its new size
        QCOMPARE(ViewXMin, 1.0);
        QVERIFY(std::fabs(ViewXMax - 1024.0) < 1e-9);
        // The form is kept between rows, so its size is put back for the next one to start from.
        form->resize(designSize);
        QTRY_COMPARE_WITH_TIMEOUT(form->size(), designSize, 2000);
        ChannelFFT[1] = false;
    }

    void groundMarkers_data()
    {
        QTest::addColumn<int>("trace");
        QTest::addColumn<QString>("caption");
        QTest::newRow("channel 1") << 1 << "A";
        QTest::newRow("channel 4") << 4 << "D";
        QTest::newRow("math 1") << 5 << "R";
        QTest::newRow("math 2") << 6 << "S";
    }
    // The markers are icon-font glyphs at 18 pt, and a press on one stays with it:
    // neither the trigger level nor the driver hears of it.
    void groundMarkers()
    {
        QFETCH(int, trace);
        QFETCH(QString, caption);
        PlotRig rig;
        // Labels are indexed by trace number: 1 to 4 are the channels, 5 and 6 the math traces.
        QLabel *label = rig.main->ChGroundLabel[size_t(trace)];
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->font().family(), QStringLiteral("KorvaneX7"));
        QCOMPARE(label->font().pointSizeF(), 18.0);

        ChannelOn[size_t(trace)] = true;
        // A child widget reports itself visible only while its window is shown, so the check below
        // depends on this.
        rig.main->show();
        StopRescale = 1;            // the record on show is at the current timebase
        HorizStretch = 1;
        rig.main->PlotNow();
        QVERIFY(label->isVisible());
        rig.knob("TriggerKnob")->setKnobValue(0);
        rig.probe().TriggerLineTimer->stop();   // the write's own done event started it
        // Drops whatever the set-up sent, so a SetTrigThresh found below could only come from the
        // presses on the label.
        rig.spectrum.calls.clear();
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
            QTest::mouseClick(label, button, Qt::NoModifier, QPoint(1, 1));
        QCOMPARE(rig.knob("TriggerKnob")->KnobValue(), 0);
        QVERIFY(rig.spectrum.named("SetTrigThresh").isEmpty());
        QVERIFY(!rig.probe().TriggerLineTimer->isActive());

        // the same press on the plot itself does set the level
        QTest::mouseClick(rig.main->MainPlotCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // A press 5 pixels from the top asks for a high level. The exact value depends on the
        // canvas height, so only a lower bound is checked.
        QVERIFY(rig.knob("TriggerKnob")->KnobValue() > 50);
        ChannelOn[size_t(trace)] = false;
    }

    // A full redraw of a busy record on the real canvases; with KORVANE_SHOTS_DIR set the
    // main window and the spectrum window are saved there to be looked at.
    void screenshot()
    {
        if (!Platform::LoadIconFont())
            QFontDatabase::addApplicationFont(TestSupport::SourceDir() + QStringLiteral("/assets/font/KorvaneX7.ttf"));
        PlotRig rig;
        Korvane_TabCurs cursorTab;
        // The slot gets the address of a local object, so it must be emptied again before this
        // function returns.
        TabForms[CursTabSlot] = &cursorTab;
        for (TabCheckBox *box : {cursorTab.VertCursorEn[2], cursorTab.HorizCursorEn[1], cursorTab.HorizCursorEn[2]})
            box->setValue(0);
        for (int ch = 1; ch <= 4; ++ch)
            ChannelOn[ch] = true;
        ChannelOn[5] = true;
        ChannelInvert[3] = true;
        // Entry 0 is unused and the others go by trace number. Red is in the low byte, so 0x00FFFF
        // for channel 1 is drawn as the pixel 0xFFFF00 and 0x4040C0 for trace 5 as 0xC04040, the
        // two colours searched for below.
        ChannelColour = {0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B, 0x4040C0, 0x8080F0};
        ChannelFFT[1] = ChannelFFT[2] = true;
        for (int i = 0; i <= WaveDataLast; ++i) {
            // Shapes that are easy to tell apart: a sine from -60 to 100, a square wave that
            // switches every 250 samples, a sawtooth of 600 samples and a sine with a slow
            // envelope. Trace 5 is the sum of the first two.
            WaveData[1][i] = float(80 * std::sin(i * 0.02) + 20);
            WaveData[2][i] = (i / 250) % 2 ? 60.0f : -40.0f;
            WaveData[3][i] = float((i % 600) / 6.0 - 50);
            WaveData[4][i] = float(30 * std::sin(i * 0.2) * std::sin(i * 0.003) - 70);
            WaveData[5][i] = WaveData[1][i] + WaveData[2][i];
        }
        // Written as a sample number times 2e-8: 600 gives 1.2e-5 and 1400 gives 2.8e-5.
        VertCursorPos = {600 * 2e-8, 1400 * 2e-8, 0};
        HorizCursorPos = {45, 0, 0};
        TrigStatus = 1;
        rig.knob("TriggerKnob")->setKnobValue(40);
        rig.slider("PretriggerSlider")->setSliderValue(0.3f);
        // One peak of -10 at bin 200, falling towards -60 on both sides; bin 220 is at about
        // -41.6. From 43 bins away the values are under -54, so the floor is drawn as well.
        rig.spectrum.magnitude = [](int b) { return float(-60 + 50 * std::exp(-std::abs(b - 200) / 20.0)); };
        rig.main->show();
        Running = true;
        StopRescale = 1;            // the record on show is at the current timebase
        HorizStretch = 1;
        rig.main->PlotNow();
        const QImage img = rig.main->MainPlotCanvas->Image();
        const QString dir = qEnvironmentVariable("KORVANE_SHOTS_DIR");
        // Without the variable nothing is written, but the pixel checks below still run.
        if (!dir.isEmpty()) {
            QVERIFY(rig.main->grab().save(dir + QStringLiteral("/main_plot.png")));
            QVERIFY(img.save(dir + QStringLiteral("/main_canvas.png")));
            QVERIFY(Korvane_FFTForm::Existing()->grab().save(dir + QStringLiteral("/spectrum.png")));
        }
        bool yellow = false, mathRed = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // The mask drops the alpha byte, so only the colour is compared.
                yellow |= (img.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
                mathRed |= (img.pixel(x, y) & 0xFFFFFF) == 0xC04040;
            }
        QVERIFY(yellow && mathRed);
        QVERIFY(!rig.main->ChGroundLabel[1]->isHidden());
        TabForms[CursTabSlot] = nullptr;
        Running = false;
        ChannelFFT = {};
        ChannelInvert = {};
    }
};

QTEST_MAIN(TestPlotRefresh)
#include "test_plot_refresh.moc"
