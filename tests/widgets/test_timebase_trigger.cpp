// Timebase rows and the trigger controls of the main window against a
// recording driver.
#include "AcqRig.h"
#include "PlotCanvas.h"
#include "TimeBaseTable.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/cDIBSection.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QLabel>
#include <QtTest>

using namespace Korvane_Global;

namespace {
// Keeps the order and any repeats of the clock and ratio calls, so a comparison with the result
// also fails on a call sent twice or for the channels in the wrong order.
QStringList TimebaseCalls(const AcqRecordingDriver &d)
{
    QStringList out;
    for (const QString &c : d.calls)
        if (c.startsWith("SetBaseAdcClk") || c.startsWith("SetDecimationRatio"))
            out << c;
    return out;
}
// Turns the timebase knob to a row as the user or the settings restore does: the
// knob raises its own text events; a row equal to the knob's value is applied by a
// direct call, as the restore does.
QString Select(Korvane_Main *m, int row)
{
    // Stays empty unless the direct emit below fills it through the signal's text argument.
    QString text;
    if (m->TimeBaseKnob->KnobValue() != row)
        m->TimeBaseKnob->setKnobValue(row);
    else
        emit m->TimeBaseKnob->KnobXlateValue(row, text);
    // The knob's own stored text wins; the local one is the fallback when the knob holds none.
    return m->TimeBaseKnob->KnobXlatedValue().isEmpty() ? text : m->TimeBaseKnob->KnobXlatedValue();
}
// For calls whose number of repeats is not part of what a test checks. The first of each stays in
// place, so channel order is still compared.
QStringList Unique(QStringList l)
{
    l.removeDuplicates();
    return l;
}
} // namespace

// Drives the main window through its knobs, buttons and handlers, then compares the driver's call
// log, the widgets and the global acquisition state. Each test builds its own AcqRig, whose
// channel masks work bit by bit: 0x5 leads to calls for channels 1 and 3, 0x6 for 2 and 3.
// Running, TriggerMode, RISMode and the like are globals and not members of the rig, so a test
// sets those it depends on before it acts. The call log is usually cleared just before the step
// under test.
class TestTimebaseTrigger : public QObject {
    Q_OBJECT
private slots:
    void rowChange_data();
    void rowChange();
    void intervalText_data();
    void intervalText();
    void modeLabel();
    void risEntryAndExit();
    void risReselectKeepsMode();
    void risGridPreparedFromRecord();
    void cursorClamp();
    void stopRescale_data();
    void stopRescale();
    void runStartReappliesDelay();
    void stopFreezesValues();
    void trigModeCycle();
    void freeModeCondition();
    void pretrigger_data();
    void pretrigger();
    void pretriggerSendsAfterClamp_data();
    void pretriggerSendsAfterClamp();
    void plotClickSetsLevel_data();
    void plotClickSetsLevel();
    void levelChange();
    void risExitKeepsMinimumDelay();
    void autoTriggerCounters_data();
    void autoTriggerCounters();
    void onceButton_data();
    void onceButton();
};

void TestTimebaseTrigger::rowChange_data()
{
    // A row change sends just the setting that differs between the two rows, for channel 1 and
    // then 2. Where neither differs the list is empty, though the capture end and the RIS flag are
    // still expected.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("roll");
    QTest::addColumn<double>("stretch");
    QTest::newRow("9 to 10: clock only") << 9 << 10 << QStringList{"SetBaseAdcClk(1,10)", "SetBaseAdcClk(2,10)"}
                                         << false << 1.0;
    QTest::newRow("12 to 13: ratio only") << 12 << 13
                                          << QStringList{"SetDecimationRatio(1,10)", "SetDecimationRatio(2,10)"}
                                          << false << 1.0;
    QTest::newRow("21 to 22: ratio, roll begins")
        << 21 << 22 << QStringList{"SetDecimationRatio(1,10000)", "SetDecimationRatio(2,10000)"} << true << 1.0;
    QTest::newRow("7 to 8: same clock and ratio") << 7 << 8 << QStringList{} << false << 1.0;
    // Row 5 stretches the display by 10 but is not yet a RIS row, so the flag sent is still 0; row
    // 4 is where RIS starts.
    QTest::newRow("8 to 5") << 8 << 5 << QStringList{} << false << 10.0;
}

