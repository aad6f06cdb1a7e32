// The acquisition tick against a recording driver: what it sends, in which
// order, and what it leaves in the record.
#include "AcqRig.h"
#include "toolkit/ButtonControl1.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace Korvane_Global;

// Runs single acquisition ticks and checks the driver calls they make, the record in WaveData and
// the state seen through probe(). A test builds an AcqRig, sets the run mode with running(),
// scripts the driver's answers and calls tick(); calls are recorded as text, with their arguments
// and sometimes their result. Scripted answers such as acqStates are used up one by one, after
// which the matching default applies. A tick reads the acquisition state once at its start and
// once for each shot, so the number of scripted states decides whether a capture completes. No
// time passes by itself: tests call the automatic trigger timer by hand.
class TestAcquisitionTick : public QObject {
    Q_OBJECT
private slots:
    void startOrder_data();
    void startOrder();
    void rearm_data();
    void rearm();
    void autoTriggerTry_data();
    void autoTriggerTry();
    void forcedFreeRunEnd_data();
    void forcedFreeRunEnd();
    void forcedFreeRunEndOncePerCapture();
    void endsTheCapturesItStarted_data();
    void endsTheCapturesItStarted();
    void newCaptureAtTheNextTick_data();
    void newCaptureAtTheNextTick();
    void statusDots();
    void singleCapture();
    void demonstrationMode();
    void demonstrationPhaseStaysIn32Bits();
    void busyTickDoesNothing();
    void blockReadBandwidthAndNull_data();
    void blockReadBandwidthAndNull();
    void risBlend_data();
    void risBlend();
    void rollRead_data();
    void rollRead();
    void rollStartPoll_data();
    void rollStartPoll();
};

// ---- start order

void TestAcquisitionTick::startOrder_data()
{
    // Modules in use and channels switched on are bit masks with bit 0 for module 1. 0xD is binary
    // 1101 and so switches on 1, 3 and 4, leaving 2 off.
    QTest::addColumn<int>("inUse");
    QTest::addColumn<int>("on");
    QTest::addColumn<int>("trig");
    QTest::addColumn<QStringList>("starts");
    // Modules start in rising order except the trigger channel's, which is held back to the end.
    // With trigger 3 the order is 1, 2, 4, 3.
    QTest::newRow("all, trigger 1 last") << 0xF << 0xF << 1
                                         << QStringList{"AcquisitionStart(2)", "AcquisitionStart(3)",
                                                        "AcquisitionStart(4)", "AcquisitionStart(1)"};
    QTest::newRow("all, trigger 3 last") << 0xF << 0xF << 3
                                         << QStringList{"AcquisitionStart(1)", "AcquisitionStart(2)",
                                                        "AcquisitionStart(4)", "AcquisitionStart(3)"};
    QTest::newRow("trigger channel off still started") << 0xF << 0xD << 2
                                                       << QStringList{"AcquisitionStart(1)", "AcquisitionStart(3)",
                                                                      "AcquisitionStart(4)", "AcquisitionStart(2)"};
    // A module has to be both in use and switched on to be started, so 3 is left out although its
    // channel is on. The trigger channel's module is exempt from both conditions, which is why 4
    // still starts.
    QTest::newRow("trigger channel not in use still started")
        << 0x3 << 0xF << 4 << QStringList{"AcquisitionStart(1)", "AcquisitionStart(2)", "AcquisitionStart(4)"};
    QTest::newRow("channel off is not started") << 0xF << 0x5 << 1
                                                << QStringList{"AcquisitionStart(3)", "AcquisitionStart(1)"};
}

void TestAcquisitionTick::startOrder()
{
    QFETCH(int, inUse);
    QFETCH(int, on);
    QFETCH(int, trig);
    QFETCH(QStringList, starts);
    AcqRig rig(inUse, on);
    rig.running(2);
    TriggerChannel = trig;
    rig.drv.acqStates = {0};     // idle at the start of the tick
    rig.drv.acqStateDefault = 1; // capturing afterwards
    rig.tick();
    QCOMPARE(rig.drv.named("AcquisitionStart"), starts);
    QVERIFY(rig.probe().CaptureActive);
    // Starting the capture and the first look at it happen in the same tick, so the waiting text
    // already has its first dot.
    QCOMPARE(rig.main->TriggerStatusText(), QStringLiteral("trigger ?."));
}

// ---- re-arm

