// The cursors on the main window and the cursor tab: mouse presses, moves and
// releases on the real cursor bars (which handle is taken, direct and slow-motion
// drags, the one deferred redraw), the handles following the switches, the cursor
// texts that a drag produces, and the tab's settings kept between runs.
//
// The record is 3000 samples of 20 ns (60 us); at 15 twips a pixel the time bar is
// 5175 twips (345 pixels) long and the level bar 3405 (227 pixels).
#include "AcqRig.h"
#include "CursorBar.h"
#include "PlotCanvas.h"
#include "RecordingCanvas.h"
#include "Renderer.h"
#include "TestSupport.h"
#include "panels/Korvane_TabCurs.h"
#include "panels/TabCheckBox.h"
#include "platform/Platform.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QLocale>
#include <QtTest>
#include <cmath>

using namespace Korvane_Global;

namespace {

constexpr double Period = 2e-8;

struct CursorRig : AcqRig {
    Korvane_TabCurs *curs = nullptr;
    CursorRig()
    {
        curs = new Korvane_TabCurs;
        TabForms[CursTabSlot] = curs;
        // The record on show has the same period stopped or running (showing the
        // window stops the acquisition).
        drv.periodCurrent = float(Period);
        SamplePeriodAtStop = Period;
        for (int k = 0; k < 3; ++k) {
            curs->VertCursorEn[size_t(k)]->setValue(1);
            curs->HorizCursorEn[size_t(k)]->setValue(1);
        }
        main->show();
        hold();
    }
    ~CursorRig()
    {
        TabForms[CursTabSlot] = nullptr;
        delete curs;
    }

    CursorBar *bar(bool time) const
    {
        return FindControl<CursorBar>(main, time ? "VertCursorBar" : "HorizCursorBar");
    }
    CursorHandle *handle(bool time, int k) const
    {
        return time ? main->VertCursorHandle[size_t(k)] : main->HorizCursorHandle[size_t(k)];
    }
    // Puts a cursor at a position (seconds or counts) and its handle with it.
    void place(bool time, int k, double position)
    {
        if (time) {
            VertCursorPos[size_t(k)] = position;
            main->MoveVertCursorHandle(k, position);
        } else {
            HorizCursorPos[size_t(k)] = position;
            main->MoveHorizCursorHandle(k, position);
        }
    }
    double position(bool time, int k) const { return time ? VertCursorPos[size_t(k)] : HorizCursorPos[size_t(k)]; }
    // A point on a bar `along` twips from its start, in the middle across it.
    QPoint at(bool time, double along) const
    {
        const CursorBar *b = bar(time);
        return time ? QPoint(int(std::lround(along / Platform::TwipsPerPixelX())), b->height() / 2)
                    : QPoint(b->width() / 2, int(std::lround(along / Platform::TwipsPerPixelY())));
    }
    // The centre of a handle, along its bar, in twips.
    double centre(bool time, int k) const
    {
        const CursorHandle *h = handle(time, k);
        return time ? h->Left() + h->Width() / 2 : h->Top() + h->Height() / 2;
    }
    void press(bool time, double along, Qt::MouseButton b)
    {
        QTest::mousePress(bar(time), b, Qt::NoModifier, at(time, along));
    }
    void move(bool time, double along, Qt::MouseButtons held) { TestSupport::Move(*bar(time), at(time, along), held); }
    void release(bool time, double along, Qt::MouseButton b)
    {
        QTest::mouseRelease(bar(time), b, Qt::NoModifier, at(time, along));
    }
    int drag(bool time) const { return time ? probe().VertCursorDrag : probe().HorizCursorDrag; }
};

} // namespace