void TestTimebaseTrigger::rowChange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, calls);
    QFETCH(bool, roll);
    QFETCH(double, stretch);
    AcqRig rig(0x3, 0x3);
    // A stopped scope would leave DisplayStale and RunTimer off after a row change, as stopRescale
    // shows.
    Running = true;
    Select(rig.main, from);
    // Drops the calls made on the way to the starting row, so the log holds the second change
    // alone.
    rig.drv.calls.clear();
    Select(rig.main, to);
    QCOMPARE(TimebaseCalls(rig.drv), calls);
    QCOMPARE(RollMode, roll);
    QCOMPARE(HorizStretch, stretch);
    // Every call ends the captures and sends the RIS flag.
    QCOMPARE(Unique(rig.drv.named("AcquisitionEnd")), (QStringList{"AcquisitionEnd(1)", "AcquisitionEnd(2)"}));
    QCOMPARE(Unique(rig.drv.named("SetRISMode")), (QStringList{"SetRISMode(1,0)", "SetRISMode(2,0)"}));
    // The same 19 is expected after a run start, a trigger mode click and a level change.
    QCOMPARE(rig.probe().AutoArm, 19);
    QVERIFY(DisplayStale);
    QVERIFY(rig.main->RunTimer->isActive());
}

void TestTimebaseTrigger::intervalText_data()
{
    // Intervals are rounded to whole units: 6.667 ns reads 7ns and 333.3 us reads 333us. As a
    // float, 1e-6f lies slightly under one millionth, so the boundary row makes sure that it reads
    // 1us and not 1000ns.
    QTest::addColumn<float>("period");
    QTest::addColumn<QString>("text");
    QTest::newRow("7ns") << 6.667e-9f << "7ns";
    QTest::newRow("20ns") << 2e-8f << "20ns";
    QTest::newRow("333us") << 3.333e-4f << "333us";
    QTest::newRow("1us boundary") << 1e-6f << "1us";
    QTest::newRow("40ms") << 0.04f << "40ms";
    QTest::newRow("2s") << 2.0f << "2s";
}

void TestTimebaseTrigger::intervalText()
{
    QFETCH(float, period);
    QFETCH(QString, text);
    QCOMPARE(TimeBaseTable::IntervalText(period), text);
}

void TestTimebaseTrigger::modeLabel()
{
    AcqRig rig(0x1, 0x1);
    // Has to be set before the row is selected, since the label text is built during the change.
    rig.drv.periodCurrent = 6.667e-9f;
    QCOMPARE(Select(rig.main, 6), QStringLiteral("400ns/div"));
    QCOMPARE(FindControl<QLabel>(rig.main, "AcqModeLabel")->text(),
             QStringLiteral("Acquistion mode: Single-shot (sample interval: 7ns, refresh mode)"));
    rig.drv.periodCurrent = 2.0f;
    QCOMPARE(Select(rig.main, 27), QStringLiteral("4s/div"));
    QCOMPARE(FindControl<QLabel>(rig.main, "AcqModeLabel")->text(),
             QStringLiteral("Acquistion mode: Single-shot (sample interval: 2s, roll mode)"));
    // The driver's period is still 2 s here, yet the RIS label has to show an effective interval
    // of 1ns.
    QCOMPARE(Select(rig.main, 0), QStringLiteral("4ns/div"));
    QCOMPARE(FindControl<QLabel>(rig.main, "AcqModeLabel")->text(),
             QStringLiteral("Acquistion mode: RIS (repetitive inputs, norm trig only, effective sample interval: 1ns)"));
    QCOMPARE(HorizStretch, 25.0);
}