void TestAcquisitionTick::rearm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ris");
    QTest::addColumn<QStringList>("normTrig");
    QTest::addColumn<int>("trigStatus");
    // The second argument is -1 to wait for a trigger and 0 to run free.
    const QStringList waitAll{"SetNormTrig(1,-1)", "SetNormTrig(2,-1)", "SetNormTrig(3,-1)", "SetNormTrig(4,-1)"};
    const QStringList freeAll{"SetNormTrig(1,0)", "SetNormTrig(2,0)", "SetNormTrig(3,0)", "SetNormTrig(4,0)"};
    QTest::newRow("norm: all four modules wait") << 1 << false << waitAll << 1;
    QTest::newRow("norm in RIS: trigger not marked") << 1 << true << waitAll << -1;
    QTest::newRow("free") << 2 << false << freeAll << -1;
    QTest::newRow("auto in RIS re-arms free-run") << 0 << true << freeAll << -1;
    // Plain auto sends no SetNormTrig when it re-arms; the automatic trigger try and the forced
    // end send it for this mode.
    QTest::newRow("plain auto sends nothing") << 0 << false << QStringList{} << -1;
}

void TestAcquisitionTick::rearm()
{
    QFETCH(int, mode);
    QFETCH(bool, ris);
    QFETCH(QStringList, normTrig);
    QFETCH(int, trigStatus);
    AcqRig rig(0x1, 0x1);   // only module 1 in use: the re-arm still addresses all four
    rig.running(mode);
    RISMode = ris;
    // 27 is above the limit of 20, so the two outcomes can be told apart: a re-arm sets the count
    // to 0, while plain auto only cuts it down to 20.
    rig.probe().AutoArm = 27;
    rig.probe().WaitingForTrigger = false;
    rig.drv.acqStates = {0};
    rig.drv.acqStateDefault = 1;
    rig.tick();
    QCOMPARE(rig.drv.named("SetNormTrig"), normTrig);
    QCOMPARE(TrigStatus, trigStatus);
    if (mode == 0 && !ris) {
        QCOMPARE(rig.probe().AutoArm, 20);   // only limited
    } else {
        QCOMPARE(rig.probe().AutoArm, 0);
        QVERIFY(rig.probe().WaitingForTrigger);
        QCOMPARE(rig.main->TriggerStatusColour(), 0x808080);
    }
}

// ---- automatic trigger try

void TestAcquisitionTick::autoTriggerTry_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("calls");
    // Three modules are in use and two are on. Pretrigger and trigger mode go to all three in use,
    // but only the two that are on are started, the trigger channel's last.
    const QStringList prologue{
        "GetAcquistionState(1) = 0",
        // prepared: the pretrigger goes out because the try uses the trigger
        "SetPreTrigDepth(1,0.5)", "SetPreTrigDepth(2,0.5)", "SetPreTrigDepth(3,0.5)", "SetNormTrig(1,-1)",
        "SetNormTrig(2,-1)", "SetNormTrig(3,-1)",
        // module 3 is off: only the trigger channel's module is started after module 2
        "AcquisitionStart(2)", "AcquisitionStart(1)", "GetSamplePeriod(-1,1)"};
    QStringList found = prologue;
    // The scripted answers are 0, 0, 1, 1. The third poll sees the trigger and ends the polling,
    // and the fourth answer goes to the closing question that decides the outcome. The trigger
    // mode then stays as it is, so no SetNormTrig follows.
    found << "GetTriggeredStatus(1) = 0" << "GetTriggeredStatus(1) = 0" << "GetTriggeredStatus(1) = 1"
          << "GetTriggeredStatus(1) = 1" << "SetPreTrigDepth(1,0.5)" << "SetPreTrigDepth(2,0.5)"
          << "SetPreTrigDepth(3,0.5)"
          << "AcquisitionEnd(1)" << "AcquisitionEnd(2)" << "GetAcquistionState(1) = 0";
    QStringList notFound = prologue;
    for (int i = 0; i < 12; ++i)   // eleven polls and the final question
        notFound << "GetTriggeredStatus(1) = 0";
    // the pretrigger still goes out before the run falls back to free-run
    notFound << "SetPreTrigDepth(1,0.5)" << "SetPreTrigDepth(2,0.5)" << "SetPreTrigDepth(3,0.5)" << "SetNormTrig(1,0)" << "SetNormTrig(2,0)" << "SetNormTrig(3,0)" << "AcquisitionEnd(1)"
             << "AcquisitionEnd(2)" << "GetAcquistionState(1) = 0";
    QTest::newRow("trigger found") << true << found;
    QTest::newRow("no trigger: free-run") << false << notFound;
}

