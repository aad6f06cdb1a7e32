// The cursor arithmetic: where along a bar a drag step puts a cursor (direct and
// slow motion, pinned to the bar's ends), what time or level that is, and where a
// cursor's handle belongs. Bars as drawn on the main window: the time bar is 5175
// twips long, the level bar 3405; the record is 3000 samples of 20 ns (60 us).
#include "CursorBar.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace CursorMath;

namespace {
constexpr double TimeBar = 5175, LevelBar = 3405;
constexpr int32_t Depth = 3000;
constexpr double Period = 2e-8;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
} // namespace

class TestCursorMath : public QObject {
    Q_OBJECT
private slots:
    // Bar position (twips) to time: the left button alone follows the pointer, any
    // other button one hundredth of the pointer's movement from the press point.
    void timeDrag_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("pointer");
        QTest::addColumn<double>("time");
        QTest::newRow("left: a third of the bar") << 1 << 0.0 << 1725.0 << 20e-6;
        QTest::newRow("left: the start point plays no part") << 1 << 4000.0 << 1725.0 << 20e-6;
        QTest::newRow("left: right end, one period past the last sample") << 1 << 0.0 << 5175.0 << 60e-6;
        QTest::newRow("left: past the right end pins") << 1 << 0.0 << 9000.0 << 60e-6;
        QTest::newRow("left: past the left end pins") << 1 << 2000.0 << -300.0 << 0.0;
        QTest::newRow("right: 100 twips move 1 twip") << 2 << 1725.0 << 1825.0 << 60e-6 * 1726 / 5175;
        QTest::newRow("right: the whole bar moves a hundredth") << 2 << 0.0 << 5175.0 << 0.6e-6;
        QTest::newRow("right: leftwards") << 2 << 2565.0 << 1065.0 << 60e-6 * 2550 / 5175;
        QTest::newRow("right: pinned at the left end") << 2 << 10.0 << -5000.0 << 0.0;
        QTest::newRow("middle: slow as well") << 4 << 0.0 << 5175.0 << 0.6e-6;
        QTest::newRow("left and right held: slow") << 3 << 0.0 << 5175.0 << 0.6e-6;
        QTest::newRow("no button: slow") << 0 << 0.0 << 5175.0 << 0.6e-6;
    }
    void timeDrag()
    {
        QFETCH(int, buttons);
        QFETCH(double, start);
        QFETCH(double, pointer);
        QFETCH(double, time);
        const double f = DragFraction(buttons, pointer, start, TimeBar);
        QVERIFY2(std::fabs(TimeAtFraction(f, Depth, Period) - time) < 1e-15,
                 qPrintable(QString::number(TimeAtFraction(f, Depth, Period), 'g', 17)));
    }

    // Bar position to level: +126 counts at the top, -126 at the bottom, not rounded.
    void levelDrag_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("pointer");
        QTest::addColumn<double>("level");
        QTest::newRow("left: top") << 1 << 0.0 << 0.0 << 126.0;
        QTest::newRow("left: middle") << 1 << 0.0 << 1702.5 << 0.0;
        QTest::newRow("left: bottom") << 1 << 0.0 << 3405.0 << -126.0;
        QTest::newRow("left: 450 twips down") << 1 << 0.0 << 450.0 << 126 - 252 * 450.0 / 3405;
        QTest::newRow("left: above the top pins") << 1 << 0.0 << -20.0 << 126.0;
        QTest::newRow("left: below the bottom pins") << 1 << 0.0 << 4000.0 << -126.0;
        QTest::newRow("right: 100 twips down move 1 twip") << 2 << 1702.5 << 1802.5 << -252 * 1.0 / 3405;
        QTest::newRow("right: pinned at the bottom") << 2 << 3400.0 << 9000.0 << -126.0;
    }
    void levelDrag()
    {
        QFETCH(int, buttons);
        QFETCH(double, start);
        QFETCH(double, pointer);
        QFETCH(double, level);
        const double f = DragFraction(buttons, pointer, start, LevelBar);
        QVERIFY2(std::fabs(LevelAtFraction(f) - level) < 1e-9, qPrintable(QString::number(LevelAtFraction(f), 'g', 17)));
    }

    // Nothing that reaches the arithmetic can put a cursor off its bar.
    void dragLimits_data()
    {
        QTest::addColumn<double>("pointer");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("fraction");
        QTest::newRow("bar without length") << 100.0 << 0.0 << 0.0;
        QTest::newRow("negative length") << 100.0 << -5.0 << 0.0;
        QTest::newRow("pointer not a number") << NaN << 5175.0 << 0.0;
        QTest::newRow("pointer infinitely far") << Inf << 5175.0 << 0.0;
    }
    void dragLimits()
    {
        QFETCH(double, pointer);
        QFETCH(double, length);
        QFETCH(double, fraction);
        QCOMPARE(DragFraction(1, pointer, 0, length), fraction);
        QCOMPARE(DragFraction(2, pointer, 0, length), fraction);
    }

    // Where a handle sits: its centre at the fraction of the bar less three pixels
    // (15 twips each), so its leading edge is half a handle (105 twips) before that.
    void handlePlace_data()
    {
        QTest::addColumn<bool>("time");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("edge");
        QTest::newRow("time 0: left end") << true << 0.0 << Period << -52.5;
        QTest::newRow("time 30 us: middle") << true << 30e-6 << Period << 2565 - 52.5;
        QTest::newRow("time N x P: right end") << true << 60e-6 << Period << 5130 - 52.5;
        QTest::newRow("time beyond the record: right end") << true << 1.0 << Period << 5130 - 52.5;
        QTest::newRow("time before the record: left end") << true << -1e-6 << Period << -52.5;
        QTest::newRow("period 0: left end") << true << 30e-6 << 0.0 << -52.5;
        QTest::newRow("time not a number: left end") << true << NaN << Period << -52.5;
        QTest::newRow("time infinite: right end") << true << Inf << Period << 5130 - 52.5;
        QTest::newRow("level +126: top") << false << 126.0 << 0.0 << -52.5;
        QTest::newRow("level 0: middle") << false << 0.0 << 0.0 << 1680 - 52.5;
        QTest::newRow("level -126: bottom") << false << -126.0 << 0.0 << 3360 - 52.5;
        QTest::newRow("level above the range: top") << false << 500.0 << 0.0 << -52.5;
        QTest::newRow("level below the range: bottom") << false << -500.0 << 0.0 << 3360 - 52.5;
        QTest::newRow("level not a number: middle") << false << NaN << 0.0 << 1680 - 52.5;
    }
    void handlePlace()
    {
        QFETCH(bool, time);
        QFETCH(double, position);
        QFETCH(double, period);
        QFETCH(double, edge);
        const double f = time ? TimeFraction(position, Depth, period) : LevelFraction(position);
        QCOMPARE(HandleEdge(f, time ? TimeBar : LevelBar, 15, 105), edge);
    }
};

QTEST_APPLESS_MAIN(TestCursorMath)
#include "test_cursor_math.moc"