void TestTimebaseTrigger::risEntryAndExit()
{
    AcqRig rig(0x1, 0x1);
    Select(rig.main, 5);
    // Free mode, set straight into the global after row 5 is in force, so that entering RIS has a
    // mode to replace and leaving it has one to bring back.
    TriggerMode = 2;
    rig.drv.calls.clear();
    Select(rig.main, 4);
    QVERIFY(RISMode);
    QCOMPARE(TriggerMode, 1);
    QCOMPARE(rig.button("TrigModeButton")->ButtonCaption(), QStringLiteral("norm"));
    // Knob colours hold red in the lowest byte, so this is pure red, the mark of RIS.
    QCOMPARE(rig.main->TimeBaseKnob->KnobFillColor(), 0x0000FF);
    QCOMPARE(Unique(rig.drv.named("SetRISMode")), QStringList{"SetRISMode(1,1)"});
    // Norm is sent as -1; free and auto are both sent as 0.
    QCOMPARE(Unique(rig.drv.named("SetNormTrig")), QStringList{"SetNormTrig(1,-1)"});
    QCOMPARE(TrigStatus, -1);   // norm in RIS does not mark the trigger
    if (auto *horz = HorzTab(); horz && horz->DelayKnob)
        QCOMPARE(horz->DelayKnob->KnobValue(), horz->DelayKnob->KnobMin());

    // The skin under the knob: red 0xF0, green 0x50, blue 0x40.
    QImage skin(rig.main->size(), QImage::Format_RGB32);
    skin.fill(QColor(0xF0, 0x50, 0x40));
    cDIBSection dib;
    dib.CreateFromPicture(skin);
    // SkinDIB now points at a local object, so it is set just for the row change that reads it.
    SkinDIB = &dib;
    rig.drv.calls.clear();
    Select(rig.main, 5);
    // Cleared before the next comparison, because a failed QCOMPARE returns from the function at
    // once and would leave the global pointing at a destroyed dib.
    SkinDIB = nullptr;
    // Leaving RIS gives the knob its skin colour again, each part raised by 0x20 up to 255.
    QCOMPARE(rig.main->TimeBaseKnob->KnobFillColor(), 0x6070FF);
    QVERIFY(!RISMode);
    QCOMPARE(TriggerMode, 2);   // the mode in force on entry comes back
    QCOMPARE(rig.button("TrigModeButton")->ButtonCaption(), QStringLiteral("free"));
    QCOMPARE(Unique(rig.drv.named("SetRISMode")), QStringList{"SetRISMode(1,0)"});
    QCOMPARE(Unique(rig.drv.named("SetNormTrig")), QStringList{"SetNormTrig(1,0)"});
}

// Norm is forced on entry to RIS alone. A move from row 4 to row 2 stays inside RIS, so a mode
// chosen there by the user has to survive it.
void TestTimebaseTrigger::risReselectKeepsMode()
{
    AcqRig rig(0x1, 0x1);
    Select(rig.main, 4);
    QCOMPARE(TriggerMode, 1);
    emit rig.button("TrigModeButton")->Click();   // the user moves on to free inside RIS
    QCOMPARE(TriggerMode, 2);
    Select(rig.main, 2);
    QCOMPARE(TriggerMode, 2);
    QCOMPARE(HorizStretch, 5.0);
}

void TestTimebaseTrigger::risGridPreparedFromRecord()
{
    AcqRig rig(0x3, 0x3);
    Running = true;
    Select(rig.main, 6);
    // A ramp makes every sample name its own index, so the values found later tell where they were
    // taken from. Channel 2 gets the negative ramp to tell the two apart.
    for (int i = 0; i <= WaveDataLast; ++i) {
        WaveData[1][i] = float(i);
        WaveData[2][i] = float(-i);
    }
    Select(rig.main, 3);
    // Each old sample now fills 20 neighbouring places: 0 to 19 hold sample 0, 20 to 39 hold
    // sample 1, and 2980 to 2999 hold sample 149. The indexes chosen are the edges of such groups.
    for (int i : {0, 19, 20, 39, 2980, 2999})
        QCOMPARE(WaveData[1][i], float(i / 20));
    QCOMPARE(WaveData[2][2999], -2999.0f);   // the other rows are left as they are
    // Within RIS the grid is not prepared again.
    WaveData[1][25] = 77;
    // Preparing the grid a second time would overwrite the 77 planted in the middle of a group.
    Select(rig.main, 2);
    QCOMPARE(WaveData[1][25], 77.0f);
}

