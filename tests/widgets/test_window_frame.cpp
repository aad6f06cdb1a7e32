// The main window's frame with its real tabs: the docking timer keeping the tabs
// at the anchor as the main window moves, slid in and out; the minimise buttons
// parking the floating windows and the tabs and the docking tick bringing them
// back; the drag by the skin picture; the full-screen window and the guide button.
#include "AcqRig.h"
#include "Korvane_FullScreenTimeForm.h"
#include "PlotCanvas.h"
#include "TestSupport.h"
#include "WindowParking.h"
#include "WindowPlacement.h"
#include "panels/Korvane_FFTForm.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace Korvane_Global;

namespace {

const std::array<size_t, 5> kTabSlots{1, 2, 3, 4, 18};

// Counts the moves a window receives.
class MoveCounter : public QObject {
public:
    int moves = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Move)
            ++moves;
        return false;
    }
};

// The statistics window as the frame finds it: a floating window by that name.
QWidget *MakeStatsStandIn()
{
    auto *w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    w->setObjectName(QStringLiteral("Korvane_StatsForm"));
    w->resize(200, 150);
    return w;
}

} // namespace

class TestWindowFrame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tabsFollowTheMainWindow();
    void tabAtItsPlaceIsNotMovedAgain();
    void gripSlidesTheTabOutAndIn();
    void minimiseParksAndTickReturns();
    void minimiseMostlyLeavesTheFullScreenWindow();
    void destroyedParkedWindowIsForgotten();
    void keepOnScreenMovesTheWindow();
    void dragBySkinPicture();
    void fullScreenWindowOpensDrawsAndCloses();
    void fullScreenSettingsLineAndLayout();
    void fullScreenDoubleClickFillsTheScreen();
    void fullScreenTriggerLineFollowsTheMainOne();
    void fullScreenGroundMarkersKeepPresses();
    void missingGuideIsReported();

private:
    std::unique_ptr<TestSupport::PrivateConfig> config;
    std::unique_ptr<AcqRig> rig;
};

void TestWindowFrame::init()
{
    config = std::make_unique<TestSupport::PrivateConfig>();
    rig = std::make_unique<AcqRig>();
}

void TestWindowFrame::cleanup()
{
    delete Korvane_FullScreenTimeForm::Existing();
    // The spectrum window lives as long as the program: it is only put back as it was.
    if (Korvane_FFTForm *fft = Korvane_FFTForm::Existing()) {
        fft->hide();
        WindowParking::Unpark(fft);
        fft->setWindowState(Qt::WindowNoState);
    }
    if (QWidget *stats = FindTopLevelWindow(QStringLiteral("Korvane_StatsForm")))
        delete stats;
    rig.reset();
    config.reset();
    TabSlidOut.fill(false);
}

// Left and Top of a window in twips, as the docking compares them.
static QPointF Spot(const QWidget *w) { return QPointF(WindowLeft(w), WindowTop(w)); }

void TestWindowFrame::tabsFollowTheMainWindow()
{
    Korvane_Main *main = rig->main;
    const MainWindowProbe probe = rig->probe();
    TabSlidOut[2] = true;
    TabSlidOut[18] = true;
    for (const QPoint mainAt : {QPoint(300, 200), QPoint(40, 420), QPoint(-120, -30), QPoint(301, 199)}) {
        main->move(mainAt);
        main->TabTimer_Timer();
        const double x = mainAt.x() * 15.0, y = mainAt.y() * 15.0;
        for (size_t slot : kTabSlots) {
            const double want = x + 7530 + (TabSlidOut[slot] ? 1575 : 0);
            QCOMPARE(Spot(TabForms[slot]), QPointF(want, y + 1530));
        }
    }
    QVERIFY(!probe.TabTimerBusy);
}

void TestWindowFrame::tabAtItsPlaceIsNotMovedAgain()
{
    Korvane_Main *main = rig->main;
    main->move(200, 100);
    for (size_t slot : kTabSlots)
        TabForms[slot]->show();
    main->TabTimer_Timer();
    MoveCounter counter;
    for (size_t slot : kTabSlots)
        TabForms[slot]->installEventFilter(&counter);
    main->TabTimer_Timer();
    main->TabTimer_Timer();
    QCOMPARE(counter.moves, 0);
    // One pixel of main-window movement moves every tab once.
    main->move(201, 100);
    main->TabTimer_Timer();
    main->TabTimer_Timer();
    QCOMPARE(counter.moves, int(kTabSlots.size()));
    for (size_t slot : kTabSlots)
        TabForms[slot]->removeEventFilter(&counter);
}