void TestAcquisitionTick::autoTriggerTry()
{
    QFETCH(bool, found);
    QFETCH(QStringList, calls);
    AcqRig rig(0x7, 0x3);
    rig.running(0);
    // With the count at 20 the tick makes a trigger try, and the try sets it back to 0.
    rig.probe().AutoArm = 20;
    rig.probe().FrameCount = 0;
    // The modules report idle throughout, which would normally mean a completed capture. The
    // checks below thus show that the try's capture is deliberately left unread.
    rig.drv.acqStateDefault = 0;
    if (found)
        rig.drv.triggered = {0, 0, 1, 1};
    rig.tick();
    QCOMPARE(rig.drv.calls, calls);
    // The try's capture is neither read nor drawn.
    QVERIFY(rig.drv.named("GetBufferBlocksMultiChan").isEmpty());
    QCOMPARE(rig.probe().FrameCount, 0);
    QCOMPARE(rig.main->FramesDrawn(), uint64_t(0));
    QVERIFY(!rig.probe().CaptureActive);
    QCOMPARE(rig.probe().AutoArm, 0);
    // After a try that found nothing the run goes on free-running but still counts as waiting for
    // a trigger. A trigger that was found clears the waiting state.
    QCOMPARE(rig.probe().WaitingForTrigger, !found);
    QCOMPARE(TrigStatus, found ? 1 : -1);
    QCOMPARE(rig.main->TriggerStatusColour(), found ? 0x0000FF : 0x808080);
    // "auto?" shows during the try; the shot then reports no completed capture.
    QCOMPARE(rig.main->TriggerStatusText(), QStringLiteral("trigger ?"));
}

// ---- a capture that never completes

void TestAcquisitionTick::forcedFreeRunEnd_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("timerTicks");
    QTest::addColumn<bool>("ended");
    // The limit lies between the fifth and the sixth call of the timer. At 250 ms a call, six
    // calls are 1.5 s without a trigger.
    QTest::newRow("auto, 5 periods: still waiting") << 0 << 5 << false;
    QTest::newRow("auto, 6 periods: ended as free run") << 0 << 6 << true;
    QTest::newRow("free, 6 periods") << 2 << 6 << true;
}

void TestAcquisitionTick::forcedFreeRunEnd()
{
    QFETCH(int, mode);
    QFETCH(int, timerTicks);
    QFETCH(bool, ended);
    AcqRig rig(0x5, 0x5);
    rig.running(mode);
    rig.probe().CaptureActive = true;
    rig.probe().TriggerSeen = false;
    rig.probe().WaitingForTrigger = false;
    rig.drv.acqStateDefault = 1;   // never completes
    rig.drv.triggeredDefault = 0;
    for (int i = 0; i < timerTicks; ++i)
        rig.probe().AutoTriggerTimer_Timer();
    rig.tick();
    // Each module is set to free run immediately before it is ended, module by module. The trigger
    // try differs: it sets the mode on all modules before it ends the first.
    const QStringList expected = ended ? QStringList{"SetNormTrig(1,0)", "AcquisitionEnd(1)", "SetNormTrig(3,0)",
                                                     "AcquisitionEnd(3)"}
                                       : QStringList{};
    // named() picks out one operation, which would lose the order between the two. This filter
    // keeps both in the order they were sent.
    QStringList got;
    for (const QString &c : rig.drv.calls)
        if (c.startsWith("SetNormTrig") || c.startsWith("AcquisitionEnd"))
            got << c;
    QCOMPARE(got, expected);
    if (ended) {
        // Ending the capture does not reset the period count, so the count alone cannot stop the
        // next tick from ending it again.
        QCOMPARE(rig.probe().AutoTicks, 6);
        QCOMPARE(rig.probe().WaitingForTrigger, mode == 0);
        QCOMPARE(rig.main->TriggerStatusColour(), 0x808080);
    }
}