void TestTimebaseTrigger::cursorClamp()
{
    AcqRig rig(0x1, 0x1);
    Running = true;
    rig.drv.periodCurrent = 1e-6f;
    // The float is widened in the same way as the driver's period; the double literal 1e-6 is a
    // slightly different number and would shift the expected positions.
    const double p = double(1e-6f);
    // With 3000 samples the last one is at 2999 * p. The first cursor is one sample past it and is
    // brought back to 2990 * p; the other two lie inside the record.
    VertCursorPos = {3000 * p, 100 * p, 2999 * p};
    Select(rig.main, 12);
    QCOMPARE(VertCursorPos[0], 2990 * p);
    QCOMPARE(VertCursorPos[1], 100 * p);
    QCOMPARE(VertCursorPos[2], 2999 * p);   // on the last sample: stays
}

void TestTimebaseTrigger::stopRescale_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<float>("stopped");
    QTest::addColumn<float>("current");
    QTest::addColumn<double>("rescale");
    // The factor is the period at the stop divided by the period now: 1e-6 / 2e-6 = 0.5.
    QTest::newRow("twice the period: half") << false << 1e-6f << 2e-6f << 0.5;
    // The quotient would be 1e-9 and is raised to the floor. The expected value is the widened
    // float 0.001f, because QCOMPARE on doubles is fine enough to tell it from 0.001.
    QTest::newRow("floor 0.001") << false << 1e-9f << 1.0f << double(0.001f);
    QTest::newRow("running: 1") << true << 1e-6f << 2e-6f << 1.0;
}

void TestTimebaseTrigger::stopRescale()
{
    QFETCH(bool, running);
    QFETCH(float, stopped);
    QFETCH(float, current);
    QFETCH(double, rescale);
    AcqRig rig(0x1, 0x1);
    Running = running;
    // Both periods must be in place before the row is selected, since the factor is worked out
    // during that change.
    SamplePeriodAtStop = stopped;
    rig.drv.periodCurrent = current;
    Select(rig.main, 15);
    QCOMPARE(StopRescale, rescale);
    // While stopped, a row change rescales the kept record; it neither marks the display stale nor
    // starts the run timer.
    QCOMPARE(DisplayStale, running);
    QCOMPARE(rig.main->RunTimer->isActive(), running);
}

void TestTimebaseTrigger::runStartReappliesDelay()
{
    // The delay in seconds depends on the period: a run start hands the horizontal
    // tab the period of the setting in force, not the stopped record's.
    AcqRig rig(0x1, 0x1);
    rig.drv.periodCurrent = 2e-8f;
    // Far from the running 2e-8, so the stopped and the running period cannot be confused.
    SamplePeriodAtStop = 1.0;
    auto *horz = HorzTab();
    QVERIFY(horz);
    rig.main->RunButton_Click();
    QVERIFY(Running);
    QVERIFY(rig.main->RunTimer->isActive());
    QCOMPARE(rig.probe().AutoArm, 19);
    QCOMPARE(rig.drv.named("SetNormTrig"), QStringList{"SetNormTrig(1,0)"});
    // Every SetTriggerDelay sent after the start uses the running period.
    bool started = false;
    for (const QString &c : rig.drv.calls) {
        // SetNormTrig marks the start of the run in the log. Period queries logged before it are
        // not judged; after it, one with 0 as its first argument fails the test.
        if (c.startsWith("SetNormTrig"))
            started = true;
        if (started && c.startsWith("GetSamplePeriod"))
            QVERIFY2(!c.startsWith("GetSamplePeriod(0,"), qPrintable(c));
    }
}

