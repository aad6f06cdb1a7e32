// The window frame's rules as numbers: pulling a window back onto the screen, the
// docking place of a tab, the first place of a floating window beside the main window,
// the full-screen window's layout and its settings line.
#include "Korvane_FullScreenTimeForm.h"
#include "WindowPlacement.h"

#include <QtTest>

using namespace Korvane_Global;

// Runs pure placement and text functions over tables of rows and compares their results with
// worked numbers, with no window shown. Each check is a pair of slots: the one ending in _data
// names the columns and fills the rows, and its partner fetches one row, makes a single call and
// compares. The constants shared by a whole table, such as the screen size, docking anchor, gap or
// line height, sit in the partner, so the wanted values in the rows hold only together with them.
// The metatype declaration lets a list of channel entries travel as a column.
Q_DECLARE_METATYPE(Korvane_FullScreenTimeForm::ChannelEntry)

class TestWindowRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: keepOnScreen runs once for each row of keepOnScreen_data.
    // Renaming one without the other breaks the pairing, and QFETCH then finds no data.
    void keepOnScreen_data();
    void keepOnScreen();
    void dockingSpot_data();
    void dockingSpot();
    void placeBeside_data();
    void placeBeside();
    void fullScreenLayout_data();
    void fullScreenLayout();
    void settingsLine_data();
    void settingsLine();
};

// Screen 28800 x 16200 twips (1920 x 1080 pixels at 15 twips per pixel).
void TestWindowRules::keepOnScreen_data()
{
    // Column names must match the QFETCH variable names in the partner slot exactly, and the
    // values streamed into a row must follow the column order and types. Hence the f suffixes: a
    // plain 1500 would be an int and fail the type check.
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("wantLeft");
    QTest::addColumn<float>("wantTop");
    QTest::newRow("inside stays") << 1500.f << 900.f << 9750.f << 6765.f << 1500.f << 900.f;
    QTest::newRow("left of the screen") << -300.f << 900.f << 9750.f << 6765.f << 0.f << 900.f;
    QTest::newRow("above the screen") << 1500.f << -15.f << 9750.f << 6765.f << 1500.f << 0.f;
    // 20000 + 9750 = 29750, which is 950 past 28800. Pulling back by the overlap would give 19050;
    // the rule gives 0.
    QTest::newRow("past the right edge goes to 0, not back by the overlap")
        << 20000.f << 900.f << 9750.f << 6765.f << 0.f << 900.f;
    QTest::newRow("past the bottom edge goes to 0") << 1500.f << 12000.f << 9750.f << 6765.f << 1500.f << 0.f;
    // 19050 + 9750 = 28800, the screen width itself, so touching the edge counts as inside. The
    // next row adds one twip and lands at 0, which pins the comparison as strictly greater.
    QTest::newRow("right edge exactly on the screen's stays") << 19050.f << 0.f << 9750.f << 6765.f << 19050.f << 0.f;
    QTest::newRow("one twip past the right edge") << 19051.f << 0.f << 9750.f << 6765.f << 0.f << 0.f;
    QTest::newRow("wider than the screen always at 0") << 15.f << 0.f << 30000.f << 600.f << 0.f << 0.f;
    // The axes are judged separately: 30 + 17000 exceeds 16200, so the top becomes 0, while the
    // left of 15 is kept because 15 + 600 fits.
    QTest::newRow("taller than the screen always at 0") << 15.f << 30.f << 600.f << 17000.f << 15.f << 0.f;
    QTest::newRow("off both ways") << -5000.f << 99999.f << 9750.f << 6765.f << 0.f << 0.f;
}

void TestWindowRules::keepOnScreen()
{
    QFETCH(float, left);
    QFETCH(float, top);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, wantLeft);
    QFETCH(float, wantTop);
    const WindowSpot s = KeepOnScreenSpot(left, top, width, height, 28800.f, 16200.f);
    // QCOMPARE allows floats a small relative difference, which shrinks to nothing at zero, so
    // rows wanting 0 need exactly 0.
    QCOMPARE(s.Left, wantLeft);
    QCOMPARE(s.Top, wantTop);
}

void TestWindowRules::dockingSpot_data()
{
    QTest::addColumn<float>("mainLeft");
    QTest::addColumn<float>("mainTop");
    QTest::addColumn<bool>("slidOut");
    QTest::addColumn<float>("wantLeft");
    QTest::addColumn<float>("wantTop");
    // The design anchor: Left 7530, Top 1530, Width 1575.
    QTest::newRow("slid in") << 3000.f << 2000.f << false << 10530.f << 3530.f;
    // 3000 + 7530 + 1575 = 12105. Sliding out affects the left alone; the top stays 2000 + 1530 =
    // 3530.
    QTest::newRow("slid out: one anchor width further") << 3000.f << 2000.f << true << 12105.f << 3530.f;
    // Negative positions of the main window are carried through without clamping: -1500 + 7530 =
    // 6030 and -600 + 1530 = 930.
    QTest::newRow("main moved left and up") << -1500.f << -600.f << false << 6030.f << 930.f;
    QTest::newRow("main at the origin, slid out") << 0.f << 0.f << true << 9105.f << 1530.f;
}