void TestAcquisitionTick::forcedFreeRunEndOncePerCapture()
{
    AcqRig rig(0x5, 0x5);
    rig.running(2);
    rig.probe().CaptureActive = true;
    rig.drv.acqStateDefault = 1;   // a long free run: no trigger reported for a while
    rig.drv.triggeredDefault = 0;
    for (int i = 0; i < 6; ++i)
        rig.probe().AutoTriggerTimer_Timer();
    // The period count keeps growing past six while the module goes on reporting no trigger. Only
    // one end for each module may come out of these 50 ticks.
    for (int i = 0; i < 50; ++i) {
        rig.tick();
        rig.probe().AutoTriggerTimer_Timer();
    }
    // The extra parentheses are needed because QCOMPARE is a macro and would take the comma inside
    // the braces as the start of another argument.
    QCOMPARE(rig.drv.named("AcquisitionEnd"), (QStringList{"AcquisitionEnd(1)", "AcquisitionEnd(3)"}));
    // The next capture may be ended once again.
    rig.drv.acqStates = {0, 0, 0}; // it completed; the next tick starts the next one
    // This tick uses two of the three idle answers, one at its start and one for its shot, and so
    // completes the capture. The third lets the next tick start a new one, after which the default
    // reports it as running.
    rig.tick();
    QCOMPARE(rig.probe().AutoTicks, 0);
    rig.tick();
    QVERIFY(rig.probe().CaptureActive);
    rig.drv.calls.clear();
    // The sixth round reaches the limit and ends the new capture; the four rounds after it must
    // not end it again.
    for (int i = 0; i < 10; ++i) {
        rig.probe().AutoTriggerTimer_Timer();
        rig.tick();
    }
    QCOMPARE(rig.drv.named("AcquisitionEnd"), (QStringList{"AcquisitionEnd(1)", "AcquisitionEnd(3)"}));
}

// ---- the tick ends what it started

void TestAcquisitionTick::endsTheCapturesItStarted_data()
{
    QTest::addColumn<int>("on");
    QTest::addColumn<int>("trig");
    QTest::addColumn<bool>("tryRuns");
    QTest::addColumn<QStringList>("ends");
    // The trigger channel's module is started even with every channel off, so it has to be ended
    // too. Otherwise it would keep waiting and hold up later captures.
    QTest::newRow("every channel off, trigger try finds nothing") << 0x0 << 1 << true << QStringList{"AcquisitionEnd(1)"};
    QTest::newRow("trigger channel off, trigger try") << 0x6 << 1 << true
        << QStringList{"AcquisitionEnd(2)", "AcquisitionEnd(3)", "AcquisitionEnd(1)"};
    QTest::newRow("every channel off, completed capture") << 0x0 << 3 << false << QStringList{"AcquisitionEnd(3)"};
    // A trigger channel that is switched on is ended at its place in rising order and not again
    // afterwards. Only one that is off comes after the others, as in the row with channels 2 and 3
    // on.
    QTest::newRow("trigger channel on: ended once, in order") << 0x3 << 2 << false
        << QStringList{"AcquisitionEnd(1)", "AcquisitionEnd(2)"};
}

void TestAcquisitionTick::endsTheCapturesItStarted()
{
    QFETCH(int, on);
    QFETCH(int, trig);
    QFETCH(bool, tryRuns);
    QFETCH(QStringList, ends);
    AcqRig rig(0xF, on);
    rig.running(tryRuns ? 0 : 2);
    TriggerChannel = trig;
    if (tryRuns)
        rig.probe().AutoArm = 20;
    rig.drv.acqStateDefault = 0;
    rig.tick();
    QCOMPARE(rig.drv.named("AcquisitionEnd"), ends);
}

// ---- a new capture begins at the next tick

void TestAcquisitionTick::newCaptureAtTheNextTick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("roll");
    for (const bool roll : {false, true})
        for (const char *how : {"stop and run", "stop and single", "timebase change", "trigger try"})
            QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(how), roll ? ", roll" : "")))
                << QString::fromLatin1(how) << roll;
}

