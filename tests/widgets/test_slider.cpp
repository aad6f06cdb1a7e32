// The slider's Change counts, quantisation, drag events, geometry and persistence.
#include "TestSupport.h"
#include "PropertyBag.h"
#include "SliderControl1.h"
#include "platform/Platform.h"

#include <QDir>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::Move;
using TestSupport::RenderDir;

// Checks a slider control through its setters, simulated mouse input, show and hide events,
// off-screen rendering and a property bag. The table-driven slots read the rows filled in by the
// _data slot of the same name, and QtTest runs them once per row. Each row builds a new control,
// so no position carries over to the next. A pointer test follows one path: pixel to twips, twips
// to a fraction of the track, then rounding to the quantum. Where Change is counted, the spy is
// attached after the set-up whose signals must stay out of the count.
class TestSlider : public QObject
{
    Q_OBJECT
    TestSupport::PrivateConfig m_config;

private slots:
    void changeCounts_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("argument");
        QTest::addColumn<int>("changes");
        QTest::addColumn<float>("position");   // the slider starts at 0.25
        // A value raises Change twice on a visible slider and once on a hidden one, while a
        // quantum raises one and none. The layout of a visible slider accounts for one Change, and
        // the value setter adds its own.
        QTest::newRow("new value, visible") << true << "value" << 0.5 << 2 << 0.5f;
        QTest::newRow("same value, visible") << true << "value" << 0.25 << 2 << 0.25f;
        // An out-of-range value leaves the position at 0.25 but still raises both Changes, so a
        // handler cannot take Change as proof that the value moved.
        QTest::newRow("above 1 ignored, visible") << true << "value" << 1.5 << 2 << 0.25f;
        QTest::newRow("below 0 ignored, visible") << true << "value" << -0.1 << 2 << 0.25f;
        QTest::newRow("upper end") << true << "value" << 1.0 << 2 << 1.0f;
        QTest::newRow("new value, hidden") << false << "value" << 0.5 << 1 << 0.5f;
        QTest::newRow("ignored value, hidden") << false << "value" << 1.5 << 1 << 0.25f;
        QTest::newRow("quantum, visible") << true << "quantum" << 0.05 << 1 << 0.25f;
        QTest::newRow("quantum, hidden") << false << "quantum" << 0.05 << 0 << 0.25f;
        QTest::newRow("zero quantum ignored, still lays out") << true << "quantum" << 0.0 << 1 << 0.25f;
        QTest::newRow("depth, visible") << true << "depth" << 3.0 << 1 << 0.25f;
        QTest::newRow("fill colour raises nothing") << true << "fill" << 255.0 << 0 << 0.25f;
        QTest::newRow("visibility raises nothing") << true << "visible" << 0.0 << 0 << 0.25f;
    }

    void changeCounts()
    {
        QFETCH(bool, visible);
        QFETCH(QString, action);
        QFETCH(double, argument);
        QFETCH(int, changes);
        QFETCH(float, position);
        SliderControl1 s;
        s.resize(200, 20);
        s.setSliderValue(0.25f);
        s.setSliderVisible(visible);
        // The spy comes after the setters because setting the starting value raises Change too.
        QSignalSpy spy(&s, &SliderControl1::Change);
        if (action == QLatin1String("value"))
            s.setSliderValue(float(argument));
        else if (action == QLatin1String("quantum"))
            s.setSliderValueQuantized(float(argument));
        else if (action == QLatin1String("depth"))
            s.setSliderDepth(int(argument));
        else if (action == QLatin1String("fill"))
            s.setSliderFillColor(int(argument));
        else if (action == QLatin1String("visible"))
            s.setSliderVisible(!visible);
        QCOMPARE(spy.count(), changes);
        QCOMPARE(s.SliderValue(), position);
        // A quantum of 0 has no step to round to, so the setter must keep the previous one.
        QVERIFY(s.SliderValueQuantized() != 0);
    }

    // Positions along a 200 x 20 pixel (3000 x 300 twip) track: start 150, end 2850,
    // p = 150 + f x 2701 twips.
    void quantisation_data()
    {
        QTest::addColumn<float>("quantum");
        QTest::addColumn<double>("pointer");
        QTest::addColumn<float>("position");
        // A quantum of 1 means no rounding at all; taken as a step it would turn 0.25 into 0.
        QTest::newRow("no quantum") << 1.0f << 150 + 0.25 * 2701 << 0.25f;
        // 0.4749 / 0.05 = 9.498 rounds to 9, and 9 x 0.05 = 0.45. The next row lies just over the
        // half step, at 9.502, and gives 10 x 0.05 = 0.5.
        QTest::newRow("9.498 steps round to 9") << 0.05f << 150 + 0.4749 * 2701 << 0.45f;
        QTest::newRow("9.502 steps round to 10") << 0.05f << 150 + 0.4751 * 2701 << 0.5f;
        // Exact halves go to the even step: 0.25 / 0.5 = 0.5 goes to 0, and 0.75 / 0.5 = 1.5 goes
        // to 2. Rounding halves upwards would give 0.5 here instead of 0.
        QTest::newRow("half a quantum rounds to even 0") << 0.5f << 150 + 0.25 * 2701 << 0.0f;
        QTest::newRow("one and a half round to even 2") << 0.5f << 150 + 0.75 * 2701 << 1.0f;
        QTest::newRow("negative quantum acts as its size") << -0.05f << 150 + 0.4751 * 2701 << 0.5f;
        QTest::newRow("before the track start") << 0.05f << 45.0 << 0.0f;
        QTest::newRow("at the track start") << 1.0f << 150.0 << 0.0f;
        // (2850 - 150) / 2701 = 0.99963, as the divisor is one twip more than the track's 2700.
        // QCOMPARE allows floats a relative error of about 1 in 100,000, so it still tells this
        // from 1.
        QTest::newRow("at the track end, one twip short of 1") << 1.0f << 2850.0 << float(2700.0 / 2701.0);
        QTest::newRow("past the track end") << 1.0f << 2925.0 << 1.0f;
        // 1 / 0.6 = 1.67 rounds to 2 steps, or 1.2, which is off the scale, so the result is one
        // quantum lower, 0.6. The next row gets there from inside the track, with 0.95 / 0.6 =
        // 1.58.
        QTest::newRow("quantum past the end stays inside") << 0.6f << 2925.0 << 0.6f;
        QTest::newRow("quantum rounding up past 1") << 0.6f << 150 + 0.95 * 2701 << 0.6f;
    }

    void quantisation()
    {
        QFETCH(float, quantum);
        QFETCH(double, pointer);
        QFETCH(float, position);
        // The expected figures hold only at 15 twips per pixel, where 200 pixels make 3000 twips.
        // At another scale the test stops here and not at a puzzling position.
        QCOMPARE(Platform::TwipsPerPixelX(), 15.0);
        SliderControl1 s;
        s.resize(200, 20);
        s.setSliderValueQuantized(quantum);
        QCOMPARE(s.TrackStart(), 150.0);
        QCOMPARE(s.TrackEnd(), 2850.0);
        // Called directly, without a mouse event, so that the pointer can lie between pixels, as
        // at 150 + 0.4749 x 2701 = 1432.7 twips.
        QCOMPARE(s.PositionFromPointer(pointer), position);
    }

    // A click at a pixel takes the position from the twips under it: the track
    // start is half the thumb rounded to even twips, the "+ 1" is one twip.
    void clickPositionInTwips_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<float>("quantum");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<float>("position");
        // 13 x 85 pixels = 195 x 1275 twips: start 98, end 1177.
        QTest::newRow("update rate, row 41") << QSize(13, 85) << 0.05f << QPoint(6, 41) << 0.5f;
        // Row 40 is 600 twips: (600 - 98) / 1080 = 0.465, or 9.3 steps, which gives 0.45. One
        // pixel further down, 517 / 1080 = 0.479 is 9.6 steps and gives 0.5.
        QTest::newRow("update rate, row 40") << QSize(13, 85) << 0.05f << QPoint(6, 40) << 0.45f;
        QTest::newRow("update rate, row 7") << QSize(13, 85) << 0.05f << QPoint(6, 7) << 0.0f;
        QTest::newRow("update rate, last row") << QSize(13, 85) << 0.05f << QPoint(6, 84) << 1.0f;
        // 300 x 13 pixels = 4500 x 195 twips: start 98, end 4402.
        QTest::newRow("pan, column 7") << QSize(300, 13) << 0.0001f << QPoint(7, 6) << 0.0016f;
        // (2250 - 98) / 4305 = 0.49988 rounds to 0.4999. This row guards the extra twip in the
        // divisor: 2152 / 4304 would be exactly 0.5.
        QTest::newRow("pan, column 150") << QSize(300, 13) << 0.0001f << QPoint(150, 6) << 0.4999f;
        QTest::newRow("pan, column 293") << QSize(300, 13) << 0.0001f << QPoint(293, 6) << 0.9981f;
        // 200 x 20 pixels: start 150, end 2850.
        QTest::newRow("unquantised, column 100") << QSize(200, 20) << 1.0f << QPoint(100, 10) << float(1350.0 / 2701.0);
        QTest::newRow("unquantised, track end") << QSize(200, 20) << 1.0f << QPoint(190, 10) << float(2700.0 / 2701.0);
    }

    void clickPositionInTwips()
    {
        QFETCH(QSize, size);
        QFETCH(float, quantum);
        QFETCH(QPoint, point);
        QFETCH(float, position);
        QCOMPARE(Platform::TwipsPerPixelX(), 15.0);
        SliderControl1 s;
        s.resize(size);
        s.setSliderValueQuantized(quantum);
        // No move is sent between press and release, so these two events alone must set the
        // position.
        QTest::mousePress(&s, Qt::LeftButton, {}, point);
        QTest::mouseRelease(&s, Qt::LeftButton, {}, point);
        QCOMPARE(s.SliderValue(), position);
    }

    void dragEvents()
    {
        SliderControl1 s;
        s.resize(200, 20);
        QSignalSpy spy(&s, &SliderControl1::Change);
        QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(50, 10));
        Move(s, QPoint(80, 10), Qt::LeftButton);
        Move(s, QPoint(100, 12), Qt::LeftButton);
        QCOMPARE(spy.count(), 0);            // nothing while the thumb moves
        QCOMPARE(s.SliderValue(), float(1350.0 / 2701.0));   // 1500 twips along 150..2850
        // The wait runs the event loop, which the delayed Change needs in order to arrive. It
        // returns at the first signal, so 5000 ms is only the upper limit for a slow machine.
        QVERIFY(spy.wait(5000));             // 10 ms after the thumb last moved
        QCOMPARE(spy.count(), 1);
        QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(100, 12));
        QCOMPARE(spy.count(), 2);            // and once more at the release
    }

    void clicks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<float>("position");
        QTest::newRow("left click moves the thumb") << int(Qt::LeftButton) << float(1350.0 / 2701.0);
        // The right button leaves the position at 0, yet the test expects one Change from it as
        // well.
        QTest::newRow("right click moves nothing") << int(Qt::RightButton) << 0.0f;
    }

    void clicks()
    {
        QFETCH(int, button);
        QFETCH(float, position);
        SliderControl1 s;
        s.resize(200, 20);
        QSignalSpy spy(&s, &SliderControl1::Change);
        QTest::mousePress(&s, Qt::MouseButton(button), {}, QPoint(100, 10));
        QTest::mouseRelease(&s, Qt::MouseButton(button), {}, QPoint(100, 10));
        QCOMPARE(s.SliderValue(), position);
        QCOMPARE(spy.count(), 1);            // released before the 10 ms: one Change
    }

    void orientation_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<float>("value");
        QTest::addColumn<QRectF>("thumb");
        QTest::newRow("horizontal at 0") << QSize(200, 20) << true << 0.0f << QRectF(0, 0, 20, 20);
        // The thumb is a square on the shorter side, so its travel is 200 - 20 = 180 pixels here
        // and 85 - 13 = 72 in the vertical rows.
        QTest::newRow("horizontal at 1") << QSize(200, 20) << true << 1.0f << QRectF(180, 0, 20, 20);
        QTest::newRow("vertical at 0 sits at the top") << QSize(13, 85) << false << 0.0f << QRectF(0, 0, 13, 13);
        QTest::newRow("vertical at 1 sits at the bottom") << QSize(13, 85) << false << 1.0f << QRectF(0, 72, 13, 13);
        // With equal sides the travel is 20 - 20 = 0, so the thumb stays at the origin even at
        // 0.5.
        QTest::newRow("square is horizontal") << QSize(20, 20) << true << 0.5f << QRectF(0, 0, 20, 20);
    }

    void orientation()
    {
        QFETCH(QSize, size);
        QFETCH(bool, horizontal);
        QFETCH(float, value);
        QFETCH(QRectF, thumb);
        SliderControl1 s;
        s.resize(size);
        s.setSliderValue(value);
        QCOMPARE(s.SliderHorizontal(), horizontal);
        QCOMPARE(s.ThumbRect(), thumb);
    }

    // Showing raises Change; a window coming back from a minimise does not.
    void showing()
    {
        QWidget window;
        window.resize(300, 100);
        // The window is the Qt parent and deletes the control, so the test must not.
        auto *s = new SliderControl1(&window);
        s->setGeometry(10, 10, 200, 20);
        QSignalSpy spy(s, &SliderControl1::Change);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Only a lower bound is checked for the first showing; the exact count is taken from the
        // hide and show further down.
        QVERIFY(spy.count() >= 2);
        spy.clear();
        window.showMinimized();
        QCoreApplication::processEvents();
        window.showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        // These calls send ordinary hide and show events, whereas those the window system causes
        // around a minimise reach Qt as spontaneous ones.
        s->hide();
        s->show();
        QCOMPARE(spy.count(), 2);   // the layout's and the one after it
    }

    void hiddenDrawsNothing()
    {
        SliderControl1 s;
        s.resize(200, 20);
        s.setSliderFillColor(0x0000FF);
        s.setSliderVisible(false);
        QImage img(s.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps Qt from filling the background, so a
        // pixel that is not transparent would come from the control's own painting.
        s.render(&img, {}, {}, QWidget::DrawChildren);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QCOMPARE(qAlpha(img.pixel(x, y)), 0);
    }

    void persistence()
    {
        SliderControl1 a;
        // All five values differ from their defaults. A property at its default is not written,
        // and its key would be missing from the list below.
        a.setSliderVisible(false);
        a.setSliderFillColor(0x707070);
        a.setSliderDepth(1);
        a.setSliderValue(0.5f);
        a.setSliderValueQuantized(0.01f);
        PropertyBag bag;
        a.WriteProperties(bag);
        QCOMPARE(bag.Keys(), (QStringList{"Visible", "SliderFillColor", "SliderDepth", "SliderValue", "SliderValueQuantized"}));
        SliderControl1 b;
        QSignalSpy spy(&b, &SliderControl1::Change);
        b.ReadProperties(bag);
        QCOMPARE(spy.count(), 0);            // loading runs no layout
        const QMetaObject *mo = a.metaObject();
        // Starting at propertyOffset skips the inherited properties. A property added to the
        // control later is compared automatically, but proves little unless it also gets a
        // non-default value above.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            QCOMPARE_EQ(mo->property(i).read(&b), mo->property(i).read(&a));

        // Stored values outside their range keep the defaults.
        SliderControl1 c;
        c.ReadProperties(PropertyBag{{"slidervalue", "1.5"}, {"slidervaluequantized", "0"}});
        QCOMPARE(c.SliderValue(), 0.0f);
        QCOMPARE(c.SliderValueQuantized(), 1.0f);
        PropertyBag empty;
        // After the rejected load c still holds its defaults, so nothing may be written.
        c.WriteProperties(empty);
        QVERIFY(empty.IsEmpty());
    }

    // Saves pictures to be looked at; the only checks are that the files can be written.
    void render()
    {
        struct Look
        {
            const char *name;
            QSize size;
            int fill;
            float value;
        };
        const QList<Look> looks = {
            {"slider_horizpan", QSize(300, 13), 0x707070, 0.0f},
            {"slider_pretrigger", QSize(300, 13), 0x0000FF, 0.5f},
            {"slider_updaterate", QSize(13, 85), 0xC0C0C0, 0.5f},
            {"slider_large", QSize(200, 30), 0x707070, 0.8f},
        };
        QImage sheet(320, 180, QImage::Format_RGB32);
        sheet.fill(QColor(0xC0, 0xFF, 0xFF).rgb());
        QPainter sp(&sheet);
        int y = 5;
        int x = 5;
        for (const Look &l : looks) {
            SliderControl1 s;
            s.resize(l.size);
            s.setSliderDepth(1);
            s.setSliderFillColor(l.fill);
            s.setSliderValue(l.value);
            QImage img(l.size, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            s.render(&img, {}, {}, QWidget::DrawChildren);
            QVERIFY(img.save(RenderDir() + QLatin1Char('/') + QLatin1String(l.name) + QStringLiteral(".png")));
            // Wide sliders stack down the left edge at y = 5, 28 and 51. The tall one has a fixed
            // place at (280, 80), clear of the two 300-pixel ones, which end at y = 41.
            if (l.size.width() > l.size.height()) {
                sp.drawImage(5, y, img);
                y += l.size.height() + 10;
            } else {
                x = 280;
                sp.drawImage(x, 80, img);
            }
        }
        sp.end();
        QVERIFY(sheet.save(RenderDir() + QStringLiteral("/sliders.png")));
    }
};

// Supplies main with the QApplication that widgets need. The .moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSlider)
#include "test_slider.moc"