void TestWindowRules::dockingSpot()
{
    QFETCH(float, mainLeft);
    QFETCH(float, mainTop);
    QFETCH(bool, slidOut);
    QFETCH(float, wantLeft);
    QFETCH(float, wantTop);
    const WindowSpot s = DockingSpot(mainLeft, mainTop, 7530.f, 1530.f, 1575.f, slidOut);
    QCOMPARE(s.Left, wantLeft);
    QCOMPARE(s.Top, wantTop);
}

// Lists used as test columns must be known to the metatype system, and the macro has to stand at
// namespace scope ahead of the first addColumn that uses them.
Q_DECLARE_METATYPE(QList<Side>)
Q_DECLARE_METATYPE(QList<QRect>)

// Pixels. The main window (650 x 451) centred on a 1920 x 1080 screen at (634, 314), its
// tabs' band reaching 747 pixels from its left edge; 8 pixels between windows.
void TestWindowRules::placeBeside_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QList<QRect>>("taken");
    QTest::addColumn<QList<Side>>("sides");
    QTest::addColumn<QPoint>("want");
    const QRect main(634, 314, 747, 451), screen(0, 0, 1920, 1080);
    // Both rectangles are the results wanted in the first two rows, reused as taken places later.
    // With the gap of 8, the left place is 634 - 8 - 477 = 149 and the one below is 314 + 451 + 8
    // = 773.
    const QRect stats(149, 314, 477, 132), fft(634, 773, 744, 217);
    const QList<Side> leftFirst{Side::Left, Side::Right, Side::Below, Side::Above};
    const QList<Side> belowFirst{Side::Below, Side::Right, Side::Left, Side::Above};
    const QList<Side> rightFirst{Side::Right, Side::Left, Side::Below, Side::Above};
    QTest::newRow("statistics to the left, level with the top")
        << main << stats.size() << screen << QList<QRect>{} << leftFirst << QPoint(149, 314);
    QTest::newRow("spectrum below, clear of the statistics")
        << main << fft.size() << screen << QList<QRect>{stats} << belowFirst << QPoint(634, 773);
    QTest::newRow("offset null right of the tabs") << main << QSize(236, 258) << screen << QList<QRect>{stats, fft}
                                                   << rightFirst << QPoint(1389, 314);
    // The left would need 100 - 8 - 477 = -385, off the screen, so the second side in the list is
    // used: 100 + 747 + 8 = 855.
    QTest::newRow("no room on the left: the right")
        << QRect(100, 314, 747, 451) << stats.size() << screen << QList<QRect>{} << leftFirst << QPoint(855, 314);
    // A taken place doesn't rule out the side. The window keeps its left of 1389 and moves down
    // past the other one: 314 + 258 + 8 = 580.
    QTest::newRow("down the side past a window there")
        << main << QSize(300, 200) << screen << QList<QRect>{QRect(1389, 314, 236, 258)} << rightFirst
        << QPoint(1389, 580);
    // Below the main window the search runs sideways instead: 634 + 300 + 8 = 942, with the top
    // still 773.
    QTest::newRow("along the bottom past a window there")
        << main << QSize(400, 100) << screen << QList<QRect>{QRect(634, 773, 300, 100)} << belowFirst
        << QPoint(942, 773);
    // Level with the main window's top would be 1000, and 1000 + 132 passes 1080, so the top is
    // pulled up to 1080 - 132 = 948 while the side is kept.
    QTest::newRow("main window partly below the screen: up onto it along the side")
        << QRect(634, 1000, 747, 451) << stats.size() << screen << QList<QRect>{} << leftFirst << QPoint(149, 948);
    QTest::newRow("the screen's own origin") << QRect(1634, 1314, 747, 451) << stats.size()
                                             << QRect(1000, 1000, 1920, 1080) << QList<QRect>{} << leftFirst
                                             << QPoint(1149, 1314);
    // Below needs 158 + 451 + 8 + 217 = 834 of 768 pixels, and the other three sides overrun as
    // well. The fallback keeps the left of 358 and sets the top to 768 - 217 = 551, which overlaps
    // the main window.
    QTest::newRow("no room anywhere: the first side, pulled onto the screen")
        << QRect(358, 158, 747, 451) << fft.size() << QRect(0, 0, 1366, 768) << QList<QRect>{} << belowFirst
        << QPoint(358, 551);
}

void TestWindowRules::placeBeside()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QRect, screen);
    QFETCH(QList<QRect>, taken);
    QFETCH(QList<Side>, sides);
    QFETCH(QPoint, want);
    QCOMPARE(PlaceBeside(area, size, screen, taken, sides, 8), want);
}