// The modules may still be taking the old capture (a roll record lasts up to 120 s); a
// module started again leaves it, so the tick starts at once rather than wait for it.
void TestAcquisitionTick::newCaptureAtTheNextTick()
{
    QFETCH(QString, how);
    QFETCH(bool, roll);
    AcqRig rig(0x3, 0x3);
    // A trigger try happens only in auto mode. The other ways use free run, so that no try gets in
    // between.
    rig.running(how == QLatin1String("trigger try") ? 0 : 2);
    RollMode = roll;
    rig.probe().CaptureActive = true;
    rig.drv.acqStateDefault = 1;   // the old capture goes on
    rig.drv.triggeredDefault = 1;
    if (how == QLatin1String("stop and run")) {
        // The button toggles: the first click stops the run and the second starts it again.
        // CaptureActive was set above, so the old capture has to be forgotten on the way.
        rig.main->RunButton_Click();
        rig.main->RunButton_Click();
    } else if (how == QLatin1String("stop and single")) {
        rig.main->RunButton_Click();
        emit rig.button("OnceButton")->Click();
    } else if (how == QLatin1String("timebase change")) {
        QString text;
        emit rig.main->TimeBaseKnob->KnobXlateValue(roll ? 26 : 12, text);
        // Sets the row's choice again after the knob handler has run, so that the tick sees the
        // intended mode whatever the handler made of it.
        RollMode = roll;
    } else {
        // This way needs a tick of its own first. The try leaves AutoTryDone set, and the next
        // tick then starts a capture although the module reports that it is busy.
        rig.probe().CaptureActive = false;
        rig.probe().AutoArm = 20;
        rig.drv.acqStates = {0};   // idle: the try runs and ends its capture
        rig.tick();
        QVERIFY(rig.probe().AutoTryDone);
    }
    rig.drv.calls.clear();
    rig.tick();
    // The module still answers 1 here, so a tick that waited for idle would start nothing.
    QCOMPARE(rig.drv.named("AcquisitionStart"), (QStringList{"AcquisitionStart(2)", "AcquisitionStart(1)"}));
    QVERIFY(rig.probe().CaptureActive);
    // Only once: the tick after waits for the new capture.
    rig.drv.calls.clear();
    rig.tick();
    QVERIFY(rig.drv.named("AcquisitionStart").isEmpty());
}

void TestAcquisitionTick::statusDots()
{
    AcqRig rig;
    rig.running(1);
    rig.probe().CaptureActive = true;
    rig.drv.acqStateDefault = 1;
    rig.probe().SetTriggerStatus(QStringLiteral("trigger ?"));
    // The text gains one dot a tick up to four and then begins again without any.
    const QStringList seen{"trigger ?.", "trigger ?..", "trigger ?...", "trigger ?....", "trigger ?",
                           "trigger ?."};
    for (const QString &text : seen) {
        rig.tick();
        QCOMPARE(rig.main->TriggerStatusText(), text);
    }
    // Once the driver reports a trigger the dots give way to "acquiring", and TriggerSeen records
    // it for this capture.
    rig.drv.triggeredDefault = 1;
    rig.tick();
    QCOMPARE(rig.main->TriggerStatusText(), QStringLiteral("acquiring"));
    QVERIFY(rig.probe().TriggerSeen);
}

// ---- single capture

void TestAcquisitionTick::singleCapture()
{
    AcqRig rig;
    TriggerMode = 2;
    emit rig.button("OnceButton")->Click();
    QVERIFY(Running);
    QVERIFY(rig.probe().OncePending);
    QCOMPARE(rig.button("OnceButton")->ButtonFillColor(), 0xFF00);
    // The module is idle at the start, so the capture begins, and it is still busy when the shot
    // looks. The record is therefore not complete in this tick and the run goes on.
    rig.drv.acqStates = {0, 1};
    rig.tick();   // starts the capture
    QVERIFY(Running);
    rig.drv.acqStates = {0, 0};
    rig.drv.acqStateDefault = 1;
    rig.tick();   // completes: one record drawn, then the run stops
    QCOMPARE(rig.probe().FrameCount, 1);
    QVERIFY(!Running);
    QVERIFY(!rig.probe().OncePending);
    QVERIFY(!rig.main->RunTimer->isActive());
    QCOMPARE(rig.button("OnceButton")->ButtonFillColor(), 0x808080);
    QCOMPARE(rig.button("RunButton")->ButtonCaption(), QStringLiteral("stopped"));
    QCOMPARE(rig.drv.named("GetBufferBlocksMultiChan").size(), 1);

    // Single while running without a pending capture changes nothing.
    rig.main->RunButton_Click();
    QVERIFY(Running);
    // The single button takes effect only from a stopped run. While running, it neither stops the
    // run nor marks a capture as the last one.
    emit rig.button("OnceButton")->Click();
    QVERIFY(Running);
    QVERIFY(!rig.probe().OncePending);
}

// ---- demonstration mode