void TestTimebaseTrigger::stopFreezesValues()
{
    // Channels 1 and 3 with a gap between them, so the stop has to end the captures by mask and
    // not by counting upwards.
    AcqRig rig(0x5, 0x5);
    rig.drv.periodCurrent = 4e-8f;
    // The same button starts and stops: this click begins the run and the one after the log is
    // cleared ends it.
    rig.main->RunButton_Click();
    for (int i = 0; i <= WaveDataLast; ++i)
        WaveData[1][i] = 3.0f;
    // Makes the stop flatten the displayed record. The 3.0 must therefore be copied to
    // StoppedWaveData before WaveData is overwritten.
    DisplayStale = true;
    rig.drv.calls.clear();
    rig.main->RunButton_Click();
    QVERIFY(!Running);
    QCOMPARE(rig.button("RunButton")->ButtonCaption(), QStringLiteral("stopped"));
    QCOMPARE(rig.drv.named("AcquisitionEnd"), (QStringList{"AcquisitionEnd(1)", "AcquisitionEnd(3)"}));
    // The period in force is kept at the stop; later row changes are scaled against it.
    QCOMPARE(SamplePeriodAtStop, double(4e-8f));
    QCOMPARE(int(StoppedWaveData.size()), 7);
    QCOMPARE(int(StoppedWaveData[1].size()), 3000 + 72 + 1);
    QCOMPARE(StoppedWaveData[1][100], 3.0f);   // the copy keeps the record
    QCOMPARE(WaveData[1][100], 0.0f);          // the stale display shows flat lines at the offset
    QVERIFY(!rig.main->RunTimer->isActive());
}

void TestTimebaseTrigger::trigModeCycle()
{
    AcqRig rig(0x3, 0x3);
    TriggerMode = 0;
    TriggerType = 3;
    // The clicks lead from auto (0) to norm (1), free (2) and back to auto, so the loop index
    // picks the mode reached and not the mode left.
    const QStringList captions{"norm", "free", "auto"};
    const QList<int> norm{-1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        rig.drv.calls.clear();
        // Zeroed for every click, so the 19 must come from this click and not from the one before.
        rig.probe().AutoArm = 0;
        emit rig.button("TrigModeButton")->Click();
        QCOMPARE(rig.button("TrigModeButton")->ButtonCaption(), captions[i]);
        QCOMPARE(rig.drv.named("SetNormTrig"), (QStringList{QString("SetNormTrig(1,%1)").arg(norm[i]),
                                                            QString("SetNormTrig(2,%1)").arg(norm[i])}));
        QCOMPARE(rig.probe().AutoArm, 19);
        QCOMPARE(rig.main->TriggerStatusColour(), 0x808080);
        QVERIFY(rig.main->AutoTriggerTimer->isActive());
        // The pretrigger goes out only when the capture uses the trigger (norm).
        QCOMPARE(rig.drv.named("SetPreTrigDepth").size(), i == 0 ? 2 : 0);
    }
}

void TestTimebaseTrigger::freeModeCondition()
{
    AcqRig rig(0x1, 0x1);
    TriggerType = 1;
    // Starts in norm, so the next click reaches free, where the trigger condition does not apply
    // and its button shows a blank.
    TriggerMode = 1;
    emit rig.button("TrigModeButton")->Click();   // free
    QCOMPARE(rig.button("TrigTypeButton")->ButtonCaption(), QStringLiteral(" "));
    rig.drv.calls.clear();
    // In free mode a click on the condition is ignored: the stored 1 stays and the driver hears
    // nothing.
    emit rig.button("TrigTypeButton")->Click();
    QCOMPARE(TriggerType, 1);
    QVERIFY(rig.drv.calls.isEmpty());
    emit rig.button("TrigModeButton")->Click();   // auto: the stored condition shows, nothing sent
    QCOMPARE(rig.button("TrigTypeButton")->ButtonCaption(), QStringLiteral("1"));
    QVERIFY(rig.drv.named("SetTrigType").isEmpty());
    emit rig.button("TrigTypeButton")->Click();
    QCOMPARE(TriggerType, 2);
    QCOMPARE(rig.button("TrigTypeButton")->ButtonCaption(), QStringLiteral("2"));
    QCOMPARE(rig.drv.named("SetTrigType"), QStringList{"SetTrigType(1,2)"});
    // The last condition; the next click wraps round to 0.
    TriggerType = 3;
    emit rig.button("TrigTypeButton")->Click();
    QCOMPARE(TriggerType, 0);
}

