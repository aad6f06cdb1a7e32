// The horizontal tab: trigger channel choice, trigger delay in samples of the
// record's period, update rate to the acquisition timer, grip and settings.
#include <QtTest>

#include "FakeScopeDriver.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "Korvane_Tab1.h"
#include "Korvane_TabHorz.h"
#include "TabFixture.h"
#include "TestSupport.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QFrame>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <memory>

using namespace Korvane_Global;

namespace {
using Stored = QMap<QString, QString>;
// The literal is above INT_MAX, so the cast turns it into a negative int (-2147483633), the form
// in which fill colours are compared below.
constexpr int ButtonFace = int(0x8000000F);

// The cast gives null when the value widget is missing or is not a QLabel. The empty text returned
// then fails the comparison instead of crashing the test.
QString ShownText(KnobControl1 *knob)
{
    auto *label = qobject_cast<QLabel *>(knob->ValueTextWidget());
    return label ? label->text() : QString();
}

// Turns a mask such as "1011" into true, false, true, true. Entry 0 stands for channel 1, and a
// character other than '1' counts as not in use.
QList<bool> InUse(const QString &mask)
{
    QList<bool> out;
    for (QChar c : mask)
        out << (c == QLatin1Char('1'));
    return out;
}
} // namespace

// Each test moves a control or calls a handler on the horizontal tab, then checks three places
// that must agree: the global state, the widgets, and the calls recorded by the fake driver.
// init() and cleanup() run around every data row, so rows do not inherit channels, settings or
// calls from each other.
class TestHorzTab : public QObject, TestSupport::TabFixture<> {
    Q_OBJECT

    void useChannels(const QList<bool> &inUse)
    {
        // Channel numbers start at 1 and list positions at 0. value() returns false past the end,
        // so a short list leaves the remaining channels not in use; element 0 of the array is not
        // touched.
        for (int n = 1; n <= 4; ++n)
            ChannelInUse[size_t(n)] = inUse.value(n - 1);
    }

private slots:
    void init()
    {
        // The channel flags are set before the windows are built, so that the windows start with
        // all four in use. The recorded calls are cleared last, because triggerChannel() compares
        // the whole list and would otherwise see those made during building.
        beginTest();
        useChannels(InUse("1111"));
        buildWindows();
        SuppressUpdates = false;
        fake.clearCalls();
    }

    void cleanup()
    {
        endTest();
    }

    // ---------------------------------------------------------------- trigger channel

    void triggerChannel_data()
    {
        // The expected channel is the chosen one only if it lies in 1 to 4 and is in use;
        // otherwise it is the master. With mask "1100" and master 1, choosing 3 gives 1.
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<int>("master");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("expected");
        QTest::newRow("channel in use") << "1111" << 1 << 3 << 3;
        QTest::newRow("channel not in use gives the master") << "1100" << 1 << 3 << 1;
        QTest::newRow("forced channel is the master") << "0100" << 2 << 4 << 2;
        QTest::newRow("channel 0") << "1111" << 1 << 0 << 1;
        QTest::newRow("channel 9") << "1111" << 1 << 9 << 1;
    }
    void triggerChannel()
    {
        QFETCH(QString, inUse);
        QFETCH(int, master);
        QFETCH(int, chosen);
        QFETCH(int, expected);
        useChannels(InUse(inUse));
        MasterChannel = master;
        // Channels 1 to 4 are chosen with a real click, which also tests the button's connection.
        // 0 and 9 have no button here, so they go straight to the handler.
        if (chosen >= 1 && chosen <= 4) {
            ButtonControl1 *b = horz->TrigChanButton[size_t(chosen)];
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        } else {
            horz->TrigChanButton_Click(int16_t(chosen));
        }
        QCOMPARE(TriggerChannel, expected);
        // Every module, in use or not, is released before the new master is made.
        QStringList calls;
        for (int i = 1; i <= 4; ++i)
            calls << QStringLiteral("SetTrigMaster(%1,0)").arg(i);
        // For an expected channel 3 the list is (1,0), (2,0), (3,0), (4,0), (3,-1). The whole list
        // is compared, so an extra, missing or reordered driver call fails the row.
        calls << QStringLiteral("SetTrigMaster(%1,-1)").arg(expected);
        QCOMPARE(fake.calls, calls);
        // All four channels are checked, not just the new one, so a highlight left on the previous
        // channel is caught. The resting colour differs by place: ButtonFace on this tab, white on
        // the channel tabs.
        for (int i = 1; i <= 4; ++i) {
            const bool chosenOne = i == expected;
            QCOMPARE(horz->TrigChanButton[size_t(i)]->ButtonFillColor(), chosenOne ? ChannelColour[size_t(i)] : ButtonFace);
            QCOMPARE(tabs[size_t(i)]->TrigChanButton->ButtonFillColor(), chosenOne ? ChannelColour[size_t(i)] : 0xFFFFFF);
            // isHidden() reads the line's own flag, whereas isVisible() would also be false
            // whenever the tab's window is not on screen.
            QCOMPARE(!tabs[size_t(i)]->TriggerChannelLine->isHidden(), chosenOne);
        }
    }

