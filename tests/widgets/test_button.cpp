// The push button's click rules, its Init, its bevel and its persistence.
#include "TestSupport.h"
#include "ButtonControl1.h"
#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Declared by hand here; initTestCase calls it once, before a test builds a button.
void KorvaneToolkit_InitResources();

using TestSupport::Move;
using TestSupport::RenderDir;

// Qt Test runs each private slot as a test, once per row of the slot that has the same name plus
// _data. QFETCH finds a column by its name and type, so a test and its data slot must change
// together. Except in initOnce the buttons are never shown: mouse events go straight to the widget
// and drawing is read back with grab().
class TestButton : public QObject
{
    Q_OBJECT
    TestSupport::PrivateConfig m_config;

private slots:
    // Runs once before the tests. If the icon font does not load, Qt Test skips the tests that
    // follow instead of letting them draw with a fallback font.
    void initTestCase()
    {
        Platform::InstallFontSubstitutes();
        KorvaneToolkit_InitResources();
        QVERIFY(Platform::LoadIconFont());
    }

    void clickRules_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<QPoint>>("moves");     // with the button held
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("clicks");
        // The button in clickRules is 40 by 40, so its pixels run from 0 to 39. The point edge at
        // (40, 40) is one past the last pixel and must still count as on the button, while out at
        // x = 60 is well off it.
        const QPoint in(20, 20), out(60, 20), edge(40, 40);
        QTest::newRow("left press and release on it") << int(Qt::LeftButton) << QList<QPoint>{} << in << false << 1;
        QTest::newRow("right button clicks too") << int(Qt::RightButton) << QList<QPoint>{} << in << false << 1;
        QTest::newRow("middle button clicks too") << int(Qt::MiddleButton) << QList<QPoint>{} << in << false << 1;
        QTest::newRow("moved within") << int(Qt::LeftButton) << QList<QPoint>{QPoint(5, 30), edge} << in << false << 1;
        // Leaving cancels for good: the release at (20, 20) is on the button, but the earlier move
        // to (60, 20) has already cost the click.
        QTest::newRow("left and came back") << int(Qt::LeftButton) << QList<QPoint>{out, in} << in << false << 0;
        // No move comes before this release, so the button has to judge the release point itself
        // and cannot rely on a move having cancelled the press.
        QTest::newRow("released off the button") << int(Qt::LeftButton) << QList<QPoint>{} << out << false << 0;
        QTest::newRow("hidden drawing still clicks") << int(Qt::LeftButton) << QList<QPoint>{} << in << true << 1;
    }

    // Presses at the centre, replays the row's moves with the same button held, then releases.
    // Pressed() must be true right after the press and false after the release, whether or not a
    // click came of it.
    void clickRules()
    {
        QFETCH(int, button);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QPoint, release);
        QFETCH(bool, hidden);
        QFETCH(int, clicks);
        ButtonControl1 b;
        b.resize(40, 40);
        b.setButtonVisible(!hidden);
        QSignalSpy spy(&b, &ButtonControl1::Click);
        const auto btn = Qt::MouseButton(button);
        QTest::mousePress(&b, btn, {}, QPoint(20, 20));
        QVERIFY(b.Pressed());
        for (const QPoint &p : moves)
            Move(b, p, btn);
        QTest::mouseRelease(&b, btn, {}, release);
        QCOMPARE(spy.count(), clicks);
        QVERIFY(!b.Pressed());
    }

    // The second press of a double click is no new press: one click, whichever button.
    void doubleClickIsOneClick_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }
    // The closing single click must take the count from 1 to 2, which shows that the double click
    // left no stale state to swallow the next press.
    void doubleClickIsOneClick()
    {
        QFETCH(int, button);
        ButtonControl1 b;
        b.resize(40, 40);
        QSignalSpy spy(&b, &ButtonControl1::Click);
        TestSupport::DoubleClick(b, QPoint(20, 20), Qt::MouseButton(button));
        QCOMPARE(spy.count(), 1);
        QVERIFY(!b.Pressed());
        // The next press is a press again.
        QTest::mouseClick(&b, Qt::MouseButton(button), {}, QPoint(20, 20));
        QCOMPARE(spy.count(), 2);
    }

    // Init resets what the host shows (the run button its running flag): raised at
    // the first showing only, not again when the window comes back from a minimise.
    void initOnce()
    {
        QWidget window;
        window.resize(100, 100);
        // The window is the parent and deletes the button, so nothing here frees it.
        auto *b = new ButtonControl1(&window);
        b->setGeometry(10, 10, 40, 40);
        // The spy has to be connected before show(), because the first showing is what raises
        // Init.
        QSignalSpy spy(b, &ButtonControl1::Init);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(spy.count(), 1);
        window.hide();
        window.show();
        window.showMinimized();
        window.showNormal();
        QCOMPARE(spy.count(), 1);
    }

    // Released, the width is the depth itself. Pressed, it is half the depth with ties going to
    // the even number: 1 gives 0.5 and so 0, 3 gives 1.5 and so 2, 5 gives 2.5 and so 2. Rounding
    // halves up would fail the rows for 1 and 5, and cutting off the fraction would fail the row
    // for 3.
    void bevelWidth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<int>("width");
        QTest::newRow("depth 1 released") << 1 << false << 1;
        QTest::newRow("depth 1 pressed: no bevel") << 1 << true << 0;
        QTest::newRow("depth 2 pressed") << 2 << true << 1;
        QTest::newRow("depth 3 pressed: 1.5 to even") << 3 << true << 2;
        QTest::newRow("depth 5 pressed: 2.5 to even") << 5 << true << 2;
        QTest::newRow("depth 3 released") << 3 << false << 3;
        QTest::newRow("depth 0") << 0 << false << 0;
    }

    // The press is sent without a release, so the button is still down when BevelWidth() is read.
    void bevelWidth()
    {
        QFETCH(int, depth);
        QFETCH(bool, pressed);
        QFETCH(int, width);
        ButtonControl1 b;
        b.resize(40, 40);
        b.setButtonDepth(depth);
        if (pressed)
            QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(b.BevelWidth(), width);
    }

    // Buttons smaller than their rings, with depth 0 or wider than tall, draw
    // without negative sizes; a depth-0 button shows only its body and caption.
    void drawing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("depth");
        QTest::newRow("zero button") << QSize(7, 7) << 0;
        QTest::newRow("tiny with rings") << QSize(3, 3) << 4;
        QTest::newRow("no size") << QSize(0, 0) << 2;
        QTest::newRow("taller than wide") << QSize(20, 60) << 3;
        QTest::newRow("wider than tall") << QSize(60, 20) << 3;
    }

    // Most rows pass if grab() simply gets through the painting. Only the depth 0 row reads a
    // pixel: at 7 by 7 the centre is (3, 3).
    void drawing()
    {
        QFETCH(QSize, size);
        QFETCH(int, depth);
        ButtonControl1 b;
        b.resize(size);
        b.setButtonDepth(depth);
        // Fill and background differ so that a face drawn at depth 0 would show up in the centre
        // pixel. The green 0x00FF00 reads the same whichever end of the number holds red.
        b.setButtonFillColor(0x0000FF);
        b.setButtonBackColor(0x00FF00);
        // At depth 0 the caption stays empty, or a glyph could cover the pixel that is checked.
        b.setButtonCaption(depth == 0 ? QString() : QStringLiteral("x"));
        const QImage img = b.grab().toImage();
        if (depth == 0) {
            // No face: the centre shows the body in the background colour.
            QCOMPARE(img.pixelColor(size.width() / 2, size.height() / 2), QColor(0, 255, 0));
        }
    }

    // Three buttons take part: a is written out, b is read back from a's values, and c is read
    // from an empty bag. A property added to the control needs a value other than its default on
    // a, or the comparison of a and b would pass even if it were never stored.
    void persistenceRoundTrip()
    {
        ButtonControl1 a;
        a.setButtonVisible(false);
        a.setButtonFillColor(0x0000FF);
        a.setButtonBackColor(0x707070);
        a.setButtonForeColor(0xFFFFFF);
        a.setButtonDepth(1);
        a.setButtonCaptionNudgeX(1);
        a.setButtonCaptionNudgeY(-1);
        a.setButtonCaption(QStringLiteral("running"));
        a.setButtonFont(Platform::MakeFont(QStringLiteral("Arial Narrow"), 8.25, true));
        a.setButtonSunk(false);
        PropertyBag bag;
        a.WriteProperties(bag);
        // Both the names and their order are fixed here. The font takes three entries, one each
        // for name, size and bold.
        QCOMPARE(bag.Keys(), (QStringList{"Visible", "ButtonFillColor", "ButtonBackColor", "ButtonForeColor", "ButtonDepth",
                                          "ButtonCaptionNudgeX", "ButtonCaptionNudgeY", "ButtonCaption", "ButtonFont_Name",
                                          "ButtonFont_Size", "ButtonFont_Bold", "ButtonSunk"}));
        // A second bag gets the same values under upper-case keys, so b is restored only if
        // reading ignores case. The default passed to WriteProperty is a string that none of these
        // properties holds, so no entry is left out for matching its default.
        PropertyBag lower;
        for (const QString &k : bag.Keys())
            lower.WriteProperty(k.toUpper(), bag.ReadProperty(k, QString()), QStringLiteral("\x01"));
        ButtonControl1 b;
        b.ReadProperties(lower);
        // Starting at propertyOffset() limits the comparison to the properties ButtonControl1
        // itself declares and leaves out those inherited from QWidget.
        const QMetaObject *mo = a.metaObject();
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            QCOMPARE_EQ(mo->property(i).read(&b), mo->property(i).read(&a));

        // Nothing stored: the defaults, which store nothing again.
        ButtonControl1 c;
        c.ReadProperties(PropertyBag{});
        // The literal does not fit a signed int, so the cast is needed to compare it with the
        // property: it becomes -2147483633.
        QCOMPARE(c.ButtonFillColor(), int(0x8000000F));
        QCOMPARE(c.ButtonDepth(), 2);
        QCOMPARE(c.ButtonFont().family(), QStringLiteral("Aerial"));
        QCOMPARE(c.ButtonFont().pointSizeF(), 10.0);
        PropertyBag empty;
        c.WriteProperties(empty);
        QVERIFY(empty.IsEmpty());
    }

    // Saves one picture per look, plus a sheet with all of them side by side, for checking by eye.
    // The test itself fails only when a file cannot be written.
    void render()
    {
        struct Look
        {
            const char *name;
            QString caption;
            QFont font;
            int fill, back, fore, depth;
            bool sunk, pressed;
        };
        const QFont icon12 = Platform::MakeFont(QStringLiteral("KorvaneX7"), 12);
        const QFont icon20 = Platform::MakeFont(QStringLiteral("KorvaneX7"), 20.25);
        const QFont narrow = Platform::MakeFont(QStringLiteral("Arial Narrow"), 8.25, true);
        // The first two looks differ only in the pressed flag, so comparing their pictures shows
        // just what pressing changes.
        const QList<Look> looks = {
            {"button_run", QStringLiteral("running"), narrow, 0x0000FF, 0x707070, 0xFFFFFF, 2, true, false},
            {"button_run_pressed", QStringLiteral("running"), narrow, 0x0000FF, 0x707070, 0xFFFFFF, 2, true, true},
            {"button_trigtype", QStringLiteral("2"), icon20, 0x0000FF, 0x707070, 0xFFFFFF, 2, true, false},
            {"button_close", QStringLiteral("4"), Platform::MakeFont(QStringLiteral("KorvaneX7"), 21.75, true), 0x008000, 0x707070, 0x00FF00, 2, true, false},
            {"button_normalise", QStringLiteral("6"), icon12, 0x008000, 0x707070, 0x00FF00, 2, true, false},
            {"button_small_flat", QStringLiteral("FFT"), narrow, 0x808080, 0x98B6BC, 0xFFFFFF, 1, false, false},
        };
        // Each look gets a cell of 60 by 60, so six looks make a sheet 360 wide. A 52 by 52 button
        // drawn 4 pixels in leaves a margin of 4 on every side.
        QImage sheet(looks.size() * 60, 60, QImage::Format_RGB32);
        sheet.fill(QColor(0xC0, 0xFF, 0xFF).rgb());
        QPainter sp(&sheet);
        int x = 0;
        for (const Look &l : looks) {
            ButtonControl1 b;
            // Depth 1 also selects the small size, so a new look with that depth comes out at 46
            // by 24.
            b.resize(l.depth == 1 ? QSize(46, 24) : QSize(52, 52));
            b.setButtonCaption(l.caption);
            b.setButtonFont(l.font);
            b.setButtonFillColor(l.fill);
            b.setButtonBackColor(l.back);
            b.setButtonForeColor(l.fore);
            b.setButtonDepth(l.depth);
            b.setButtonSunk(l.sunk);
            // No release follows, so grab() catches the button while it is held down.
            if (l.pressed)
                QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
            const QImage img = b.grab().toImage();
            QVERIFY(img.save(RenderDir() + QLatin1Char('/') + QLatin1String(l.name) + QStringLiteral(".png")));
            sp.drawImage(x + 4, 4, img);
            x += 60;
        }
        // The painter is ended before the sheet it draws on is saved.
        sp.end();
        QVERIFY(sheet.save(RenderDir() + QStringLiteral("/buttons.png")));
    }
};

// The Q_OBJECT class lives in a .cpp file, so the moc output has to be included below it, or its
// meta-object code would be missing at link time.
QTEST_MAIN(TestButton)
#include "test_button.moc"