void TestTimebaseTrigger::pretrigger_data()
{
    QTest::addColumn<int>("trigStatus");
    QTest::addColumn<float>("value");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("tip");
    QTest::newRow("half") << 1 << 0.5f << QStringList{"SetPreTrigDepth(1,0.5)"}
                          << "Current trigger position: 50.0%";
    // A full slider is pulled back to 0.99, and the driver, the tip and the slider itself must all
    // show the limited value.
    QTest::newRow("full becomes 0.99") << 1 << 1.0f << QStringList{"SetPreTrigDepth(1,0.99)"}
                                       << "Current trigger position: 99.0%";
    QTest::newRow("trigger not in use") << -1 << 0.25f << QStringList{} << "";
}

void TestTimebaseTrigger::pretrigger()
{
    QFETCH(int, trigStatus);
    QFETCH(float, value);
    QFETCH(QStringList, sent);
    QFETCH(QString, tip);
    AcqRig rig(0x1, 0x1);
    SliderControl1 *slider = rig.slider("PretriggerSlider");
    TrigStatus = trigStatus;
    // Emptied first, so the row with the trigger not in use can show that no tip was written.
    slider->setToolTip(QString());
    rig.drv.calls.clear();
    slider->setSliderValue(value);
    rig.main->PretriggerSlider_Change();   // the slider's own event, if it raised none
    QStringList got = rig.drv.named("SetPreTrigDepth");
    // Setting the slider may already have sent the value before the direct call sends it again, so
    // repeats are folded here; pretriggerSendsAfterClamp counts them.
    got.removeDuplicates();
    QCOMPARE(got, sent);
    QCOMPARE(slider->toolTip(), tip);
    if (trigStatus == 1 && value > 0.99f)
        QCOMPARE(slider->SliderValue(), 0.99f);
}

void TestTimebaseTrigger::pretriggerSendsAfterClamp_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("sent");
    QTest::newRow("inside: one send") << 0.5f << "SetPreTrigDepth(1,0.5)";
    QTest::newRow("at the limit: one send") << 0.99f << "SetPreTrigDepth(1,0.99)";
    QTest::newRow("full: the nested events and this call send") << 1.0f << "SetPreTrigDepth(1,0.99)";
}

void TestTimebaseTrigger::pretriggerSendsAfterClamp()
{
    // The clamp's own set raises the event again; the call that clamped still goes
    // on to send the clamped value, so every raise of the event sends once.
    QFETCH(float, value);
    QFETCH(QString, sent);
    AcqRig rig(0x1, 0x1);
    SliderControl1 *slider = rig.slider("PretriggerSlider");
    TrigStatus = -1;   // placed without sending
    slider->setSliderValue(value);
    // Confirms that 1.0 was really stored. With TrigStatus at -1 the limit was not applied, which
    // leaves the clamp to the call under test.
    QCOMPARE(slider->SliderValue(), value);
    TrigStatus = 1;
    rig.drv.calls.clear();
    // Attached after the slider is placed, so it counts just the events raised by the clamp.
    QSignalSpy raised(slider, &SliderControl1::Change);
    rig.main->PretriggerSlider_Change();
    // The limit itself is not clamped: 0.99f raises no further event and 1.0f does.
    QCOMPARE(raised.count() > 0, value > 0.99f);
    // One send for the direct call and one for every event raised inside it: no event gives one
    // entry, one event gives two equal ones.
    QCOMPARE(rig.drv.named("SetPreTrigDepth"), QStringList(QList<QString>(raised.count() + 1, sent)));
    QCOMPARE(slider->toolTip(),
             value > 0.99f ? QStringLiteral("Current trigger position: 99.0%")
                           : QStringLiteral("Current trigger position: ") +
                                 Platform::Format(double(value), QStringLiteral("0.0%")));
}

