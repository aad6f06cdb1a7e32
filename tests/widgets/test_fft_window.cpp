// The spectrum window: the read-out of frequency and magnitude at the crosshair in
// dB and linear units, the scale line, the crosshair lock, the clipboard button and
// the redraw that a resize makes while the main window's redraw shows the window.
#include "AcqRig.h"
#include "PlotCanvas.h"
#include "TestSupport.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_TabMath.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QtTest>
#include <functional>

using namespace Korvane_Global;

namespace {

// The math tab the window reads: its plot type and math 1 at 3 V/div.
struct MathTabRig {
    Korvane_TabMath *tab = new Korvane_TabMath;
    MathTabRig()
    {
        TabForms[MathTabSlot] = tab;
        tab->MathVoltsKnob(1)->setKnobValue(2);
    }
    ~MathTabRig()
    {
        TabForms[MathTabSlot] = nullptr;
        delete tab;
    }
};

// A transform that leaves a fixed magnitude in every bin, and may act on the way.
class SpectrumDriver : public AcqRecordingDriver {
public:
    float magnitude = -20.0f;
    std::function<void()> during;
    int32_t FFT(float *data, int32_t points, double, int32_t, int32_t *) override
    {
        for (int b = 0; b <= points / 2; ++b)
            data[b] = magnitude;
        if (during)
            during();
        return 0;
    }
};

struct SpectrumRig : AcqRig {
    SpectrumDriver spectrum;
    Korvane_FFTForm *form = Korvane_FFTForm::Instance();
    MathTabRig math;
    explicit SpectrumRig(int inUse = 0x3) : AcqRig(inUse, inUse)
    {
        Driver = &spectrum;
        Running = true;
        spectrum.periodCurrent = 20e-9f;
        for (int n = 1; n <= 4; ++n) {
            auto *tab = ChannelTab(n);
            tab->ProbeType[0]->setChecked(true);
            tab->VoltsKnob->setKnobValue(1);   // 0.3 V/div
        }
        form->CursorLocked = false;
    }
    ~SpectrumRig() { form->hide(); }
    QString freq() const { return form->FFTStatsFreq->text(); }
    QString mag() const { return form->FFTStatsMag->text(); }
    // A mouse move over the canvas, in pixels.
    void moveTo(QPoint p)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(form->Canvas->mapToGlobal(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->Canvas, &e);
    }
};

QString Dec(QString s) { return s.replace(QLatin1Char('.'), Platform::DecimalSign()); }

} // namespace

class TestSpectrumWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // The fonts the program names are drawn in their stand-ins, as the program does.
        Platform::InstallFontSubstitutes();
    }

    // At the size it first opens with (this test comes first: the window is made here),
    // the read-out and the scale line of all six spectra (the four channels' and both
    // math channels'), at their longest, stay within the window, and the information
    // line clears the colour key.
    void firstSizeShowsTheReadouts()
    {
        SpectrumRig rig(0xF);
        for (int n = 1; n <= 4; ++n) {
            ChannelFFT[size_t(n)] = ChannelBWLimit[size_t(n)] = true;
            ChannelTab(n)->ProbeType[1]->setChecked(true);
            ChannelTab(n)->VoltsKnob->setKnobValue(2);   // 30 V/div with the x10 probe
        }
        for (int m = 1; m <= 2; ++m)
            rig.math.tab->MathVoltsKnob(m)->setKnobValue(3);   // 30 V/div
        rig.spectrum.periodCurrent = 1e-9f;
        rig.main->PlotNow();
        QVERIFY(rig.form->isVisible());
        ChannelFFT[5] = ChannelOn[5] = ChannelFFT[6] = ChannelOn[6] = true;
        for (int c = 1; c <= 6; ++c)
            for (int b = 0; b <= FFTDataLast; ++b)
                FFTData[c][b] = float(-54.01 + 24);   // below the floor: "<-54.0dB"
        // 2.04799 / 1024 of a 500 MHz Nyquist: 999.995 kHz, which rounds up to 1000.00KHz.
        rig.form->FFTCursorLineVert.X1 = 2.04799;
        rig.form->FFTCursorLineHoriz.Y1 = -75.3;  // -99.3dB
        rig.form->Canvas_UpdateStats();
        QCOMPARE(rig.freq(), QStringLiteral("Cursor@ FREQ: 1000.00KHz MAG: -99.3dB, CH1: <-54.0dB CH2: <-54.0dB "
                                            "CH3: <-54.0dB CH4: <-54.0dB MATH1: <-54.0dB MATH2: <-54.0dB"));
        QVERIFY2(rig.mag().endsWith(QStringLiteral(" CH4:±300V(bw)M1:±300VM2:±300V")), qPrintable(rig.mag()));
        const int inner = rig.form->FFTStatsFreq->parentWidget()->width();
        for (QLabel *l : {rig.form->FFTStatsFreq, rig.form->FFTStatsMag}) {
            const int right = l->x() + QFontMetrics(l->font()).horizontalAdvance(l->text());
            QVERIFY2(right <= inner, qPrintable(QStringLiteral("%1 ends at %2, the window at %3: %4")
                                                    .arg(l->objectName()).arg(right).arg(inner).arg(l->text())));
        }
        const QLabel *info = rig.form->OtherInfoLabel;
        const int infoRight = info->x() + QFontMetrics(info->font()).horizontalAdvance(info->text());
        QVERIFY2(infoRight < rig.form->IdentFrame->x(),
                 qPrintable(QStringLiteral("%1 reaches %2, the key starts at %3")
                                .arg(info->text()).arg(infoRight).arg(rig.form->IdentFrame->x())));
        ChannelFFT.fill(false);
        ChannelBWLimit.fill(false);
        ChannelOn[5] = ChannelOn[6] = false;
    }

    void readout_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<double>("x");          // crosshair, bins
        QTest::addColumn<double>("y");          // crosshair, display units
        QTest::addColumn<float>("period");
        QTest::addColumn<float>("value");       // FFTData of the shown channels in the cursor's bin
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("mag");
        const QString scale = "HORZ: 1250000Hz/div VERT: 3dB/div, Full-scale Ranges: ";
        QTest::newRow("dB, bin 512 at 20 ns")
            << "" << 512.0 << 12.0 << 20e-9f << 4.0f << "Cursor@ FREQ: 12.50MHz MAG: -12.0dB, CH1: -20.0dB"
            << scale + " CH1:±3V";
        QTest::newRow("dB, at the floor")
            << "" << 512.0 << 0.0 << 20e-9f << float(-54.01 + 24) << "Cursor@ FREQ: 12.50MHz MAG: -24.0dB, CH1: <-54.0dB"
            << scale + " CH1:±3V";
        // 120 x linear - 30 = 0 is a linear magnitude of 0.25: 0.25 / 0.5 x 128 steps.
        QTest::newRow("linear, MAG still in dB")
            << "linear" << 512.0 << 12.0 << 20e-9f << 0.0f << "Cursor@ FREQ: 12.50MHz MAG: -12.0dB, CH1: 1.51V"
            << "HORZ: 1250000Hz/div VERT:  CH1:±3V";
        // A period of 2^-12 s: Nyquist at 2048 Hz, bin 500 at exactly 1000 Hz.
        QTest::newRow("exactly 1000 Hz is shown in kilohertz")
            << "" << 500.0 << 24.0 << 0.000244140625f << 4.0f << "Cursor@ FREQ: 1.00KHz MAG: 0.0dB, CH1: -20.0dB"
            << "HORZ: 102.4Hz/div VERT: 3dB/div, Full-scale Ranges:  CH1:±3V";
        QTest::newRow("just below 1000 Hz stays in hertz")
            << "" << 499.99 << 24.0 << 0.000244140625f << 4.0f << "Cursor@ FREQ: 999.98Hz MAG: 0.0dB, CH1: -20.0dB"
            << "HORZ: 102.4Hz/div VERT: 3dB/div, Full-scale Ranges:  CH1:±3V";
        QTest::newRow("beyond the last bin reads bin 1024")
            << "last bin" << 1500.0 << 24.0 << 20e-9f << 4.0f << "Cursor@ FREQ: 25.00MHz MAG: 0.0dB, CH1: -10.0dB"
            << scale + " CH1:±3V";
        QTest::newRow("two channels, bandwidth limit and a math trace")
            << "more" << 512.0 << 24.0 << 20e-9f << 4.0f
            << "Cursor@ FREQ: 12.50MHz MAG: 0.0dB, CH1: -20.0dB CH2: -20.0dB MATH1: -20.0dB"
            << scale + " CH1:±3V CH2:±3V(bw)M1:±30V";
        QTest::newRow("a spectrum whose trace is off is left out")
            << "trace off" << 512.0 << 24.0 << 20e-9f << 4.0f << "Cursor@ FREQ: 12.50MHz MAG: 0.0dB, CH1: -20.0dB"
            << scale + " CH1:±3V";
        QTest::newRow("no sample period: no frequency")
            << "" << 512.0 << 24.0 << 0.0f << 4.0f << "Cursor@ FREQ: ! MAG: 0.0dB, CH1: -20.0dB"
            << "HORZ: !Hz/div VERT: 3dB/div, Full-scale Ranges:  CH1:±3V";
    }

    void readout()
    {
        QFETCH(QString, setup);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(float, period);
        QFETCH(float, value);
        QFETCH(QString, freq);
        QFETCH(QString, mag);
        SpectrumRig rig;
        rig.spectrum.periodCurrent = period;
        ChannelFFT[1] = true;
        if (setup == QLatin1String("linear"))
            rig.math.tab->FFTPlotType[1]->setChecked(true);
        if (setup == QLatin1String("more")) {
            ChannelFFT[2] = ChannelBWLimit[2] = true;
            ChannelFFT[5] = ChannelOn[5] = true;
        }
        if (setup == QLatin1String("trace off")) {
            ChannelFFT[2] = true;
            ChannelOn[2] = false;
        }
        for (int c = 1; c <= 6; ++c)
            for (int b = 0; b <= FFTDataLast; ++b)
                FFTData[c][b] = value;
        if (setup == QLatin1String("last bin"))
            FFTData[1][1024] = 14;
        rig.form->FFTCursorLineVert.X1 = x;
        rig.form->FFTCursorLineHoriz.Y1 = y;
        rig.form->Canvas_UpdateStats();
        QCOMPARE(rig.freq(), Dec(freq));
        QCOMPARE(rig.mag(), Dec(mag));
        ChannelFFT.fill(false);
        ChannelBWLimit.fill(false);
    }

    // The crosshair follows the mouse until a right click locks it; while locked the
    // read-out still follows new spectra at the frozen place; a second right click
    // lets it go.
    void crosshairLock()
    {
        SpectrumRig rig;
        ChannelFFT[1] = true;
        rig.main->PlotNow();
        QVERIFY(rig.form->isVisible());
        PlotCanvas *canvas = rig.form->Canvas;
        const QPoint first(canvas->width() / 2, canvas->height() / 4);
        rig.moveTo(first);
        const double x = rig.form->FFTCursorLineVert.X1, y = rig.form->FFTCursorLineHoriz.Y1;
        QVERIFY(std::fabs(x - 512) < 4);      // half way across bins 1..1024
        QVERIFY(std::fabs(y - 15) < 1);       // a quarter down from +30 to -30
        QCOMPARE(rig.form->FFTCursorLineVert.X2, x);
        QCOMPARE(rig.form->FFTCursorLineHoriz.Y2, y);
        const QString before = rig.freq();
        QVERIFY(before.endsWith(QStringLiteral("CH1: -20.0dB")));

        QTest::mousePress(canvas, Qt::RightButton, {}, first);
        QTest::mouseRelease(canvas, Qt::RightButton, {}, first);
        QVERIFY(rig.form->CursorLocked);
        rig.moveTo(QPoint(canvas->width() / 5, canvas->height() / 2));
        QCOMPARE(rig.form->FFTCursorLineVert.X1, x);
        QCOMPARE(rig.form->FFTCursorLineHoriz.Y1, y);
        QCOMPARE(rig.freq(), before);
        rig.spectrum.magnitude = -30;
        rig.main->PlotNow();
        QVERIFY(rig.freq().endsWith(QStringLiteral("CH1: -30.0dB")));
        QCOMPARE(rig.form->FFTCursorLineVert.X1, x);

        QTest::mousePress(canvas, Qt::RightButton, {}, first);
        QTest::mouseRelease(canvas, Qt::RightButton, {}, first);
        QVERIFY(!rig.form->CursorLocked);
        rig.moveTo(QPoint(canvas->width() / 5, canvas->height() / 2));
        QVERIFY(rig.form->FFTCursorLineVert.X1 < x - 100);
        QVERIFY(std::fabs(rig.form->FFTCursorLineHoriz.Y1) < 1);
        ChannelFFT[1] = false;
    }

    // The crosshair is the picture with the pixels of its two lines inverted, exactly
    // as a one-pixel white XOR pen on the window draws them (the crossing point flips
    // twice and keeps its colour); a line outside the canvas or at a position that is
    // not a number is not drawn.
    void crosshairInvertsThePicture_data()
    {
        QTest::addColumn<double>("x");   // bins
        QTest::addColumn<double>("y");   // display units, +30 at the top
        const double nan = std::nan("");
        QTest::newRow("inside") << 300.0 << 10.0;
        QTest::newRow("left and top edges") << 1.0 << 30.0;
        QTest::newRow("right and bottom edges") << 1024.0 << -29.9;
        QTest::newRow("left of and above the canvas") << -200.0 << 45.0;
        QTest::newRow("right of and below the canvas") << 1500.0 << -45.0;
        QTest::newRow("not numbers") << nan << nan;
        QTest::newRow("vertical line only") << 700.0 << nan;
    }
    void crosshairInvertsThePicture()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        SpectrumRig rig;
        ChannelFFT[1] = ChannelFFT[2] = true;
        rig.main->PlotNow();
        PlotCanvas *canvas = rig.form->Canvas;
        QVERIFY(canvas->width() > 100 && canvas->height() > 50);
        rig.form->CursorLocked = true;
        rig.form->FFTCursorLineVert.X1 = x;
        rig.form->FFTCursorLineHoriz.Y1 = y;
        const QImage drawn = canvas->Image().copy();

        // The reference: the picture, then the lines with an XOR pen.
        QPixmap reference(canvas->size());
        {
            QPainter p(&reference);
            p.drawImage(0, 0, drawn);
        }
        {
            QPainter p(&reference);
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1));
            const double px = std::round(canvas->ToPixelX(x)), py = std::round(canvas->ToPixelY(y));
            if (std::isfinite(px))
                p.drawLine(QPointF(px, 0), QPointF(px, canvas->height() - 1));
            if (std::isfinite(py))
                p.drawLine(QPointF(0, py), QPointF(canvas->width() - 1, py));
        }
        const QImage shown = canvas->grab().toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), reference.toImage().convertToFormat(QImage::Format_RGB32));
        // Showing the crosshair leaves the drawn picture as it was.
        QCOMPARE(canvas->Image(), drawn);
        ChannelFFT[1] = ChannelFFT[2] = false;
    }

    // The window's resize redraws, and the redraw shows (and so resizes) the window:
    // a resize that arrives inside its own redraw draws no more, so one redraw nests
    // at most, however often the window is resized on the way.
    void resizeRedrawNestsOnce()
    {
        SpectrumRig rig;
        ChannelFFT[1] = true;
        rig.main->PlotNow();
        QVERIFY(rig.form->isVisible());
        int depth = 0, deepest = 0;
        rig.spectrum.during = [&] {
            ++depth;
            deepest = std::max(deepest, depth);
            if (depth < 50)
                rig.form->resize(rig.form->width() + 1, rig.form->height());
            --depth;
        };
        const int64_t plotsBefore = rig.probe().PlotCount;
        rig.main->PlotNow();
        QCOMPARE(deepest, 2);
        QCOMPARE(rig.probe().PlotCount - plotsBefore, int64_t(2));
        rig.spectrum.during = nullptr;
        ChannelFFT[1] = false;
    }

    // A left drag on the canvas moves the window; a drag on its border sizes it.
    void moveAndSize()
    {
        SpectrumRig rig;
        ChannelFFT[1] = true;
        rig.main->PlotNow();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form));
        auto send = [](QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        };
        const QPoint start = rig.form->pos();
        const QPoint at(rig.form->Canvas->width() / 2, rig.form->Canvas->height() / 2);
        send(rig.form->Canvas, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(rig.form->Canvas, QEvent::MouseMove, at + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
        send(rig.form->Canvas, QEvent::MouseButtonRelease, at + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.form->pos(), start + QPoint(30, 20), 2000);
        QVERIFY(!rig.form->CursorLocked);

        const QSize size = rig.form->size();
        const QPoint corner(rig.form->width() - 1, rig.form->height() - 1);
        send(rig.form, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        send(rig.form, QEvent::MouseMove, corner + QPoint(50, 40), Qt::NoButton, Qt::LeftButton);
        send(rig.form, QEvent::MouseButtonRelease, corner + QPoint(50, 40), Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.form->size(), size + QSize(50, 40), 2000);
        rig.form->resize(size);
        ChannelFFT[1] = false;
    }

    // The clipboard button refreshes the information line and puts a picture of the
    // window on the clipboard.
    void clipboardButton()
    {
        SpectrumRig rig;
        ChannelFFT[1] = true;
        rig.main->PlotNow();
        rig.form->OtherInfoLabel->setText(QStringLiteral("stale"));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(rig.form->ClipboardButton, Qt::LeftButton, {},
                          rig.form->ClipboardButton->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->image().isNull(), 2000);
        QVERIFY(rig.form->OtherInfoLabel->text().startsWith(SettingsAppName + QLatin1Char(' ')));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), rig.form->frameGeometry().size());
        ChannelFFT[1] = false;
    }

    // The key shows the channel colours; the read-out labels carry the tooltip.
    void keyAndTooltips()
    {
        SpectrumRig rig;
        rig.form->resize(rig.form->size() + QSize(10, 10));
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(Platform::FromQColor(rig.form->Ch[size_t(i)]->palette().color(QPalette::Window)),
                     uint32_t(ChannelColour[size_t(i)]));
        const QString tip = QStringLiteral("FFT Spectrum, right click to lock cursor, left click to move window");
        for (QWidget *w : {static_cast<QWidget *>(rig.form->IdentFrame), static_cast<QWidget *>(rig.form->TitleLabel),
                           static_cast<QWidget *>(rig.form->FFTStatsFreq), static_cast<QWidget *>(rig.form->FFTStatsMag),
                           static_cast<QWidget *>(rig.form->OtherInfoLabel)})
            QCOMPARE(w->toolTip(), tip);
    }

    void screenshot()
    {
        SpectrumRig rig;
        ChannelFFT[1] = true;
        rig.spectrum.during = [] {};
        rig.main->PlotNow();
        rig.moveTo(QPoint(rig.form->Canvas->width() / 3, rig.form->Canvas->height() / 3));
        QVERIFY(rig.form->grab().save(TestSupport::RenderDir() + QStringLiteral("/fft_window.png")));
        ChannelFFT[1] = false;
    }
};

QTEST_MAIN(TestSpectrumWindow)
#include "test_fft_window.moc"