void TestAcquisitionTick::demonstrationMode()
{
    AcqRig rig;
    DemoMode = true;
    rig.running(0);
    rig.drv.acqStateDefault = 1;   // the state is ignored in demonstration mode
    WaveData[1][0] = -99;
    for (int pass = 0; pass < 2; ++pass) {
        rig.drv.calls.clear();
        rig.tick();
        const QStringList made = rig.drv.named("MakeSampleData");
        // The phase is ten times the number of the pass, 0 and then 10, and is the same for all
        // channels. The channel index passed counts from 0, so channel 2 is index 1.
        QCOMPARE(made, (QStringList{QString("MakeSampleData(*,3000,0,0,%1)").arg(pass * 10),
                                    QString("MakeSampleData(*,3000,0,1,%1)").arg(pass * 10),
                                    QString("MakeSampleData(*,3000,0,2,%1)").arg(pass * 10),
                                    QString("MakeSampleData(*,3000,0,3,%1)").arg(pass * 10)}));
        // The modules are started and read as usual in demonstration mode; only the result of the
        // block read is replaced.
        QCOMPARE(rig.drv.named("AcquisitionStart").size(), 4);
        QCOMPARE(rig.drv.named("GetBufferBlocksMultiChan").size(), 1);
        QCOMPARE(rig.probe().FrameCount, pass + 1);
        QCOMPARE(rig.probe().AutoArm, 0);
        QCOMPARE(rig.probe().AutoTicks, 0);
        // The record is the simulated one, not the blocks.
        QCOMPARE(WaveData[2][0], float(10 + pass * 10));
    }
    rig.probe().AutoTriggerTimer_Timer();
    QCOMPARE(rig.probe().AutoArm, 0);
    // Two frames in a 250 ms period make 8 a second. The timer then sets the period's count back
    // to 0.
    QCOMPARE(rig.probe().LastFrameRate, 8);
    QCOMPARE(rig.probe().FrameCount, 0);
    // The count since start-up goes on where the rate's count starts again.
    QCOMPARE(rig.main->FramesDrawn(), uint64_t(2));
}

// The phase PassCount x 10 goes to the driver as a 32-bit number: after weeks of running
// it starts again from 0 instead of overflowing.
void TestAcquisitionTick::demonstrationPhaseStaysIn32Bits()
{
    AcqRig rig;
    DemoMode = true;
    rig.running(0);
    rig.probe().PassCount = MainWindowProbe::PassCountLimit - 1;
    QStringList phases;
    for (int i = 0; i < 3; ++i) {
        rig.drv.calls.clear();
        rig.tick();
        // Takes the text after the last comma of the first channel's call and drops the closing
        // bracket, which leaves the phase.
        phases << rig.drv.named("MakeSampleData").first().section(QLatin1Char(','), -1).chopped(1);
    }
    // The last pass that fits is 214748364, with phase 2147483640. One more would give 2147483650,
    // above the 32-bit maximum of 2147483647, so the count returns to 0.
    QCOMPARE(phases, (QStringList{"2147483630", "2147483640", "0"}));
}

void TestAcquisitionTick::busyTickDoesNothing()
{
    AcqRig rig;
    rig.running(2);
    rig.probe().RunTimerBusy = true;
    rig.tick();
    QVERIFY(rig.drv.calls.isEmpty());
    // The flag belongs to the tick that set it. If the tick turned away here cleared it, a further
    // one could run inside the first.
    QVERIFY(rig.probe().RunTimerBusy);
}

// ---- block read

void TestAcquisitionTick::blockReadBandwidthAndNull_data()
{
    QTest::addColumn<bool>("bw");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("expected");
    // Block value of sample i is i; the null offset is 1.5 counts.
    QTest::newRow("plain first") << false << 0 << -1.5f;
    QTest::newRow("plain last") << false << 3000 << 2998.5f;
    // Bandwidth limiting averages a sample with the one after it, and the null offset is then
    // taken off: (0 + 1) / 2 - 1.5 = -1.0.
    QTest::newRow("bw first") << true << 0 << -1.0f;
    // Sample 2999 is averaged with the extra value at 3000: 2999.5 - 1.5 = 2998.0. Sample 3000 has
    // no partner in use and only loses the offset.
    QTest::newRow("bw last but one averages the extra value") << true << 2999 << 2998.0f;
    QTest::newRow("bw last is not averaged") << true << 3000 << 2998.5f;
}

void TestAcquisitionTick::blockReadBandwidthAndNull()
{
    QFETCH(bool, bw);
    QFETCH(int, index);
    QFETCH(float, expected);
    AcqRig rig(0xF, 0xB);   // module 3 off
    rig.running(2);
    // Four channels of 3072 values lie one after another, 12288 in all, and the buffer has one
    // more. The values of channel c, counted from 0, begin at c * 3072.
    rig.drv.blocks.assign(12289, 0.0f);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3072; ++i)
            rig.drv.blocks[size_t(c * 3072 + i)] = float(i);
    for (int c = 1; c <= 4; ++c) {
        ChannelBWLimit[size_t(c)] = bw;
        for (int r = 0; r < 3; ++r)
            NullOffset[c][r] = 1.5f;
    }
    // A marker no block could produce here, so a write to the row of the module that is off would
    // show.
    WaveData[3][index] = -7.0f;
    rig.drv.acqStates = {0, 0};
    rig.tick();
    // All four channels are read in one call even though module 3 is off; its part is then simply
    // not copied.
    QCOMPARE(rig.drv.named("GetBufferBlocksMultiChan"), QStringList{"GetBufferBlocksMultiChan(1,4,*,6)"});
    for (int c : {1, 2, 4})
        QCOMPARE(WaveData[c][index], expected);
    QCOMPARE(WaveData[3][index], -7.0f);   // an off module's row is left alone
    QCOMPARE(rig.probe().FrameCount, 1);
    QVERIFY(!DisplayStale);
}