void TestTimebaseTrigger::plotClickSetsLevel_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("level");
    // The level is the height as a percentage of 126: 63 gives 50 and -126 gives -100. The small
    // 0.63 comes to about half a percent and lands on 0.
    QTest::newRow("half way up") << 1 << 63.0f << 50;
    QTest::newRow("small") << 1 << 0.63f << 0;
    QTest::newRow("bottom") << 1 << -126.0f << -100;
    QTest::newRow("just inside") << 1 << 126.6f << 100;
    // 127.5 comes to about 101, outside the knob's range, so the level stays at its starting 7;
    // 126.6 comes to about 100.5 and is still taken as 100.
    QTest::newRow("too high: ignored") << 1 << 127.5f << 7;
    QTest::newRow("right button: nothing") << 2 << 63.0f << 7;
}

void TestTimebaseTrigger::plotClickSetsLevel()
{
    QFETCH(int, button);
    QFETCH(float, y);
    QFETCH(int, level);
    AcqRig rig(0x1, 0x1);
    rig.knob("TriggerKnob")->setKnobValue(7);
    // Setting the knob may have touched the timer, so it is stopped to make its later state the
    // work of the click alone.
    rig.probe().TriggerLineTimer->stop();
    emit rig.main->MainPlotCanvas->MouseDown(button, 0, 10.0f, y);
    QCOMPARE(rig.knob("TriggerKnob")->KnobValue(), level);
    // The left button starts the line timer even when the height is out of range and the level is
    // left alone.
    QCOMPARE(rig.probe().TriggerLineTimer->isActive(), button == 1);
}

void TestTimebaseTrigger::levelChange()
{
    AcqRig rig(0x6, 0x6);
    rig.knob("TriggerKnob")->setKnobValue(-37);
    // Running beforehand, so the test can see that a change of level stops it. The timer starts
    // again in TriggerKnob_Done, when the knob is let go.
    rig.probe().TriggerLineTimer->start();
    rig.drv.calls.clear();
    // Raised directly: the knob raises the same event for a new value.
    rig.probe().AutoArm = 3;
    emit rig.knob("TriggerKnob")->Change();
    QCOMPARE(rig.drv.named("SetTrigThresh"), (QStringList{"SetTrigThresh(2,-37)", "SetTrigThresh(3,-37)"}));
    QCOMPARE(rig.probe().AutoArm, 19);
    QVERIFY(!rig.probe().TriggerLineTimer->isActive());   // the line stays while the knob moves
    rig.main->TriggerKnob_Done();
    QVERIFY(rig.probe().TriggerLineTimer->isActive());
    // Called directly to avoid waiting for the timeout. The handler stops its own timer, so the
    // line is dealt with once per release.
    rig.probe().TriggerLineTimer_Timer();
    QVERIFY(!rig.probe().TriggerLineTimer->isActive());
}

void TestTimebaseTrigger::risExitKeepsMinimumDelay()
{
    AcqRig rig(0x1, 0x1);
    auto *horz = HorzTab();
    QVERIFY(horz && horz->DelayKnob);
    Select(rig.main, 5);
    // A delay clearly away from the minimum. Entering RIS moves it to -32768, and leaving RIS
    // brings back the trigger mode but not this 100.
    horz->DelayKnob->setKnobValue(100);
    TriggerMode = 2;
    Select(rig.main, 4);
    QCOMPARE(horz->DelayKnob->KnobValue(), -32768);
    Select(rig.main, 5);
    QCOMPARE(TriggerMode, 2);
    QCOMPARE(horz->DelayKnob->KnobValue(), -32768);
}