    // The button on a channel's own tab must have the same effect as the one on the horizontal
    // tab: the global, the last driver call and the marker line all move to channel 4, which
    // init() left in use.
    void channelTabTrigButton()
    {
        ButtonControl1 *b = tabs[4]->TrigChanButton;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QCOMPARE(TriggerChannel, 4);
        QCOMPARE(fake.calls.last(), QStringLiteral("SetTrigMaster(4,-1)"));
        QVERIFY(!tabs[4]->TriggerChannelLine->isHidden());
    }

    // ---------------------------------------------------------------- trigger delay

    void delay_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("running");
        QTest::addColumn<float>("period");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("knobText");
        QTest::addColumn<QString>("sent");
        // The delay is (value + 32768) samples times the period. The maximum at 20 ns is 65535 *
        // 20e-9 = 0.0013107 s, shown as 1.311ms; the value -32767 is one sample, so 4 ns, and its
        // share of the range rounds to 0.0%.
        QTest::newRow("minimum") << -32768 << true << 20e-9f << "0.0ns" << "0.0%" << "0";
        QTest::newRow("maximum at 20 ns") << 32767 << true << 20e-9f << "1.311ms" << "100.0%" << "0.0013107";
        QTest::newRow("middle at 1 us") << 0 << true << 1e-6f << "32.768ms" << "50.0%" << "0.032768";
        QTest::newRow("one sample at 4 ns") << -32767 << true << 4e-9f << "4.0ns" << "0.0%" << "4e-09";
        QTest::newRow("maximum at 400 us") << 32767 << true << 400e-6f << "26.214s" << "100.0%" << "26.214";
        QTest::newRow("stopped: the frozen record's period") << 0 << false << 2e-6f << "65.536ms" << "50.0%" << "0.065536";
    }
    void delay()
    {
        QFETCH(int, value);
        QFETCH(bool, running);
        QFETCH(float, period);
        QFETCH(QString, label);
        QFETCH(QString, knobText);
        QFETCH(QString, sent);
        // Channel 2 is left out, so the delay is expected at modules 1, 3 and 4 only.
        useChannels(InUse("1011"));
        Running = running;
        // The period that must not be used is set to a full second. If the code read the wrong
        // one, the middle position would give 32768 s instead of milliseconds.
        if (running) {
            fake.samplePeriod = period;
            SamplePeriodAtStop = 1.0;
        } else {
            fake.samplePeriod = 1.0f;
            SamplePeriodAtStop = double(period);
        }
        horz->DelayKnob->setKnobValue(value);
        QCOMPARE(horz->DelayLabel->text(), label);
        QCOMPARE(ShownText(horz->DelayKnob), knobText);
        // The period is widened from the same float the fake holds. A double literal such as 20e-9
        // could differ from it by more than QCOMPARE allows for doubles.
        QCOMPARE(TriggerDelay, (double(value) + 32768.0) * double(period));
        // Only the first three calls are compared, one for each channel in use and in channel
        // order.
        QCOMPARE(fake.callsOf("SetTriggerDelay").mid(0, 3),
                 (QStringList{"SetTriggerDelay(1," + sent + ")", "SetTriggerDelay(3," + sent + ")",
                              "SetTriggerDelay(4," + sent + ")"}));
    }

    // The knob holds a number of samples, not a time. 1500 samples are 1.5 ms at 1 us and must
    // become 3 ms at 2 us, with the knob left where it is.
    void timebaseChangeKeepsTheSamples()
    {
        Running = true;
        fake.samplePeriod = 1e-6f;
        horz->DelayKnob->setKnobValue(-32768 + 1500);
        QCOMPARE(horz->DelayLabel->text(), QStringLiteral("1.500ms"));
        fake.clearCalls();
        fake.samplePeriod = 2e-6f;      // the timebase handler changed the period
        // The knob's value has not changed, so the handler is called directly to work out the
        // delay again from the new period.
        horz->DelayKnob_Change();
        QCOMPARE(horz->DelayLabel->text(), QStringLiteral("3.000ms"));
        QCOMPARE(fake.callsOf("SetTriggerDelay").value(0), QStringLiteral("SetTriggerDelay(1,0.003)"));
    }

    // ---------------------------------------------------------------- update rate

    void updateRate_data()
    {
        // The interval is 10 ms plus 1000 ms times the slider position: 0.05 gives 60 and 1.0
        // gives 1010. It does not reach 0, even at the top.
        QTest::addColumn<float>("position");
        QTest::addColumn<int>("interval");
        QTest::newRow("top") << 0.0f << 10;
        QTest::newRow("one step") << 0.05f << 60;
        QTest::newRow("middle") << 0.5f << 510;
        QTest::newRow("bottom") << 1.0f << 1010;
    }
    void updateRate()
    {
        QFETCH(float, position);
        QFETCH(int, interval);
        // No row expects this value, so a slider that fails to set the interval cannot pass by
        // luck.
        MainForm->RunTimer->setInterval(12345);
        horz->UpdateRateSlider->setSliderValue(position);
        QCOMPARE(MainForm->RunTimer->interval(), interval);
    }

    // The docking timer restarts with the acquisition timer: with a 10 ms tick it
    // falls due with every fifth tick, in the same wake of the event loop.
    void updateRateKeepsTheDockingTimerWithTheTicks()
    {
        QCOMPARE(MainForm->TabTimer->timerType(), Qt::PreciseTimer);
        // The long interval keeps the acquisition tick from firing during the wait below.
        MainForm->RunTimer->setInterval(12345);
        MainForm->TabTimer->start();
        MainForm->StartRunTimer();
        // The docking timer's phase moves away from a restart of the tick alone.
        QTRY_VERIFY_WITH_TIMEOUT(MainForm->TabTimer->remainingTime() <= 44, 5000);
        // If only the acquisition timer restarted here, the docking timer would have at most 44 ms
        // left against 10 ms, a gap of 34, outside the accepted 37 to 43.
        horz->UpdateRateSlider->setSliderValue(0.0f);
        // Both times are read together and before the stops, since remainingTime() is -1 for a
        // stopped timer. With both restarted, about 10 and 50 ms remain, hence the 40 below.
        const int run = MainForm->RunTimer->remainingTime(), tab = MainForm->TabTimer->remainingTime();
        MainForm->RunTimer->stop();
        MainForm->TabTimer->stop();
        QCOMPARE(MainForm->RunTimer->interval(), 10);
        QVERIFY2(std::abs(tab - run - 40) <= 3, qPrintable(QStringLiteral("tick in %1 ms, docking in %2 ms").arg(run).arg(tab)));
    }

    // ---------------------------------------------------------------- grip

    void grip_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("slidOut");
        QTest::newRow("left") << "left" << true;
        QTest::newRow("right") << "right" << true;
        // The second press of a double click is a double click, which this tab ignores.
        QTest::newRow("double") << "double" << true;
        // Only the left button double-clicks: two fast right presses toggle twice.
        QTest::newRow("right double") << "rightdouble" << false;
    }
    void grip()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, slidOut);
        // The native window handle exists only once the tab has been shown. The mouse events go to
        // that window, so the position is given in the tab's coordinates.
        horz->show();
        QVERIFY(QTest::qWaitForWindowExposed(horz));
        QWindow *w = horz->windowHandle();
        const QPoint p = horz->Image1->geometry().center();
        if (gesture == QLatin1String("double"))
            QTest::mouseDClick(w, Qt::LeftButton, {}, p);
        else if (gesture == QLatin1String("rightdouble"))
            QTest::mouseDClick(w, Qt::RightButton, {}, p);
        else
            QTest::mouseClick(w, gesture == QLatin1String("left") ? Qt::LeftButton : Qt::RightButton, {}, p);
        // An odd number of toggles leaves the tab slid out and an even number puts it back, which
        // is why a fast right pair expects false.
        QCOMPARE(TabSlidOut[18], slidOut);
    }

    // ---------------------------------------------------------------- settings

    void restore_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("trigger");
        // A missing update rate counts as position 0, so 10 ms, and not as the slider's design
        // position of 0.5.
        QTest::newRow("first run") << Stored{} << "1111" << 10 << -32768 << 1;
        QTest::newRow("stored") << Stored{{"UpdateRate", "0.25"}, {"DelayKnob", "0"}, {"TriggerChannel", "3"}} << "1111"
                                << 260 << 0 << 3;
        QTest::newRow("decimal comma") << Stored{{"UpdateRate", "0,5"}} << "1111" << 510 << -32768 << 1;
        QTest::newRow("stored channel not in use") << Stored{{"TriggerChannel", "4"}} << "1110" << 10 << -32768 << 1;
        QTest::newRow("trigger channel 0") << Stored{{"TriggerChannel", "0"}} << "0111" << 10 << -32768 << 2;
        QTest::newRow("trigger channel 9") << Stored{{"TriggerChannel", "9"}} << "1111" << 10 << -32768 << 1;
        // Text that is not a number falls back to the same defaults as a first run. A number
        // outside the range, as in the next row, leaves the control as it was, hence 510 ms there
        // and 10 ms here.
        QTest::newRow("unreadable") << Stored{{"UpdateRate", "fast"}, {"DelayKnob", "x"}, {"TriggerChannel", "two"}}
                                    << "1111" << 10 << -32768 << 1;
        // Ignored by the controls: the slider keeps its design position 0.5 (510 ms), the
        // knob its design value.
        QTest::newRow("out of range") << Stored{{"UpdateRate", "5"}, {"DelayKnob", "40000"}} << "1111" << 510 << -32768
                                      << 1;
        QTest::newRow("beyond 32 bits") << Stored{{"UpdateRate", "-1e30"}, {"DelayKnob", "1e12"}} << "1111" << 510
                                        << -32768 << 1;
        // Halves round to the even neighbour: 2.5 becomes 2, and 1.5 also becomes 2.
        QTest::newRow("fraction") << Stored{{"DelayKnob", "2.5"}, {"TriggerChannel", "1.5"}} << "1111" << 10 << 2 << 2;
    }
    void restore()
    {
        QFETCH(Stored, stored);
        QFETCH(QString, inUse);
        QFETCH(int, interval);
        QFETCH(int, delay);
        QFETCH(int, trigger);
        useChannels(InUse(inUse));
        // useChannels() sets only the flags, so the master is chosen here to match the mask:
        // channel 2 for "0111", otherwise 1.
        MasterChannel = ChannelInUse[1] ? 1 : 2;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            Platform::SaveSetting(SettingsAppName, QStringLiteral("HorzTabSettings"), it.key(), it.value());
        fake.samplePeriod = 1e-6f;
        Running = true;
        horz->RestoreTabSettings();
        QCOMPARE(MainForm->RunTimer->interval(), interval);
        QCOMPARE(horz->DelayKnob->KnobValue(), delay);
        QCOMPARE(TriggerChannel, trigger);
        // The trigger channel must be the last thing restored that reaches the driver; a delay
        // sent after it would fail this check.
        QCOMPARE(fake.calls.last(), QStringLiteral("SetTrigMaster(%1,-1)").arg(trigger));
        QCOMPARE(horz->DelayLabel->text(), Korvane_Global::FormatTimeValue((delay + 32768.0) * 1e-6));
    }

    void settingsRoundTrip()
    {
        horz->UpdateRateSlider->setSliderValue(0.35f);
        horz->DelayKnob->setKnobValue(1234);
        horz->TrigChanButton_Click(2);
        horz->Form_Unload();
        // The position is compared in the text form the program stores for a float, not with a
        // literal typed here.
        QCOMPARE(Platform::GetSetting(SettingsAppName, "HorzTabSettings", "UpdateRate", ""),
                 Platform::SingleToText(0.35f));
        QCOMPARE(Platform::GetSetting(SettingsAppName, "HorzTabSettings", "DelayKnob", ""), QStringLiteral("1234"));
        QCOMPARE(Platform::GetSetting(SettingsAppName, "HorzTabSettings", "TriggerChannel", ""), QStringLiteral("2"));
        // On disk once the close has flushed the store.
        Platform::FlushSettings();
        {
            // The file itself is read, which shows that the values have left memory.
            QFile f(Platform::SettingsFilePath(SettingsAppName));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            QVERIFY(text.contains("[HorzTabSettings]"));
            QVERIFY(text.contains("DelayKnob=1234"));
            QVERIFY(text.contains("TriggerChannel=2"));
        }

        // Imitates a second start. The old windows go before the state is reset, and the driver
        // and channels are set again before new windows are built.
        destroyWindows();
        ResetState();
        Driver = &fake;
        useChannels(InUse("1111"));
        buildWindows();
        horz->RestoreTabSettings();
        QCOMPARE(horz->UpdateRateSlider->SliderValue(), 0.35f);
        // 10 + 0.35 * 1000. As a float 0.35 is slightly too small, so cutting off the fraction
        // instead of rounding could give 359.
        QCOMPARE(MainForm->RunTimer->interval(), 360);
        QCOMPARE(horz->DelayKnob->KnobValue(), 1234);
        QCOMPARE(TriggerChannel, 2);
    }

    // Channel 3 is stored but only 1 and 2 are in use. Restoring falls back to the master, and
    // closing then saves that channel over the stored 3.
    void masterSavedWhenStoredChannelLeftTheStack()
    {
        Platform::SaveSetting(SettingsAppName, "HorzTabSettings", "TriggerChannel", "3");
        useChannels(InUse("1100"));
        horz->RestoreTabSettings();
        horz->Form_Unload();
        QCOMPARE(Platform::GetSetting(SettingsAppName, "HorzTabSettings", "TriggerChannel", ""), QStringLiteral("1"));
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestHorzTab)
#include "test_horztab.moc"