void TestWindowFrame::gripSlidesTheTabOutAndIn()
{
    Korvane_Main *main = rig->main;
    main->move(100, 100);
    const std::array<Korvane_TabForm *, 2> tabs{HorzTab(), ChannelTab(3)};
    for (Korvane_TabForm *tab : tabs) {
        const double in = 1500 + 7530;
        main->TabTimer_Timer();
        QCOMPARE(WindowLeft(tab), in);
        QTest::mouseClick(tab->Image1, Qt::LeftButton);
        main->TabTimer_Timer();
        QCOMPARE(WindowLeft(tab), in + 1575);
        QTest::mouseClick(tab->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::qWait(QApplication::doubleClickInterval() + 50);   // two clicks, not a double click
        main->TabTimer_Timer();
        QCOMPARE(WindowLeft(tab), in);
    }
}

void TestWindowFrame::minimiseParksAndTickReturns()
{
    Korvane_Main *main = rig->main;
    const MainWindowProbe probe = rig->probe();
    main->move(300, 200);
    main->show();
    for (size_t slot : kTabSlots)
        TabForms[slot]->show();
    QWidget *stats = MakeStatsStandIn();
    stats->move(700, 100);
    stats->show();
    QWidget *fft = Korvane_FFTForm::Instance();   // hidden at the minimise
    fft->move(900, 300);
    Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Instance();
    fullScreen->move(100, 500);
    fullScreen->show();

    emit FindControl<ButtonControl1>(main, "MinimiseButton")->Click();
    QVERIFY(main->isMinimized());
    QVERIFY(probe.StatsParked && probe.FFTParked && probe.FullScreenParked);
    QCOMPARE(probe.StatsParkedLeft, 10500);
    QCOMPARE(probe.FFTParkedLeft, 13500);
    QCOMPARE(probe.FullScreenParkedLeft, 1500);
    // Out of view, still shown as far as the program is concerned; the hidden one stays hidden.
    for (QWidget *w : {stats, static_cast<QWidget *>(fullScreen)}) {
        QVERIFY(w->isVisible());
        QVERIFY(w->isMinimized());
    }
    QVERIFY(!fft->isVisible());
    for (size_t slot : kTabSlots)
        QVERIFY2(TabForms[slot]->isMinimized(), qPrintable(TabForms[slot]->objectName()));

    // While parked: the spectrum window is shown by a redraw and never reaches the
    // screen; the statistics window is moved by someone else; the ticks return nothing.
    fft->show();
    QVERIFY(fft->isMinimized());
    stats->move(5, 100);
    main->TabTimer_Timer();
    main->TabTimer_Timer();
    QVERIFY(probe.StatsParked && probe.FFTParked && probe.FullScreenParked);
    QVERIFY(stats->isMinimized());

    // The user restores the main window: the first tick puts everything back.
    main->showNormal();
    main->TabTimer_Timer();
    QVERIFY(!probe.StatsParked && !probe.FFTParked && !probe.FullScreenParked);
    QCOMPARE(WindowLeft(stats), 10500.0);
    QCOMPARE(WindowLeft(fft), 13500.0);
    QCOMPARE(WindowLeft(fullScreen), 1500.0);
    QCOMPARE(WindowTop(stats), 1500.0);
    for (QWidget *w : {stats, fft, static_cast<QWidget *>(fullScreen)}) {
        QVERIFY2(w->isVisible() && !w->isMinimized(), qPrintable(w->objectName()));
        QVERIFY(!WindowParking::IsParked(w));
    }
    for (size_t slot : kTabSlots)
        QVERIFY(!TabForms[slot]->isMinimized());

    // A window hidden while parked stays hidden, and comes back normal when next shown.
    emit FindControl<ButtonControl1>(main, "MinimiseButton")->Click();
    stats->hide();
    main->showNormal();
    main->TabTimer_Timer();
    QVERIFY(!stats->isVisible());
    stats->show();
    QVERIFY(!stats->isMinimized());
}

void TestWindowFrame::minimiseMostlyLeavesTheFullScreenWindow()
{
    Korvane_Main *main = rig->main;
    const MainWindowProbe probe = rig->probe();
    main->show();
    QWidget *stats = MakeStatsStandIn();
    stats->move(700, 100);
    stats->show();
    Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Instance();
    fullScreen->move(100, 500);
    fullScreen->show();
    probe.FullScreenParkedLeft = 42;

    emit FindControl<ButtonControl1>(main, "MinimiseMostlyButton")->Click();
    QVERIFY(main->isMinimized());
    QVERIFY(probe.StatsParked && probe.FFTParked);
    QVERIFY(!probe.FullScreenParked);
    QCOMPARE(probe.FullScreenParkedLeft, 42);
    QVERIFY(stats->isMinimized());
    QVERIFY(fullScreen->isVisible() && !fullScreen->isMinimized());
    QCOMPARE(WindowLeft(fullScreen), 1500.0);

    main->showNormal();
    main->TabTimer_Timer();
    QVERIFY(!stats->isMinimized());
    QVERIFY(!probe.StatsParked && !probe.FFTParked);
}

void TestWindowFrame::destroyedParkedWindowIsForgotten()
{
    // A window destroyed while parked must not pass its parking on to a later window
    // that the allocator places at the same address, as it usually does.
    auto *parked = new QWidget(nullptr, Qt::Tool);
    WindowParking::Park(parked);
    QVERIFY(WindowParking::IsParked(parked));
    const void *address = parked;
    delete parked;
    bool reused = false;
    std::vector<std::unique_ptr<QWidget>> later;
    for (int i = 0; i < 20; ++i) {
        later.push_back(std::make_unique<QWidget>(nullptr, Qt::Tool));
        reused = reused || later.back().get() == address;
        QVERIFY(!WindowParking::IsParked(later.back().get()));
    }
    if (!reused)
        qInfo("no later window took the destroyed one's address");
}

void TestWindowFrame::keepOnScreenMovesTheWindow()
{
    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.resize(100, 80);
    const int screenW = int(ScreenWidth() / 15), screenH = int(ScreenHeight() / 15);
    w.move(screenW - 60, -20);   // past the right edge and above the top
    rig->probe().KeepOnScreen(&w);
    QCOMPARE(w.pos(), QPoint(0, 0));
    w.move(30, screenH - 80);    // bottom edge exactly on the screen's: stays
    rig->probe().KeepOnScreen(&w);
    QCOMPARE(w.pos(), QPoint(30, screenH - 80));
}

void TestWindowFrame::dragBySkinPicture()
{
    Korvane_Main *main = rig->main;
    main->move(200, 150);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QLabel *skin = main->Image1;
    const QPoint at(330, 40);   // on the skin, under no control
    QCOMPARE(main->childAt(at), skin);
    const int near = QApplication::startDragDistance() / 2;

    // A press and a small wobble: no move, so a click or a double click still arrives.
    QTest::mousePress(skin, Qt::RightButton, Qt::NoModifier, at);
    TestSupport::Move(*skin, at + QPoint(near, 0), Qt::RightButton);
    QCOMPARE(main->pos(), QPoint(200, 150));
    QTest::mouseRelease(skin, Qt::RightButton, Qt::NoModifier, at + QPoint(near, 0));
    QCOMPARE(main->pos(), QPoint(200, 150));

    // Past the drag distance the window follows the pointer, by the whole way it went.
    QTest::mousePress(skin, Qt::RightButton, Qt::NoModifier, at);
    TestSupport::Move(*skin, at + QPoint(40, 25), Qt::RightButton);
    QCOMPARE(main->pos(), QPoint(240, 175));
    // Positions are the skin's own: the window has moved under the pointer.
    TestSupport::Move(*skin, at + QPoint(10, -5), Qt::RightButton);
    QCOMPARE(main->pos(), QPoint(250, 170));
    QTest::mouseRelease(skin, Qt::RightButton, Qt::NoModifier, at + QPoint(10, -5));
    TestSupport::Move(*skin, at + QPoint(90, 90), Qt::NoButton);
    QCOMPARE(main->pos(), QPoint(250, 170));
    // The tabs follow at the next tick.
    main->TabTimer_Timer();
    QCOMPARE(Spot(ChannelTab(1)), QPointF(250 * 15 + 7530, 170 * 15 + 1530));
}

void TestWindowFrame::fullScreenWindowOpensDrawsAndCloses()
{
    Korvane_Main *main = rig->main;
    const MainWindowProbe probe = rig->probe();
    QVERIFY(!probe.FullScreenOn);
    emit FindControl<ButtonControl1>(main, "FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *form = Korvane_FullScreenTimeForm::Existing();
    QVERIFY(form);
    QVERIFY(probe.FullScreenOn);
    QVERIFY(form->isVisible());
    QCOMPARE(main->FullScreenCanvas, form->Canvas);
    QCOMPARE(form->objectName(), QStringLiteral("Korvane_FullScreenTimeForm"));

    // The redraw draws the record on it too, and stamps the information line.
    std::fill(std::begin(WaveData[1]), std::end(WaveData[1]), 60.0f);
    ChannelOn[1] = true;
    form->OtherInfoLabel->setText(QString());
    main->PlotNow();
    QVERIFY(form->OtherInfoLabel->text().contains(QStringLiteral("DATA ACQUIRED AT:")));
    const QImage &drawn = form->Canvas->Image();
    bool traceColour = false;
    for (int y = 0; y < drawn.height() && !traceColour; ++y)
        traceColour = drawn.pixel(drawn.width() / 2, y) == Platform::ToQColor(uint32_t(ChannelColour[1])).rgb();
    QVERIFY(traceColour);

    emit FindControl<ButtonControl1>(main, "FullScreenButton")->Click();
    QVERIFY(!probe.FullScreenOn);
    QVERIFY(!form->isVisible());
    QCOMPARE(Korvane_FullScreenTimeForm::Existing(), form);   // one instance, kept
}

void TestWindowFrame::fullScreenSettingsLineAndLayout()
{
    Korvane_Main *main = rig->main;
    ChannelOn = {false, true, false, true, false, false, false};
    ChannelBWLimit[3] = true;
    main->TimeBaseKnob->setKnobValue(9);
    emit FindControl<ButtonControl1>(main, "FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *form = Korvane_FullScreenTimeForm::Existing();
    auto *ch1 = ChannelTab(1);
    auto *ch3 = ChannelTab(3);
    const QString want = QStringLiteral("HORZ:") + main->TimeBaseKnob->KnobXlatedValue() + QStringLiteral(" VERT: CH1:") +
                         ch1->VoltsKnob->KnobXlatedValue() + QStringLiteral(" CH3:") +
                         ch3->VoltsKnob->KnobXlatedValue() + QStringLiteral("(bw)");
    QVERIFY(!main->TimeBaseKnob->KnobXlatedValue().isEmpty());
    QCOMPARE(form->ScopeSettingsLabel->text(), want);

    // A range change on a channel tab reaches the line.
    ch3->VoltsKnob->setKnobValue(ch3->VoltsKnob->KnobValue() + 1);
    QVERIFY(form->ScopeSettingsLabel->text().endsWith(ch3->VoltsKnob->KnobXlatedValue() + QStringLiteral("(bw)")));
    QVERIFY(form->ScopeSettingsLabel->text() != want);
    // A channel switched off leaves it.
    ch1->ChannelOnButton_Click();
    QVERIFY(!form->ScopeSettingsLabel->text().contains(QStringLiteral("CH1:")));

    // The layout of a resize: canvas over the window less two lines, the lines under
    // it, the key in the bottom right corner, coloured by channel.
    form->resize(640, 400);
    QApplication::processEvents();
    const int line = QFontMetrics(form->font()).height();
    QCOMPARE(form->Canvas->geometry(), QRect(0, 0, 640, 400 - 2 * line));
    QCOMPARE(form->ScopeSettingsLabel->y(), 400 - 2 * line);
    QCOMPARE(form->ClipboardButton->y(), 400 - 2 * line);
    QCOMPARE(form->OtherInfoLabel->y(), 400 - line);
    QCOMPARE(form->IdentFrame->geometry().bottomRight(), QPoint(639, 399));
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(form->Ch[size_t(i)]->palette().color(QPalette::Window),
                 Platform::ToQColor(uint32_t(ChannelColour[size_t(i)])));
    // Every caption of the key fits its label.
    for (int i = 1; i <= 6; ++i) {
        QLabel *l = form->Ch[size_t(i)];
        QVERIFY2(QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
    }
    // Shorter than two lines: the canvas keeps its height.
    const int canvasHeight = form->Canvas->height();
    form->resize(640, 2 * line - 4);
    QApplication::processEvents();
    QCOMPARE(form->Canvas->height(), canvasHeight);
}

void TestWindowFrame::fullScreenDoubleClickFillsTheScreen()
{
    emit rig->button("FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *form = Korvane_FullScreenTimeForm::Existing();
    form->move(50, 60);
    form->resize(300, 200);
    QTest::mouseDClick(form->Canvas, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(Spot(form), QPointF(0, 0));
    QCOMPARE(WindowWidth(form), ScreenWidth());
    QCOMPARE(WindowHeight(form), double(Platform::TwipsToPixelsY(float(ScreenHeight()) * 0.95f) * 15));
    QCOMPARE(form->Canvas->width(), form->width());
    // A right press only sends the window back: it stays open.
    QTest::mousePress(form->Canvas, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(form->isVisible());
    QVERIFY(rig->probe().FullScreenOn);
}

void TestWindowFrame::fullScreenTriggerLineFollowsTheMainOne()
{
    Korvane_Main *main = rig->main;
    const MainWindowProbe probe = rig->probe();
    emit FindControl<ButtonControl1>(main, "FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *form = Korvane_FullScreenTimeForm::Existing();
    probe.SetTriggerLinesVisible(true);
    QVERIFY(!form->TriggerLine->isHidden());
    probe.SetTriggerLinesVisible(false);
    QVERIFY(form->TriggerLine->isHidden());
}

// A press on a ground marker of the full-screen window stays with the marker, as on
// the main window: no drag starts, the window is not sent back, and a double click
// does not fill the screen. The same presses on the plot beside it do reach it.
void TestWindowFrame::fullScreenGroundMarkersKeepPresses()
{
    Korvane_Main *main = rig->main;
    std::fill(std::begin(WaveData[1]), std::end(WaveData[1]), 0.0f);
    ChannelOn[1] = true;
    emit rig->button("FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *form = Korvane_FullScreenTimeForm::Existing();
    form->move(50, 60);
    form->resize(400, 300);
    QApplication::processEvents();
    main->PlotNow();
    QLabel *marker = form->ChGroundLabel[1];
    QVERIFY(marker->isVisible());
    QSignalSpy plotPresses(form->Canvas, &PlotCanvas::MouseDown);
    const QPoint at = marker->rect().center();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mousePress(marker, button, Qt::NoModifier, at);
        TestSupport::Move(*marker, at + QPoint(40, 30), button);
        QTest::mouseRelease(marker, button, Qt::NoModifier, at + QPoint(40, 30));
    }
    QTest::mouseDClick(marker, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(plotPresses.count(), 0);
    QCOMPARE(form->pos(), QPoint(50, 60));
    QCOMPARE(form->size(), QSize(400, 300));

    // Beside the marker the plot hears the press, and a left press drags the window.
    const QPoint beside = form->Canvas->mapFromGlobal(marker->mapToGlobal(at)) + QPoint(0, 60);
    QTest::mousePress(form->Canvas, Qt::LeftButton, Qt::NoModifier, beside);
    TestSupport::Move(*form->Canvas, beside + QPoint(40, 30), Qt::LeftButton);
    QTest::mouseRelease(form->Canvas, Qt::LeftButton, Qt::NoModifier, beside + QPoint(40, 30));
    QCOMPARE(plotPresses.count(), 1);
    QCOMPARE(form->pos(), QPoint(90, 90));
    ChannelOn[1] = false;
}

void TestWindowFrame::missingGuideIsReported()
{
    // The test program's folder has no guide.
    QVERIFY(!QFileInfo::exists(Platform::ProgramFolder() + QStringLiteral("/UsersGuide/KorvaneX7ug.pdf")));
    TestSupport::Automation automation;
    emit rig->button("UsersGuideButton")->Click();
    QVERIFY(!automation.text().contains(QStringLiteral("OPEN ")));
    const QStringList boxes = automation.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().contains(QStringLiteral("The User's Guide was not found.")));
    QVERIFY(boxes.first().contains(QStringLiteral("/UsersGuide/KorvaneX7ug.pdf")));
}

QTEST_MAIN(TestWindowFrame)
#include "test_window_frame.moc"