// ---- repetitive sampling

void TestAcquisitionTick::risBlend_data()
{
    QTest::addColumn<float>("pos");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("k0");
    QTest::addColumn<float>("expected");   // at grid place k0 of every shot sample; -1: row unchanged
    // A shot sample falls between two places of a grid of 20. Its weight is twice its distance to
    // the nearer place, so 0.5 gives weight 1 and replaces the 10 by the new 20.
    QTest::newRow("half-way replaces") << 0.5f << 0 << 0 << 20.0f;
    QTest::newRow("on a grid point keeps") << 0.0f << 0 << 0 << 10.0f;
    QTest::newRow("on grid point 1 keeps") << 1.0f << 0 << 1 << 10.0f;
    // 19.75 lies 0.25 from the nearer place, which gives weight 0.5: half of 10 and half of 20
    // make 15.
    QTest::newRow("quarter blends half") << 19.75f << 0 << 19 << 15.0f;
    QTest::newRow("skip flag") << 0.5f << -1 << 0 << -1.0f;
    // Valid positions run from 0 up to but not including 20. Outside that range the shot is
    // dropped whole, because the position decides where in the record it is written.
    QTest::newRow("position 20 is outside the grid") << 20.0f << 0 << 0 << -1.0f;
    QTest::newRow("negative position") << -0.5f << 0 << 0 << -1.0f;
    QTest::newRow("huge position") << 1e9f << 0 << 0 << -1.0f;
    // Every comparison with NaN is false, so a check that only asks whether the position is too
    // low or too high would let it through.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0 << 0 << -1.0f;
}

void TestAcquisitionTick::risBlend()
{
    QFETCH(float, pos);
    QFETCH(int, skip);
    QFETCH(int, k0);
    QFETCH(float, expected);
    AcqRig rig(0x1, 0x1);
    rig.running(1);
    RISMode = true;
    for (int i = 0; i <= WaveDataLast; ++i)
        WaveData[1][i] = 10.0f;
    rig.drv.risPositions = {pos};
    rig.drv.risSkip = skip;
    rig.drv.risFn = [](int32_t, int32_t) { return 20.5f; };
    for (int r = 0; r < 3; ++r)
        NullOffset[1][r] = 0.5f;
    rig.drv.acqStates = {0, 0};    // idle, first shot complete; the others keep capturing
    rig.drv.acqStateDefault = 1;
    rig.tick();
    QCOMPARE(rig.drv.named("GetBufferRIS"), QStringList{"GetBufferRIS(1,*,150)"});
    for (int i = 0; i <= WaveDataLast; ++i) {
        // The 150 samples of the shot go to every twentieth place from k0 on, which covers 3000
        // places. The places between them and the one after the last must keep their 10.
        const bool onGrid = expected >= 0 && i < 3000 && i % 20 == k0;
        QCOMPARE(WaveData[1][i], onGrid ? expected : 10.0f);
    }
    // Five shots per tick in this mode.
    QCOMPARE(rig.drv.named("GetAcquistionState").size(), 6);
}

// ---- roll mode

void TestAcquisitionTick::rollRead_data()
{
    QTest::addColumn<int>("rollPos");
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("bw");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<int>("rollPosAfter");
    // More than ten new samples are needed for a read. With 110 taken and 100 already read there
    // are exactly ten, so the position stays where it is.
    QTest::newRow("ten new samples: nothing") << 100 << 110 << false << QStringList{} << 100;
    QTest::newRow("eleven new samples") << 100 << 111 << false
                                        << QStringList{"GetBufferIncremental(1,*,11,100)",
                                                       "GetBufferIncremental(2,*,11,100)"}
                                        << 111;
    QTest::newRow("record end with bandwidth limit") << 2980 << 3000 << true
                                                     << QStringList{"GetBufferIncremental(1,*,20,2980)",
                                                                    "GetBufferIncremental(2,*,20,2980)"}
                                                     << 3000;
    // The driver's count is cut to the record length of 3000, so 20 samples are read and not 2020,
    // which would run past the end of the record.
    QTest::newRow("driver reports more than the record") << 2980 << 5000 << false
                                                         << QStringList{"GetBufferIncremental(1,*,20,2980)",
                                                                        "GetBufferIncremental(2,*,20,2980)"}
                                                         << 3000;
}