void TestWindowRules::fullScreenLayout_data()
{
    QTest::addColumn<double>("innerWidth");
    QTest::addColumn<double>("innerHeight");
    QTest::addColumn<double>("canvasHeightBefore");
    QTest::addColumn<double>("wantCanvasHeight");
    // t = 330 twips (one line), key frame 1275 x 255.
    QTest::newRow("design size") << 7905.0 << 5475.0 << 4545.0 << 4815.0;
    QTest::newRow("whole screen") << 28800.0 << 15390.0 << 4545.0 << 14730.0;
    // The canvas gets the inner height less two lines, but just when that is above zero. Here 660
    // - 2 * 330 = 0, so the earlier 4545 stays; 675 gives 15.
    QTest::newRow("exactly two lines keeps the canvas") << 7905.0 << 660.0 << 4545.0 << 4545.0;
    QTest::newRow("shorter than two lines keeps the canvas") << 7905.0 << 300.0 << 4545.0 << 4545.0;
    QTest::newRow("just over two lines") << 7905.0 << 675.0 << 4545.0 << 15.0;
}

void TestWindowRules::fullScreenLayout()
{
    QFETCH(double, innerWidth);
    QFETCH(double, innerHeight);
    QFETCH(double, canvasHeightBefore);
    QFETCH(double, wantCanvasHeight);
    const double t = 330;
    // The earlier canvas height is an input because it is the answer when the window is too short.
    // The call needs no form object, so the layout can be checked without a GUI.
    const auto l = Korvane_FullScreenTimeForm::ComputeLayout(innerWidth, innerHeight, t, canvasHeightBefore, 1275, 255);
    QCOMPARE(l.CanvasWidth, innerWidth);
    QCOMPARE(l.CanvasHeight, wantCanvasHeight);
    // The settings line and the clipboard button start under the canvas, the
    // information line one line lower; the key sits in the bottom right corner.
    QCOMPARE(l.SettingsTop, wantCanvasHeight);
    QCOMPARE(l.ClipboardTop, wantCanvasHeight);
    QCOMPARE(l.InfoTop, wantCanvasHeight + t);
    // The corner position depends on the inner size and not on the canvas, so it follows the
    // window even when the canvas height is kept: an inner height of 300 gives 45.
    QCOMPARE(l.FrameLeft, innerWidth - 1275);
    QCOMPARE(l.FrameTop, innerHeight - 255);
}

void TestWindowRules::settingsLine_data()
{
    using Entry = Korvane_FullScreenTimeForm::ChannelEntry;
    QTest::addColumn<QString>("timeBase");
    QTest::addColumn<QList<Entry>>("entries");   // channels 1..4
    QTest::addColumn<QString>("want");
    // The fields are on, in use, range text and band-limited. This entry is in use but switched
    // off, so it tests the first flag by itself; the row about channels not in use tests the
    // second.
    const Entry off{false, true, QStringLiteral("1V/div"), false};
    QTest::newRow("channels 1 and 3, 3 band-limited")
        << QStringLiteral("1us/div")
        << QList<Entry>{{true, true, QStringLiteral("0.3V/div"), false}, off,
                        {true, true, QStringLiteral("0.3V/div"), true}, off}
        << QStringLiteral("HORZ:1us/div VERT: CH1:0.3V/div CH3:0.3V/div(bw)");
    QTest::newRow("none on") << QStringLiteral("4s/div") << QList<Entry>{off, off, off, off}
                             << QStringLiteral("HORZ:4s/div VERT:");
    QTest::newRow("on but not in use is left out, even with its tab showing a range")
        << QStringLiteral("10ms/div")
        << QList<Entry>{{true, false, QStringLiteral("3V/div"), true}, {true, true, QStringLiteral("30V/div"), false},
                        off, {true, false, QStringLiteral("0.3V/div"), false}}
        << QStringLiteral("HORZ:10ms/div VERT: CH2:30V/div");
    QTest::newRow("all four")
        << QStringLiteral("20ns/div")
        << QList<Entry>{{true, true, QStringLiteral("a"), false}, {true, true, QStringLiteral("b"), true},
                        {true, true, QStringLiteral("c"), false}, {true, true, QStringLiteral("d"), true}}
        << QStringLiteral("HORZ:20ns/div VERT: CH1:a CH2:b(bw) CH3:c CH4:d(bw)");
}

void TestWindowRules::settingsLine()
{
    using Entry = Korvane_FullScreenTimeForm::ChannelEntry;
    QFETCH(QString, timeBase);
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, want);
    // Channels are numbered from 1, so slot 0 stays value-initialised and list item 0 goes to slot
    // 1. Every row must give four entries, as the loop reads items 0 to 3.
    std::array<Entry, 5> channels{};
    for (int c = 1; c <= 4; ++c)
        channels[size_t(c)] = entries.at(c - 1);
    QCOMPARE(Korvane_FullScreenTimeForm::SettingsLineText(timeBase, channels), want);
}

// The guiless main creates a QCoreApplication, so these tests need no display; code called from
// here must not create widgets. The moc include below is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWindowRules)
#include "test_window_rules.moc"
