// The acquisition tick over the simulated modules, in real time: the display keeps
// updating whatever the channels' switches say, and a stop and run begins a new capture
// at once instead of waiting out the old record.
#include "AcqRig.h"
#include "SimLibraryDriver.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

using namespace Korvane_Global;

namespace {

// A four-module stack set up as start-up leaves it: module 1 the stack master, the
// trigger on `trig`, rising edge at 0 %, pretrigger half the record.
void OpenStack(SimLibraryDriver &d, const QByteArray &sim, int trig)
{
    qputenv("KORVANEX7_SIM", sim);
    d.OpenDrvr();
    int32_t port = -2, channel = -2;
    d.Enumerate(&port, &channel);
    for (int n = 1; n <= 4; ++n) {
        d.OpenAndReset(n);
        d.InitScope(n, n == 1 ? -1 : 0);
        d.SetUpFrontEnd(n, 0, -1, 0, 0);
        d.SetTrigType(n, 3);
        d.SetTrigThresh(n, 0);
        d.SetPreTrigDepth(n, 0.5f);
    }
    TriggerChannel = trig;
    d.SetTrigMaster(trig, -1);
}

void SetRow(AcqRig &rig, int row)
{
    QString text;
    emit rig.main->TimeBaseKnob->KnobXlateValue(float(row), text);
}

// Runs the acquisition as its timers would: a tick every 10 ms, the 250 ms timer between,
// until `done` holds or `ms` milliseconds have passed; whether `done` came to hold.
template <class Done>
bool RunUntil(AcqRig &rig, Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    qint64 nextPeriod = 250;
    while (t.elapsed() < ms) {
        if (done())
            return true;
        if (rig.main->RunTimer->isActive())
            rig.tick();
        if (t.elapsed() >= nextPeriod) {
            rig.probe().AutoTriggerTimer_Timer();
            nextPeriod += 250;
        }
        QThread::msleep(10);
    }
    return done();
}

void RunFor(AcqRig &rig, int ms)
{
    RunUntil(rig, [] { return false; }, ms);
}

} // namespace

class TestAcquisitionSim : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv("KORVANEX7_SIM"); }
    void everyChannelOffThenOn();
    void restartBeginsANewCapture_data();
    void restartBeginsANewCapture();
    void longFreeRunIsEndedOnce();
};

// With every channel off the trigger channel's module is still started; an automatic
// trigger try that finds nothing must not leave it waiting for ever, or the display never
// updates again once a channel is switched back on.
void TestAcquisitionSim::everyChannelOffThenOn()
{
    AcqRig rig(0xF, 0x0);
    SimLibraryDriver sim;
    Driver = &sim;
    // The trigger channel's input never reaches the level.
    OpenStack(sim, "modules=4;signal4=dc,0,0,0.1", 4);
    SetRow(rig, 7); // 1 us/div
    TriggerMode = 0;
    rig.main->RunButton_Click();
    RunFor(rig, 2500);
    QVERIFY(sim.calls.value("GetTriggeredStatus") > 0); // a trigger try ran

    ChannelOn[2] = true;
    const int readsBefore = sim.calls.value("GetBufferBlocksMultiChan");
    RunFor(rig, 600);
    QVERIFY2(sim.calls.value("GetBufferBlocksMultiChan") - readsBefore >= 3,
             "no record completed after the channel was switched on");
}

void TestAcquisitionSim::restartBeginsANewCapture_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("single");
    QTest::newRow("400 ms/div, stop and run") << 24 << false;
    QTest::newRow("400 ms/div, stop and single") << 24 << true;
    QTest::newRow("4 s/div, stop and run") << 27 << false;
    QTest::newRow("4 s/div, stop and single") << 27 << true;
}

// A roll capture takes the record's whole time (12 s or 120 s here). A stop and run, or a
// single, starts a new one at the next tick, as a module started again does.
void TestAcquisitionSim::restartBeginsANewCapture()
{
    QFETCH(int, row);
    QFETCH(bool, single);
    AcqRig rig(0xF, 0xF);
    SimLibraryDriver sim;
    Driver = &sim;
    OpenStack(sim, "modules=4", 1);
    TriggerMode = 2; // free run
    SetRow(rig, row);
    rig.main->RunButton_Click();
    // 20 samples take 80 ms at 400 ms/div and 800 ms at 4 s/div.
    QVERIFY(RunUntil(rig, [] { return KorvaneX7Drvr_GetSamplesSinceTrigger(1) > 20; }, 10000));
    const int taken = KorvaneX7Drvr_GetSamplesSinceTrigger(1);

    rig.main->RunButton_Click(); // stop
    if (single)
        emit rig.button("OnceButton")->Click();
    else
        rig.main->RunButton_Click();
    const int starts = sim.calls.value("AcquisitionStart");
    rig.tick();
    QVERIFY2(sim.calls.value("AcquisitionStart") > starts, "no capture started in the first tick");
    QVERIFY(rig.probe().CaptureActive);
    QVERIFY(KorvaneX7Drvr_GetAcquistionState(1) != 0);
    QVERIFY(KorvaneX7Drvr_GetSamplesSinceTrigger(1) < taken);
}

// A free-running roll capture reports no trigger for its first half; after about 1.5 s the
// tick ends it as a free run, once, and then waits for it to complete.
void TestAcquisitionSim::longFreeRunIsEndedOnce()
{
    AcqRig rig(0xF, 0xF);
    SimLibraryDriver sim;
    Driver = &sim;
    OpenStack(sim, "modules=4", 1);
    TriggerMode = 2;
    SetRow(rig, 24); // 400 ms/div: a 12 s record
    rig.main->RunButton_Click();
    const int ends = sim.calls.value("AcquisitionEnd");
    RunFor(rig, 3000);
    QVERIFY(rig.probe().AutoTicks >= 6);
    QVERIFY2(sim.calls.value("AcquisitionEnd") - ends <= 4,
             qPrintable(QStringLiteral("%1 ends").arg(sim.calls.value("AcquisitionEnd") - ends)));
}

QTEST_MAIN(TestAcquisitionSim)
#include "test_acquisition_sim.moc"