void TestAcquisitionTick::rollRead()
{
    QFETCH(int, rollPos);
    QFETCH(int, taken);
    QFETCH(bool, bw);
    QFETCH(QStringList, reads);
    QFETCH(int, rollPosAfter);
    AcqRig rig(0x7, 0x3);
    rig.running(2);
    RollMode = true;
    rig.probe().CaptureActive = true;
    rig.probe().RollPos = rollPos;
    rig.drv.acqStateDefault = 1;
    rig.drv.triggeredDefault = 1;
    rig.drv.samplesSinceTrigger = taken;
    // The sample's value is its index in the record, so a sample stored in the wrong place is seen
    // at once.
    rig.drv.incrementalFn = [](int32_t, int32_t k) { return float(k); };
    ChannelBWLimit[1] = ChannelBWLimit[2] = bw;
    for (int i = 0; i <= WaveDataLast; ++i)
        WaveData[1][i] = -5.0f;
    rig.tick();
    QCOMPARE(rig.drv.named("GetBufferIncremental"), reads);
    QCOMPARE(rig.probe().RollPos, rollPosAfter);
    // Each read of new samples draws a frame.
    QCOMPARE(rig.main->FramesDrawn(), uint64_t(reads.isEmpty() ? 0 : 1));
    if (!reads.isEmpty()) {
        QCOMPARE(WaveData[1][rollPos], bw ? float(rollPos) + 0.5f : float(rollPos));
        // The last sample of a read has no successor yet, so it is stored without averaging even
        // under the bandwidth limit. The place after it keeps its marker, which shows that nothing
        // is written beyond the read.
        QCOMPARE(WaveData[1][rollPosAfter - 1], float(rollPosAfter - 1));
        QCOMPARE(WaveData[1][rollPosAfter], -5.0f);
    }
    if (bw)
        QCOMPARE(WaveData[1][2998], 2998.5f);
}

void TestAcquisitionTick::rollStartPoll_data()
{
    QTest::addColumn<int>("idlePolls");   // polls after the start that still find the module idle
    QTest::addColumn<int>("polls");       // polls made after the start
    QTest::newRow("busy at once") << 0 << 1;
    QTest::newRow("busy at the third poll") << 2 << 3;
    // The polling has a limit, so a module that never becomes busy cannot hang the tick.
    QTest::newRow("never busy: at most 1001 polls") << 5000 << 1001;
}

void TestAcquisitionTick::rollStartPoll()
{
    // A roll capture is polled until it is under way, so that the state read after the
    // shot's sleep does not take the new capture for a completed one.
    QFETCH(int, idlePolls);
    QFETCH(int, polls);
    AcqRig rig(0x1, 0x1);
    rig.running(2);
    RollMode = true;
    rig.drv.acqStates = {0};   // idle at the start of the tick
    for (int i = 0; i < idlePolls; ++i)
        rig.drv.acqStates.push_back(0);
    rig.drv.acqStateDefault = 1;
    rig.tick();
    const QStringList states = rig.drv.named("GetAcquistionState");
    QStringList expected{"GetAcquistionState(1) = 0"};
    // With two idle polls the expected answers are 0, 0 and 1: the loop stops at the first busy
    // answer. With 5000, all 1001 polls find the module idle and scripted zeros are left over, so
    // the shot's own read gives 0 as well.
    for (int i = 0; i < polls; ++i)
        expected << (i < idlePolls ? "GetAcquistionState(1) = 0" : "GetAcquistionState(1) = 1");
    // the shot's own read after its sleep
    expected << (idlePolls > polls ? "GetAcquistionState(1) = 0" : "GetAcquistionState(1) = 1");
    QCOMPARE(states, expected);
    const int startAt = int(rig.drv.calls.indexOf("AcquisitionStart(1)"));
    QVERIFY(startAt > 0);
    // The call right after the start has to be the first poll, so nothing may be sent to the
    // driver between the two.
    QCOMPARE(rig.drv.calls[startAt + 1], expected[1]);
}

QTEST_MAIN(TestAcquisitionTick)
#include "test_acquisition_tick.moc"