class TestCursors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The rows below are in twips of bars 345 x 9 and 9 x 227 pixels.
        QCOMPARE(Platform::TwipsPerPixelX(), 15.0);
        QCOMPARE(Platform::TwipsPerPixelY(), 15.0);
    }

    // A drag on either bar with the left button follows the pointer; with the right
    // or middle button it starts at the press point and follows one hundredth of the
    // pointer's movement; past either end of the bar the cursor is pinned.
    void drag_data()
    {
        QTest::addColumn<bool>("time");
        QTest::addColumn<double>("from");      // cursor position before the drag
        QTest::addColumn<int>("button");
        QTest::addColumn<double>("to");        // the last pointer position, twips along the bar
        QTest::addColumn<double>("expected");  // seconds or counts
        const auto L = int(Qt::LeftButton), R = int(Qt::RightButton), M = int(Qt::MiddleButton);
        QTest::newRow("time, left: a third of the bar") << true << 0.0 << L << 1725.0 << 20e-6;
        QTest::newRow("time, left: past the right end") << true << 30e-6 << L << 7500.0 << 60e-6;
        QTest::newRow("time, left: past the left end") << true << 30e-6 << L << -1500.0 << 0.0;
        QTest::newRow("time, right: the whole bar is a hundredth") << true << 0.0 << R << 5175.0 << 0.6e-6;
        QTest::newRow("time, right: 1500 twips left move 15") << true << 30e-6 << R << 2565.0 - 1500
                                                              << 60e-6 * (2565 - 15) / 5175;
        QTest::newRow("time, middle: slow as well") << true << 0.0 << M << 5175.0 << 0.6e-6;
        QTest::newRow("level, left: the top") << false << 0.0 << L << 0.0 << 126.0;
        QTest::newRow("level, left: 450 twips down") << false << 0.0 << L << 450.0 << 126 - 252 * 450.0 / 3405;
        QTest::newRow("level, left: below the bottom") << false << 0.0 << L << 6000.0 << -126.0;
        QTest::newRow("level, right: 1500 twips down move 15") << false << 0.0 << R << 1680.0 + 1500
                                                               << (0.5 - (1680.0 + 15) / 3405) * 252;
    }
    void drag()
    {
        QFETCH(bool, time);
        QFETCH(double, from);
        QFETCH(int, button);
        QFETCH(double, to);
        QFETCH(double, expected);
        CursorRig rig;
        // the other cursors out of the way, at the far end of the bar
        const double far = time ? 60e-6 : -126.0;
        rig.place(time, 0, far);
        rig.place(time, 2, far);
        rig.place(time, 1, from);
        const double start = rig.centre(time, 1);
        const auto b = Qt::MouseButton(button);
        rig.press(time, start, b);
        QCOMPARE(rig.drag(time), 1);
        // a few steps on the way; the cursor and its handle follow every one
        for (double along : {start + (to - start) / 3, start + (to - start) * 2 / 3, to}) {
            rig.move(time, along, b);
            const double f = time ? rig.position(time, 1) / (3000 * Period) : 0.5 - rig.position(time, 1) / 252;
            const double length = time ? rig.bar(time)->WidthTwips() : rig.bar(time)->HeightTwips();
            QVERIFY(std::fabs(rig.centre(time, 1) - (length - 45) * f) < 1e-3);
        }
        rig.release(time, to, b);
        QCOMPARE(rig.drag(time), -1);
        // the period comes from the driver in single precision
        QVERIFY2(std::fabs(rig.position(time, 1) - expected) < (time ? 1e-12 : 1e-9),
                 qPrintable(QString::number(rig.position(time, 1), 'g', 17)));
        QCOMPARE(rig.position(time, 0), far);    // the other cursors stay where they are
        QCOMPARE(rig.position(time, 2), far);
    }

    // Which handle a press takes: the first enabled cursor whose handle spans the
    // pointer; beside every handle nothing is taken.
    void pressTakesAHandle_data()
    {
        QTest::addColumn<bool>("time");
        QTest::addColumn<QList<double>>("positions");
        QTest::addColumn<QList<int>>("values");     // switch values
        QTest::addColumn<double>("pressAt");        // twips along the bar
        QTest::addColumn<int>("taken");
        QTest::newRow("time: the middle handle") << true << QList<double>{0, 30e-6, 60e-6} << QList<int>{1, 1, 1}
                                                 << 2565.0 << 1;
        QTest::newRow("time: the handle's edge still counts") << true << QList<double>{0, 30e-6, 60e-6}
                                                              << QList<int>{1, 1, 1} << 2565.0 + 45 << 1;
        QTest::newRow("time: between the handles") << true << QList<double>{0, 30e-6, 60e-6} << QList<int>{1, 1, 1}
                                                    << 1200.0 << -1;
        QTest::newRow("time: overlapping, the lowest number") << true << QList<double>{30e-6, 30e-6, 30e-6}
                                                              << QList<int>{0, 1, 1} << 2565.0 << 1;
        QTest::newRow("time: a grey switch counts as on") << true << QList<double>{0, 0, 30e-6} << QList<int>{1, 1, 2}
                                                          << 2565.0 << 2;
        QTest::newRow("time: a disabled cursor is not taken") << true << QList<double>{0, 30e-6, 60e-6}
                                                              << QList<int>{1, 0, 1} << 2565.0 << -1;
        QTest::newRow("level: the top handle") << false << QList<double>{126, 0, -126} << QList<int>{1, 1, 1}
                                               << 0.0 << 0;
        QTest::newRow("level: overlapping, the lowest enabled") << false << QList<double>{0, 0, 0}
                                                                << QList<int>{0, 0, 1} << 1680.0 << 2;
        QTest::newRow("level: beside every handle") << false << QList<double>{126, 0, -126} << QList<int>{1, 1, 1}
                                                    << 800.0 << -1;
    }
    void pressTakesAHandle()
    {
        QFETCH(bool, time);
        QFETCH(QList<double>, positions);
        QFETCH(QList<int>, values);
        QFETCH(double, pressAt);
        QFETCH(int, taken);
        CursorRig rig;
        for (int k = 0; k < 3; ++k) {
            rig.place(time, k, positions[k]);
            (time ? rig.curs->VertCursorEn : rig.curs->HorizCursorEn)[size_t(k)]->setValue(values[k]);
        }
        rig.press(time, pressAt, Qt::LeftButton);
        QCOMPARE(rig.drag(time), taken);
        QCOMPARE(rig.drag(!time), -1);
        rig.release(time, pressAt, Qt::LeftButton);
        QCOMPARE(rig.drag(time), -1);
    }

    // Moves without a drag change nothing; a second press during a drag is ignored.
    void noDragNoChange()
    {
        CursorRig rig;
        rig.place(true, 0, 10e-6);
        rig.place(true, 2, 50e-6);
        const double left0 = rig.handle(true, 0)->Left();
        rig.press(true, 1200, Qt::LeftButton);           // beside the handles
        rig.move(true, 3000, Qt::LeftButton);
        rig.release(true, 3000, Qt::LeftButton);
        QCOMPARE(VertCursorPos[0], 10e-6);
        QCOMPARE(rig.handle(true, 0)->Left(), left0);
        QVERIFY(!rig.probe().CursTimer->isActive());

        rig.press(true, rig.centre(true, 0), Qt::LeftButton);
        QCOMPARE(rig.drag(true), 0);
        rig.press(true, rig.centre(true, 2), Qt::RightButton);   // on cursor 3, while dragging cursor 1
        QCOMPARE(rig.drag(true), 0);
        rig.move(true, 1725, Qt::LeftButton);
        QVERIFY(std::fabs(VertCursorPos[0] - 20e-6) < 1e-12);
        QCOMPARE(VertCursorPos[2], 50e-6);
        rig.release(true, 1725, Qt::LeftButton);
    }

    // The handle follows every drag step at once; the plot is drawn once, 10 ms
    // after the last step.
    void oneRedrawAfterTheLastStep()
    {
        CursorRig rig;
        rig.place(true, 0, 0);
        const int64_t before = rig.probe().PlotCount;
        rig.press(true, rig.centre(true, 0), Qt::LeftButton);
        for (int along = 150; along <= 3000; along += 150)
            rig.move(true, along, Qt::LeftButton);
        QCOMPARE(rig.probe().PlotCount, before);
        QVERIFY(rig.probe().CursTimer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(rig.probe().PlotCount, before + 1, 5000);
        QVERIFY(!rig.probe().CursTimer->isActive());
        rig.release(true, 3000, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(rig.probe().PlotCount, before + 1);
    }

    // A cursor switched off during its drag still takes positions until the release,
    // but its handle stays where it was (hidden).
    void switchedOffDuringTheDrag()
    {
        CursorRig rig;
        rig.place(false, 0, 0);
        rig.press(false, rig.centre(false, 0), Qt::LeftButton);
        rig.curs->HorizCursorEn[0]->setValue(0);
        QVERIFY(rig.handle(false, 0)->isHidden());
        const double top = rig.handle(false, 0)->Top();
        rig.move(false, 0, Qt::LeftButton);
        QCOMPARE(HorizCursorPos[0], 126.0);
        QCOMPARE(rig.handle(false, 0)->Top(), top);
        rig.release(false, 0, Qt::LeftButton);
    }

    // The handles sit where their cursors fall in the record on show: after a
    // timebase chosen while stopped, running again moves them to the new period's
    // places (the cursors keep their times).
    void runningAgainReplacesTheHandles()
    {
        CursorRig rig;
        rig.place(true, 0, 30e-6);                     // half of the stopped 60 us record
        QVERIFY(std::fabs(rig.centre(true, 0) - 2565) < 1e-3);
        rig.drv.periodCurrent = 4e-8f;                  // the timebase now in force: 120 us records
        rig.main->RunButton_Click();
        QVERIFY(Running);
        QCOMPARE(VertCursorPos[0], 30e-6);
        QVERIFY(std::fabs(rig.centre(true, 0) - 5130 * 0.25) < 1e-3);
        rig.main->RunTimer->stop();
        Running = false;
    }

    // A switch shows or hides its handle and redraws; a cursor switched on finds
    // its handle at its position.
    void switchShowsItsHandle()
    {
        CursorRig rig;
        rig.curs->show();
        rig.place(true, 1, 0);
        rig.curs->VertCursorEn[1]->setValue(0);
        QVERIFY(rig.handle(true, 1)->isHidden());
        VertCursorPos[1] = 30e-6;                       // moved while off: the handle stays
        rig.main->MoveVertCursorHandle(1, VertCursorPos[1]);
        QCOMPARE(rig.centre(true, 1), 0.0);
        const int64_t before = rig.probe().PlotCount;
        QTest::mouseClick(rig.curs->VertCursorEn[1], Qt::LeftButton);
        QCOMPARE(rig.curs->VertCursorEn[1]->Value(), 1);
        QVERIFY(rig.handle(true, 1)->isVisible());
        QVERIFY(std::fabs(rig.centre(true, 1) - 2565) < 1e-3);
        QCOMPARE(rig.probe().PlotCount, before + 1);
        QVERIFY(VertCursorOn[1]);
        // a click on a grey switch turns it on; on, a click turns it off
        rig.curs->HorizCursorEn[2]->setValue(2);
        QTest::mouseClick(rig.curs->HorizCursorEn[2], Qt::LeftButton);
        QCOMPARE(rig.curs->HorizCursorEn[2]->Value(), 1);
        QTest::mouseClick(rig.curs->HorizCursorEn[2], Qt::LeftButton);
        QCOMPARE(rig.curs->HorizCursorEn[2]->Value(), 0);
        QVERIFY(rig.handle(false, 2)->isHidden());
        QVERIFY(!HorizCursorOn[2]);
    }

    // What the plot writes for cursors that were dragged: each time with the
    // difference to the next cursor that is on.
    void dragsMakeTheCursorTexts()
    {
        CursorRig rig;
        rig.curs->VertCursorEn[2]->setValue(0);
        for (int k = 0; k < 2; ++k)
            rig.place(true, k, 0);
        // both handles at the start: the press takes t1, the lower number
        rig.press(true, 0, Qt::LeftButton);
        QCOMPARE(rig.drag(true), 0);
        rig.move(true, 1725, Qt::LeftButton);                       // t1 at 20 us
        rig.release(true, 1725, Qt::LeftButton);
        rig.press(true, 0, Qt::LeftButton);
        QCOMPARE(rig.drag(true), 1);
        rig.move(true, 3450, Qt::LeftButton);                       // t2 at 40 us
        rig.release(true, 3450, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.probe().CursTimer->isActive(), 5000);
        QVERIFY(VertCursorOn[0] && VertCursorOn[1] && !VertCursorOn[2]);

        std::array<bool, 7> on{};
        on[1] = true;
        const std::array<bool, 7> inverted{};
        const std::array<float, 7> offsets{};
        GraphArgs a;
        a.SampleTable = SampleTableRef{&WaveData[0][0], WaveDataLast + 1, WaveDataLast};
        a.TraceColours = ChannelColour.data();
        a.TraceOn = on.data();
        a.TraceInverted = inverted.data();
        a.TraceOffsets = offsets.data();
        a.IndexLast = SampleDepth - 1;
        a.SamplePeriod = Period;
        a.TimeCursorPos = VertCursorPos.data();
        a.TimeCursorOn = VertCursorOn.data();
        a.LevelCursorPos = HorizCursorPos.data();
        a.LevelCursorOn = HorizCursorOn.data();
        RecordingCanvas c(345, 227);
        double x0, x1, y0, y1;
        DrawGraph(c, a, x0, x1, y0, y1);
        QStringList texts;
        for (const auto &p : c.Of(RecordingCanvas::Op::Print))
            texts << p.text;
        const QString arrow(QChar(26));
        QCOMPARE(texts, (QStringList{QStringLiteral("t1@ 20.000us ") + arrow + QStringLiteral(" t2: 20.000us"),
                                     QStringLiteral("t2@ 40.000us")}));
    }

    // ---- the tab's settings ----

    // Nothing stored: every switch off (although checked at design), every handle
    // hidden, every position 0.
    void firstRun()
    {
        CursorRig rig;
        VertCursorPos = {1, 2, 3};
        HorizCursorPos = {4, 5, 6};
        rig.curs->RestoreTabSettings();
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(rig.curs->VertCursorEn[size_t(k)]->Value(), 0);
            QCOMPARE(rig.curs->HorizCursorEn[size_t(k)]->Value(), 0);
            QVERIFY(rig.handle(true, k)->isHidden() && rig.handle(false, k)->isHidden());
            QCOMPARE(VertCursorPos[size_t(k)], 0.0);
            QCOMPARE(HorizCursorPos[size_t(k)], 0.0);
        }
    }

    // Every key written at close reads back as the same switch and the same position
    // (in single precision), under a point and under a comma locale.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("sign");
        QTest::newRow("point") << "en_US" << ".";
        QTest::newRow("comma") << "de_DE" << ",";
    }
    void roundTrip()
    {
        QFETCH(QString, locale);
        QFETCH(QString, sign);
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        CursorRig rig;
        const std::array<int, 3> vertOn{2, 0, 1}, horizOn{1, 2, 0};
        const std::array<double, 3> vert{1.23456789012345e-5, 0.0015, 50};
        const std::array<double, 3> horiz{50.25, -126, 1e-5};
        for (int k = 0; k < 3; ++k) {
            rig.curs->VertCursorEn[size_t(k)]->setValue(vertOn[size_t(k)]);
            rig.curs->HorizCursorEn[size_t(k)]->setValue(horizOn[size_t(k)]);
        }
        VertCursorPos = vert;
        HorizCursorPos = horiz;
        rig.curs->Form_Unload();
        const QString sec = Korvane_TabCurs::SettingsSection();
        QCOMPARE(sec, QStringLiteral("CursTabSettings"));
        auto stored = [&](const QString &key) { return Platform::GetSetting(SettingsAppName, sec, key, QString()); };
        QCOMPARE(stored("VertCursorEn0"), QStringLiteral("2"));
        QCOMPARE(stored("HorizCursorEn2"), QStringLiteral("0"));
        QCOMPARE(stored("VertCursor0"), QStringLiteral("1") + sign + QStringLiteral("23456789012345E-05"));
        QCOMPARE(stored("HorizCursor0"), QStringLiteral("50") + sign + QStringLiteral("25"));
        QCOMPARE(stored("VertCursor2"), QStringLiteral("50"));
        QCOMPARE(stored("HorizCursor2"), QStringLiteral("1E-05"));

        for (int k = 0; k < 3; ++k) {
            rig.curs->VertCursorEn[size_t(k)]->setValue(1 - (vertOn[size_t(k)] > 0));
            rig.curs->HorizCursorEn[size_t(k)]->setValue(1 - (horizOn[size_t(k)] > 0));
        }
        VertCursorPos = {};
        HorizCursorPos = {};
        rig.curs->RestoreTabSettings();
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(rig.curs->VertCursorEn[size_t(k)]->Value(), vertOn[size_t(k)]);
            QCOMPARE(rig.curs->HorizCursorEn[size_t(k)]->Value(), horizOn[size_t(k)]);
            QCOMPARE(rig.handle(true, k)->isVisible(), vertOn[size_t(k)] > 0);
            QCOMPARE(rig.handle(false, k)->isVisible(), horizOn[size_t(k)] > 0);
            QCOMPARE(VertCursorPos[size_t(k)], double(float(vert[size_t(k)])));
            QCOMPARE(HorizCursorPos[size_t(k)], double(float(horiz[size_t(k)])));
        }
        QLocale::setDefault(previous);
    }

    // Stored texts written elsewhere or by hand: positions read whatever their decimal
    // sign and also as whole numbers and exponents; a switch outside 0..2 or not a
    // number reads as off.
    void storedTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");   // position, or switch value
        QTest::newRow("whole number") << "HorizCursor1" << "50" << 50.0;
        QTest::newRow("negative whole number") << "HorizCursor1" << "-100" << -100.0;
        QTest::newRow("exponent without a decimal sign") << "VertCursor0" << "1E-05" << double(1e-5f);
        QTest::newRow("comma with exponent") << "VertCursor0" << "1,5E-05" << double(1.5e-5f);
        QTest::newRow("point") << "VertCursor2" << "0.5" << 0.5;
        QTest::newRow("single precision") << "VertCursor1" << "1.23456789012345E-05" << double(1.23456789012345e-5f);
        QTest::newRow("not a number: 0") << "HorizCursor0" << "abc" << 0.0;
        QTest::newRow("beyond single precision: 0") << "VertCursor1" << "1E+300" << 0.0;
        QTest::newRow("switch 2") << "VertCursorEn1" << "2" << 2.0;
        QTest::newRow("switch 3: off") << "VertCursorEn1" << "3" << 0.0;
        QTest::newRow("switch -1: off") << "HorizCursorEn0" << "-1" << 0.0;
        QTest::newRow("switch not a number: off") << "HorizCursorEn2" << "on" << 0.0;
        QTest::newRow("switch True: off") << "VertCursorEn0" << "True" << 0.0;
    }
    void storedTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(double, value);
        CursorRig rig;
        Platform::SaveSetting(SettingsAppName, Korvane_TabCurs::SettingsSection(), key, text);
        rig.curs->RestoreTabSettings();
        const int k = key.right(1).toInt();
        const bool time = key.startsWith(QLatin1String("Vert"));
        if (key.contains(QLatin1String("En"))) {
            const TabCheckBox *box = (time ? rig.curs->VertCursorEn : rig.curs->HorizCursorEn)[size_t(k)];
            QCOMPARE(box->Value(), int(value));
            QCOMPARE(rig.handle(time, k)->isVisible(), value > 0);
        } else {
            QCOMPARE(rig.position(time, k), value);
        }
    }
};

QTEST_MAIN(TestCursors)
#include "test_cursors.moc"