void TestTimebaseTrigger::autoTriggerCounters_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ris");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("counters");   // AutoArm and AutoTicks after one period from 5
    QTest::addColumn<int>("rate");
    // The rate is four times the frames counted in one period: 3 gives 12. Both counters start at
    // 5 and either grow to 6 or fall to 0; norm, RIS and the demonstration each clear them,
    // whatever the other two are.
    QTest::newRow("auto grows") << 0 << false << false << 3 << 6 << 12;
    QTest::newRow("free grows") << 2 << false << false << 0 << 6 << 0;
    QTest::newRow("norm clears") << 1 << false << false << 1 << 0 << 4;
    QTest::newRow("RIS clears") << 0 << true << false << 0 << 0 << 0;
    QTest::newRow("demonstration clears") << 2 << false << true << 2 << 0 << 8;
}

void TestTimebaseTrigger::autoTriggerCounters()
{
    QFETCH(int, mode);
    QFETCH(bool, ris);
    QFETCH(bool, demo);
    QFETCH(int, frames);
    QFETCH(int, counters);
    QFETCH(int, rate);
    AcqRig rig(0x1, 0x1);
    TriggerMode = mode;
    RISMode = ris;
    DemoMode = demo;
    rig.probe().AutoArm = 5;
    rig.probe().AutoTicks = 5;
    rig.probe().FrameCount = frames;
    // One timer period, run by hand; the frame count is turned into a rate and then starts again
    // from 0.
    rig.probe().AutoTriggerTimer_Timer();
    QCOMPARE(rig.probe().LastFrameRate, rate);
    QCOMPARE(rig.probe().FrameCount, 0);
    QCOMPARE(rig.probe().AutoArm, counters);
    QCOMPARE(rig.probe().AutoTicks, counters);
    // The flag is global and outlives the rig, and onceButton does not set it for itself.
    DemoMode = false;
}

void TestTimebaseTrigger::onceButton_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("runningAfter");
    QTest::addColumn<bool>("pendingAfter");
    QTest::addColumn<int>("fill");
    QTest::newRow("stopped: one capture starts") << false << false << true << true << 0xFF00;
    QTest::newRow("pending while running: cancelled by stopping") << true << true << false << false << 0x808080;
    // The click looks at Running as well as at the pending flag: with a capture pending but the
    // scope stopped, it drops the request and starts an ordinary run.
    QTest::newRow("pending but stopped meanwhile: a continuous run starts")
        << false << true << true << false << 0x808080;
    QTest::newRow("running without one pending: nothing") << true << false << true << false << 0x808080;
}

void TestTimebaseTrigger::onceButton()
{
    QFETCH(bool, running);
    QFETCH(bool, pending);
    QFETCH(bool, runningAfter);
    QFETCH(bool, pendingAfter);
    QFETCH(int, fill);
    AcqRig rig(0x1, 0x1);
    // Started through the button, so that the caption and the run timer agree with Running before
    // the click under test.
    if (running)
        rig.main->RunButton_Click();
    QCOMPARE(Running, running);
    // Set after the run start, so that the start cannot alter the chosen combination. The fill
    // colour below is matched to it, because the last row expects the click to leave both as they
    // are.
    rig.probe().OncePending = pending;
    rig.button("OnceButton")->setButtonFillColor(pending ? 0xFF00 : 0x808080);
    emit rig.button("OnceButton")->Click();
    QCOMPARE(Running, runningAfter);
    QCOMPARE(rig.probe().OncePending, pendingAfter);
    QCOMPARE(rig.button("OnceButton")->ButtonFillColor(), fill);
    QCOMPARE(rig.button("RunButton")->ButtonCaption(),
             runningAfter ? QStringLiteral("running") : QStringLiteral("stopped"));
    // The run timer has to follow Running in all four cases, the one-capture run included.
    QCOMPARE(rig.main->RunTimer->isActive(), runningAfter);
}

QTEST_MAIN(TestTimebaseTrigger)
#include "test_timebase_trigger.moc"
