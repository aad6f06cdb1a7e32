// The channel tab: scale queries and knob texts, what each control sends to its
// module, the stopped-record rescale with its zoom warning, the switches, identify,
// the grip, and the settings restore and save.
#include <QtTest>

#include "FakeScopeDriver.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "MainWindowProbe.h"
#include "Korvane_Tab1.h"
#include "Korvane_TabHorz.h"
#include "RecordingCanvas.h"
#include "TabFixture.h"
#include "TestFiles.h"
#include "platform/DebugLog.h"
#include "TestSupport.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>

using namespace Korvane_Global;

namespace {

using Stored = QMap<QString, QString>;

// The driver-side colours keep red in the low byte, so pure red is 0x0000FF and not the 0xFF0000
// of Qt's RGB notation. Platform::ToQColor converts them where a test compares with a palette.
constexpr int Red = 0x0000FF;
constexpr int Grey = 0x808080;

// A channel tab whose zoom warning goes to a recording canvas.
class RecordingTab : public Korvane_Tab1 {
public:
    using Korvane_Tab1::Korvane_Tab1;
    RecordingCanvas canvas{400, 300};
    int64_t printedAfterRedraw = -1;   // the main plot's redraw count at the last warning

protected:
    // Besides handing out the canvas, this notes how often the main plot had been drawn when the
    // tab asked for it. A test compares that number with the final PlotCount: if they are equal,
    // no later redraw has painted over the warning.
    PictureCanvas *ZoomWarningCanvas() override
    {
        printedAfterRedraw = MainWindowProbe(MainForm).PlotCount;
        return &canvas;
    }
};

// The cast gives null when the knob's text widget is not a QLabel. The result is then an empty
// string, so a comparison with an expected text fails cleanly instead of crashing.
QString ShownText(KnobControl1 *knob)
{
    auto *label = qobject_cast<QLabel *>(knob->ValueTextWidget());
    return label ? label->text() : QString();
}

// The calls that change a module: the redraws' queries (sample period, spectra) left out.
QStringList ModuleCalls(const FakeScopeDriver &fake)
{
    // The order of the calls is kept, since the tests compare the whole list and not just its
    // contents. An extra call, a missing one or two swapped ones all make a test fail.
    QStringList out;
    for (const QString &c : fake.calls)
        if (!c.startsWith(QLatin1String("Get")) && !c.startsWith(QLatin1String("FFT(")))
            out << c;
    return out;
}

// Sends a real press and release to the middle of the button, so the button's own mouse handling
// is tested too. Tests that call a _Click method directly skip that part.
void Click(ButtonControl1 *b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

} // namespace

// QObject has to stay the first base class, as moc requires it. The fixture supplies the tabs, the
// fake driver and the settings folder. Each private slot is a test, and a slot with the same name
// plus _data supplies its rows.
class TestChannelTab : public QObject, TestSupport::TabFixture<RecordingTab> {
    Q_OBJECT

    RecordingTab *tab(int n) { return tabs[size_t(n)]; }

    // The channel tabs in use restored as after a first run; then the calls so far
    // are forgotten.
    void restoreAll()
    {
        // Channels are counted from 1, here and in the global arrays. A channel not in use keeps
        // its tab but is not restored.
        for (int n = 1; n <= 4; ++n)
            if (ChannelInUse[size_t(n)])
                tab(n)->RestoreTabSettings();
        fake.clearCalls();
    }

private slots:
    // Qt Test runs this before every test function and again for every data row, so no row sees
    // what an earlier one left behind.
    void init()
    {
        beginTest();
        for (int n = 1; n <= 4; ++n) {
            // The flags and serials must be set before restoreAll(), which skips channels not in
            // use and looks up each calibration by serial. Tests further down rely on the names
            // made here, KX1 to KX4.
            ChannelInUse[size_t(n)] = true;
            ScopeSerial[size_t(n)] = QStringLiteral("KX%1").arg(n);
        }
        buildWindows();
        restoreAll();
        // Updates are let through only after the restore, so that each test starts with knobs that
        // act on a change and with the scope running.
        SuppressUpdates = false;
        Running = true;
    }

    // Qt Test calls this after each row even when a check failed, so the windows and the state are
    // always taken down.
    void cleanup()
    {
        endTest();
    }

    // ---------------------------------------------------------------- scale and texts

    void scaleQueries_data()
    {
        // The x10 probe multiplies the volts per division by ten: position 1 gives 0.3 V/div with
        // x1 and 3 V/div with x10. The text drops needless zeros, so 3.0 shows as 3V/div.
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("x10");
        QTest::addColumn<float>("voltsPerDiv");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 x1") << 0 << false << 0.03f << "0.03V/div";
        QTest::newRow("1 x1") << 1 << false << 0.3f << "0.3V/div";
        QTest::newRow("2 x1") << 2 << false << 3.0f << "3V/div";
        QTest::newRow("0 x10") << 0 << true << 0.3f << "0.3V/div";
        QTest::newRow("1 x10") << 1 << true << 3.0f << "3V/div";
        QTest::newRow("2 x10") << 2 << true << 30.0f << "30V/div";
    }
    void scaleQueries()
    {
        QFETCH(int, position);
        QFETCH(bool, x10);
        QFETCH(float, voltsPerDiv);
        QFETCH(QString, text);
        RecordingTab *t = tab(2);
        // The range first, then the probe: the knob's text follows the probe at once.
        t->VoltsKnob->setKnobValue(position);
        // Option 0 is the x1 probe and option 1 the x10 probe. The click goes through the option
        // button, so the tab's own handler must refresh the knob's text.
        t->ProbeType[x10 ? 1 : 0]->click();
        QCOMPARE(t->GetVoltsPerDiv(), voltsPerDiv);
        // For 3 V/div the expected step is 3 * 10 / 127 = 0.23622 V. The sum is done in double and
        // narrowed once at the end, since rounding at another point could change the last bit of
        // the float.
        QCOMPARE(t->GetVoltsPerADCStep(), float(double(voltsPerDiv) * 10.0 / 127.0));
        QCOMPARE(t->VoltsKnob->KnobXlatedValue(), text);
        QCOMPARE(ShownText(t->VoltsKnob), text);
        // The module still has the knob's range, whatever the probe.
        QCOMPARE(fake.callsOf("SetUpFrontEnd").last(), QStringLiteral("SetUpFrontEnd(2,%1,-1,0,0)").arg(position));
    }

    // The x10 probe chosen by the first-run restore is in force, so positions 0 and 2 mean 0.3 and
    // 30 V/div. Halves round to the even neighbour: 0.5 goes to 0, but 1.5 and 2.5 both go to 2.
    // 2.6 rounds to 3, which is past the last range, and the answer is then 0 V/div.
    void positionsOutsideTheTable_data()
    {
        QTest::addColumn<float>("position");
        QTest::addColumn<float>("voltsPerDiv");
        QTest::newRow("0.5 rounds to 0") << 0.5f << 0.3f;
        QTest::newRow("1.5 rounds to 2") << 1.5f << 30.0f;
        QTest::newRow("2.5 rounds to 2") << 2.5f << 30.0f;
        QTest::newRow("2.6 is no range") << 2.6f << 0.0f;
        QTest::newRow("-1 is no range") << -1.0f << 0.0f;
        QTest::newRow("7 is no range") << 7.0f << 0.0f;
    }
    void positionsOutsideTheTable()
    {
        QFETCH(float, position);
        QFETCH(float, voltsPerDiv);
        QCOMPARE(tab(1)->VoltsPerDivForPosition(position), voltsPerDiv);
    }

    // The knob counts from -127 to 127, and the module is sent a percentage, count / 1.27. So 64
    // counts down are -64 / 1.27 = -50.3937, shown with one decimal as -50.4%.
    void offsetKnob_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        QTest::newRow("top") << 127 << "100.0%" << "SetOffset(3,100)";
        QTest::newRow("one count") << 1 << "0.8%" << "SetOffset(3,0.787402)";
        QTest::newRow("half down") << -64 << "-50.4%" << "SetOffset(3,-50.3937)";
        QTest::newRow("bottom") << -127 << "-100.0%" << "SetOffset(3,-100)";
        // The knob already stands at 0 here. As restoreAll() cleared the calls, last() needs a new
        // one to find: writing the value a knob already holds must still send it.
        QTest::newRow("zero") << 0 << "0.0%" << "SetOffset(3,0)";
    }
    void offsetKnob()
    {
        QFETCH(int, value);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        RecordingTab *t = tab(3);
        t->OffsetKnob->setKnobValue(value);
        QCOMPARE(ShownText(t->OffsetKnob), shown);
        // GetOffset() gives the knob's count and not the percentage: 127 at the top, where the
        // module receives 100.
        QCOMPARE(t->GetOffset(), float(value));
        QCOMPARE(fake.callsOf("SetOffset").last(), sent);
        // Turning the offset must not send the front end again. The volts knob, by contrast, sends
        // both the front end and the offset.
        QVERIFY(!fake.called("SetUpFrontEnd"));
    }

    // ---------------------------------------------------------------- driver calls

    void driverCalls_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("calls");
        // A value written to a visible knob raises its change twice (the value, then the layout).
        const QStringList volts = {"SetUpFrontEnd(1,1,-1,0,0)", "SetOffset(1,0)"};
        QTest::newRow("volts knob") << "volts" << (volts + volts);
        // The coupling rows show how the front end call carries it: the third argument is -1 for
        // DC, the fourth is -1 for GND, and both are 0 for AC. The flags use -1 for on, not 1.
        QTest::newRow("GND") << "gnd" << QStringList{"SetUpFrontEnd(1,0,0,-1,0)"};
        QTest::newRow("AC") << "ac" << QStringList{"SetUpFrontEnd(1,0,0,0,0)"};
        QTest::newRow("DC") << "dc" << QStringList{"SetUpFrontEnd(1,0,-1,0,0)"};
        QTest::newRow("probe x1: compensation off, nothing else")
            << "x1" << QStringList{"SetCalSource(1,0)"};
        QTest::newRow("compensation on, off") << "cmp2" << QStringList{"SetCalSource(1,1)", "SetCalSource(1,0)"};
        QTest::newRow("grip turns compensation off") << "cmp grip" << QStringList{"SetCalSource(1,1)", "SetCalSource(1,0)"};
        // All four modules are released before the chosen one is made master, so there are never
        // two masters at once. A call list in another order fails.
        QTest::newRow("trig") << "trig" << QStringList{"SetTrigMaster(1,0)", "SetTrigMaster(2,0)", "SetTrigMaster(3,0)",
                                                       "SetTrigMaster(4,0)", "SetTrigMaster(1,-1)"};
        // Bandwidth limit, spectrum, inversion and channel on or off change only how the record is
        // shown, so no module call may come from them. Queries made by the redraws are left out by
        // ModuleCalls().
        QTest::newRow("display switches tell the module nothing") << "switches" << QStringList{};
    }
    void driverCalls()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, calls);
        RecordingTab *t = tab(1);
        t->show();   // a knob lays itself out when shown, which re-applies its value
        QVERIFY(QTest::qWaitForWindowExposed(t));
        // Showing the tab has just made the knobs send their values again. Those calls must go
        // before the action runs, or they would be counted as its own.
        fake.clearCalls();
        // The lambdas capture by reference, which is fine because they run inside this function
        // while t is alive.
        const QMap<QString, std::function<void()>> actions = {
            {"volts", [&] { t->VoltsKnob->setKnobValue(1); }},
            {"gnd", [&] { t->Coupling[2]->click(); }},
            {"ac", [&] { t->Coupling[0]->click(); }},
            {"dc", [&] { t->Coupling[1]->click(); }},
            {"x1", [&] { t->ProbeType[0]->click(); }},
            {"cmp2", [&] { Click(t->CalSourceButton); Click(t->CalSourceButton); }},
            {"cmp grip", [&] { Click(t->CalSourceButton); QTest::mouseClick(t->Image1, Qt::LeftButton); }},
            {"trig", [&] { Click(t->TrigChanButton); }},
            {"switches", [&] {
                 Click(t->BWLimitButton);
                 Click(t->FFTButton);
                 Click(t->InvertButton);
                 Click(t->ChannelOnButton);
             }},
        };
        // The map is const, so an unknown name gives an empty std::function, and calling that
        // throws. A row with a misspelt action can therefore not pass by doing nothing.
        actions[action]();
        QCOMPARE(ModuleCalls(fake), calls);
    }

    void switches_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("onColour");
        QTest::newRow("bw") << "BWLimitButton" << Red;
        QTest::newRow("fft") << "FFTButton" << Red;
        QTest::newRow("inv") << "InvertButton" << Red;
        QTest::newRow("on") << "ChannelOnButton" << 0xF71BFF;   // channel 3's colour
    }
    void switches()
    {
        QFETCH(QString, button);
        QFETCH(int, onColour);
        RecordingTab *t = tab(3);
        auto *b = t->findChild<ButtonControl1 *>(button);
        QVERIFY(b);
        // Each button is paired with the global flag it must flip, so that one test body serves
        // all four. The pointers refer to channel 3, the tab under test.
        const std::map<QString, bool *> table = {{"BWLimitButton", &ChannelBWLimit[3]},
                                                 {"FFTButton", &ChannelFFT[3]},
                                                 {"InvertButton", &ChannelInvert[3]},
                                                 {"ChannelOnButton", &ChannelOn[3]}};
        bool *entry = table.at(button);
        // The starting state is read rather than assumed: after a first-run restore the channel is
        // on, while the other three switches are off.
        const bool before = *entry;
        DisplayStale = false;
        b->show();
        Click(b);
        QCOMPARE(*entry, !before);
        QCOMPARE(b->ButtonFillColor(), *entry ? onColour : Grey);
        // Of the four switches only the bandwidth limit marks the display as stale. The flag was
        // cleared just before the click, so a true value can only come from the click.
        QCOMPARE(DisplayStale, button == QLatin1String("BWLimitButton"));
        // A second click must undo the first in both the flag and the colour, which shows that the
        // button toggles and does not merely set.
        Click(b);
        QCOMPARE(*entry, before);
        QCOMPARE(b->ButtonFillColor(), *entry ? onColour : Grey);
        QVERIFY(!fake.called("SetUpFrontEnd"));
    }

    // Being off takes priority over being inverted in the colours of the tab's name, but the
    // inversion itself is not lost: switching the channel on brings it back.
    void channelOffShowsGreyName()
    {
        RecordingTab *t = tab(2);
        t->InvertButton_Click();              // inverted: channel colour on black
        QCOMPARE(t->TabName->palette().color(QPalette::Window), Platform::ToQColor(0x000000));
        t->ChannelOnButton_Click();           // off: grey on the channel colour, inverted or not
        QCOMPARE(t->ChannelOnButton->ButtonCaption(), QStringLiteral("off"));
        QCOMPARE(t->TabName->palette().color(QPalette::WindowText), Platform::ToQColor(Grey));
        QCOMPARE(t->TabName->palette().color(QPalette::Window), Platform::ToQColor(ChannelColour[2]));
        t->ChannelOnButton_Click();           // on again: the inverted colours come back
        QCOMPARE(t->ChannelOnButton->ButtonCaption(), QStringLiteral("on"));
        QCOMPARE(t->TabName->palette().color(QPalette::WindowText), Platform::ToQColor(ChannelColour[2]));
        QCOMPARE(t->TabName->palette().color(QPalette::Window), Platform::ToQColor(0x000000));
    }

    // ---------------------------------------------------------------- running and stopped

    void rescaleWhileStopped_data()
    {
        // The warning depends on the scale alone: it is due when the present volts per division
        // are smaller than those at the stop. With the x10 probe, positions 0, 1 and 2 are 0.3, 3
        // and 30 V/div, so only position 0 zooms in on a record frozen at 3 V/div.
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("volts");      // volts knob position before the change (x10 probe)
        QTest::addColumn<QString>("knob");   // the knob turned
        QTest::addColumn<int>("value");      // to this value
        QTest::addColumn<QString>("rescale");
        QTest::addColumn<bool>("warning");
        // The stop froze the record at 3 V/div, offset 0.
        QTest::newRow("running") << true << 0 << "offset" << 64 << QString() << false;
        // The arguments after the two buffers are the sample count, the old and the new offset in
        // percent, then the old and the new volts per division. Turning the offset to 64 gives 64
        // / 1.27 = 50.3937.
        QTest::newRow("stopped, offset, zoomed in")
            << false << 0 << "offset" << 64 << "ReScaleSampleData(*,*,3000,0,50.3937,3,0.3)" << true;
        QTest::newRow("stopped, offset, same range")
            << false << 1 << "offset" << 64 << "ReScaleSampleData(*,*,3000,0,50.3937,3,3)" << false;
        QTest::newRow("stopped, offset, zoomed out")
            << false << 2 << "offset" << 64 << "ReScaleSampleData(*,*,3000,0,50.3937,3,30)" << false;
        QTest::newRow("running, volts") << true << 1 << "volts" << 0 << QString() << false;
        // Here the zoom comes from the turned knob itself, going from position 1 to 0. Both
        // offsets stay 0 and only the last argument differs from the scale at the stop.
        QTest::newRow("stopped, volts, zoomed in")
            << false << 1 << "volts" << 0 << "ReScaleSampleData(*,*,3000,0,0,3,0.3)" << true;
        QTest::newRow("stopped, volts, zoomed out")
            << false << 1 << "volts" << 2 << "ReScaleSampleData(*,*,3000,0,0,3,30)" << false;
    }
    void rescaleWhileStopped()
    {
        QFETCH(bool, running);
        QFETCH(int, volts);
        QFETCH(QString, knob);
        QFETCH(int, value);
        QFETCH(QString, rescale);
        QFETCH(bool, warning);
        RecordingTab *t = tab(1);
        // The record runs 72 points past SampleDepth. Index last is itself used, hence the + 1 in
        // the vector's size.
        const int last = SampleDepth + 72;
        StoppedWaveData.assign(7, std::vector<float>(size_t(last) + 1, 0.0f));
        for (int i = 0; i <= last; ++i)
            StoppedWaveData[1][size_t(i)] = float(i % 50);
        VoltsPerDivAtStop[1] = 3.0f;
        OffsetAtStop[1] = 0.0f;
        fake.onReScaleSampleData = [](float *src, float *dst, int32_t, float, float newOffset, float, float) {
            for (int i = 0; i <= 3072; ++i)
                dst[i] = src[i] + newOffset;
            return 0;
        };
        // The starting position is set with updates suppressed, so that this preparation does not
        // draw or rescale. Only the turn of the knob further down is being tested.
        SuppressUpdates = true;
        t->VoltsKnob->setKnobValue(volts);
        SuppressUpdates = false;
        Running = running;
        // The calls, the canvas records and the redraw number are all reset after the preparation,
        // so whatever is found later comes from the one knob change.
        fake.clearCalls();
        t->canvas.records.clear();
        t->printedAfterRedraw = -1;

        (knob == QLatin1String("offset") ? t->OffsetKnob : t->VoltsKnob)->setKnobValue(value);

        // value(0) on an empty list gives an empty string, which is what the running rows expect.
        // While the scope runs, a knob must not touch the frozen record.
        QCOMPARE(fake.callsOf("ReScaleSampleData").value(0), rescale);
        if (!running) {
            // Only the offset rows shift the samples, by 64 / 1.27 = 50.3937. In the volts rows
            // the new offset is 0, so the copy equals the frozen record.
            const float shift = knob == QLatin1String("offset") ? float(64 / 1.27) : 0.0f;
            // The points chosen lie at the start, at the end of the 50-sample pattern, just after
            // the first 3000 points and at the very end. At 3072 the pattern gives 3072 % 50 = 22,
            // so the offset rows expect 72.3937 there.
            for (int i : {0, 1, 49, 3000, 3072})
                QCOMPARE(WaveData[1][i], float(i % 50) + shift);
        }
        const auto prints = t->canvas.Of(RecordingCanvas::Op::Print);
        if (warning) {
            QVERIFY(!prints.empty());
            // The last print counts, because the change can raise more than one refresh. The text
            // must name the channel that was turned.
            QCOMPARE(prints.back().text,
                     QStringLiteral("WARNING: CH1 VOLTAGE AXIS RESOLUTION ZOOM (plot will look noisey) !"));
            QCOMPARE(prints.back().px1, 0.0);
            QCOMPARE(prints.back().py1, 0.0);
            // No redraw came after it: the warning is on the picture left on show.
            QVERIFY(MainWindowProbe(MainForm).PlotCount > 0);
            // The number noted when the warning's canvas was asked for must still be the present
            // one. A higher PlotCount would mean the plot was drawn again afterwards and had wiped
            // the warning.
            QCOMPARE(t->printedAfterRedraw, MainWindowProbe(MainForm).PlotCount);
        } else {
            QVERIFY(prints.empty());
        }
    }

    void stoppedRecordDependsOnlyOnPresentSettings()
    {
        // A lossy rescale (the ADC clips at +-127 counts): going 3 -> 0.3 -> 3 V/div
        // must still give the frozen record back, since every rescale starts from it.
        RecordingTab *t = tab(1);
        const int last = SampleDepth + 72;
        StoppedWaveData.assign(7, std::vector<float>(size_t(last) + 1, 0.0f));
        // The pattern climbs from -100 to 99 and repeats, so many samples go past the clip limit
        // once they are enlarged ten times.
        for (int i = 0; i <= last; ++i)
            StoppedWaveData[1][size_t(i)] = float((i % 200) - 100);
        VoltsPerDivAtStop[1] = 3.0f;
        OffsetAtStop[1] = 0.0f;
        fake.onReScaleSampleData = [](float *src, float *dst, int32_t count, float, float, float oldV, float newV) {
            for (int i = 0; i < count; ++i)
                dst[i] = std::clamp(src[i] * oldV / newV, -127.0f, 127.0f);
            return 0;
        };
        SuppressUpdates = true;
        t->VoltsKnob->setKnobValue(1);    // 3 V/div, as at the stop
        SuppressUpdates = false;
        Running = false;
        t->VoltsKnob->setKnobValue(0);    // 0.3 V/div
        // Sample 150 is (150 % 200) - 100 = 50. Going from 3 to 0.3 V/div makes it 500, which
        // clips to 127, so information really is lost in WaveData.
        QCOMPARE(WaveData[1][150], 127.0f);
        t->VoltsKnob->setKnobValue(1);    // back to 3 V/div
        // Sample 150 must be 50 again. Had the second rescale started from the clipped WaveData,
        // it would give 127 * 0.3 / 3 = 12.7 instead.
        for (int i = 0; i < SampleDepth; ++i)
            QCOMPARE(WaveData[1][i], StoppedWaveData[1][size_t(i)]);
    }

    void stopThenTurnTheVoltsKnob()
    {
        // The run button freezes the record and this tab's scale; the knob then rescales from them.
        RecordingTab *t = tab(2);
        t->VoltsKnob->setKnobValue(1);          // 3 V/div while running
        // The lowest count, -127, is -100 percent. An offset other than zero shows that the stop
        // stores the offset as well as the scale.
        t->OffsetKnob->setKnobValue(-127);
        for (int i = 0; i <= WaveDataLast; ++i)
            WaveData[2][i] = 20.0f;
        // The scope is running, so this press stops it. Unlike the tests above, nothing sets the
        // frozen record or the AtStop values by hand here.
        MainForm->RunButton_Click();
        QVERIFY(!Running);
        fake.clearCalls();
        t->canvas.records.clear();
        t->printedAfterRedraw = -1;
        t->VoltsKnob->setKnobValue(0);          // 0.3 V/div: zoomed in on the frozen record
        // Both offsets are -100 because the offset knob has not moved since the stop. Only the
        // scale differs, 3 V/div then and 0.3 now.
        QCOMPARE(fake.callsOf("ReScaleSampleData").value(0), QStringLiteral("ReScaleSampleData(*,*,3000,-100,-100,3,0.3)"));
        QVERIFY(!t->canvas.Of(RecordingCanvas::Op::Print).empty());
        QCOMPARE(t->printedAfterRedraw, MainWindowProbe(MainForm).PlotCount);
        // A stopped scope does not hold back the module: the new range is sent as well as the
        // record being rescaled.
        QCOMPARE(fake.callsOf("SetUpFrontEnd").value(0), QStringLiteral("SetUpFrontEnd(2,0,-1,0,0)"));
    }

    // ---------------------------------------------------------------- identify and grip

    void identify()
    {
        // Channel 3 is taken out of use to show that identify passes over it: no SetLEDMode call
        // for 3 may appear in any list below.
        ChannelInUse[3] = false;
        tab(2)->IDButton_Click();
        // All modules in use get mode 3 first and only then does the pressed channel get mode 2.
        // In the reverse order the general pass would overwrite the chosen module's mode. The
        // extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(ModuleCalls(fake), (QStringList{"SetLEDMode(1,3)", "SetLEDMode(2,3)", "SetLEDMode(4,3)", "SetLEDMode(2,2)"}));
        QVERIFY(IDActive);
        QCOMPARE(IDChannel, 2);
        QCOMPARE(tab(2)->IDButton->ButtonFillColor(), Red);
        QVERIFY(MainForm->IDTimer->isActive());

        // Another channel's button ends identify for every module and starts none.
        fake.clearCalls();
        tab(4)->IDButton_Click();
        // Ending identify sends mode 1 to each module in use, with no further call for channel 4,
        // whose button was pressed.
        QCOMPARE(ModuleCalls(fake), (QStringList{"SetLEDMode(1,1)", "SetLEDMode(2,1)", "SetLEDMode(4,1)"}));
        QVERIFY(!IDActive);
        QVERIFY(!MainForm->IDTimer->isActive());
        QCOMPARE(tab(4)->IDButton->ButtonFillColor(), Grey);
        // The identifying channel's button no longer claims a blinking LED.
        QCOMPARE(tab(2)->IDButton->ButtonFillColor(), Grey);

        // And a new press identifies again.
        fake.clearCalls();
        // This press would end identify instead of starting it if any state of the first round had
        // been left set.
        tab(2)->IDButton_Click();
        QVERIFY(IDActive);
        QCOMPARE(ModuleCalls(fake).last(), QStringLiteral("SetLEDMode(2,2)"));
    }

    void grip_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("slidOut");
        QTest::addColumn<bool>("channelOn");
        QTest::newRow("left press slides") << "left" << true << true;
        QTest::newRow("right press switches the channel off") << "right" << false << false;
        QTest::newRow("middle press switches the channel off") << "middle" << false << false;
        // Each of the two presses slides the tab, so it ends where it began, with the channel
        // still on.
        QTest::newRow("double click slides out and back") << "double" << false << true;
        // Two fast right or middle presses are two presses of that button: the channel
        // goes off and on again, and the tab never slides.
        QTest::newRow("right double click switches off and on") << "rightdouble" << false << true;
        QTest::newRow("middle double click switches off and on") << "middledouble" << false << true;
    }
    void grip()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, slidOut);
        QFETCH(bool, channelOn);
        RecordingTab *t = tab(2);
        t->show();
        QVERIFY(QTest::qWaitForWindowExposed(t));
        // The window handle exists only once the tab has its native window, so it is fetched after
        // the tab has been shown and exposed.
        QWindow *w = t->windowHandle();
        // The click is given in the window's coordinates and goes to the window, leaving Qt to
        // find the widget below it, as with a real mouse. The point lies 60 pixels below the
        // middle of the grip.
        const QPoint p = t->Image1->geometry().center() + QPoint(0, 60);
        if (gesture == QLatin1String("left"))
            QTest::mouseClick(w, Qt::LeftButton, {}, p);
        else if (gesture == QLatin1String("right"))
            QTest::mouseClick(w, Qt::RightButton, {}, p);
        else if (gesture == QLatin1String("middle"))
            QTest::mouseClick(w, Qt::MiddleButton, {}, p);
        else if (gesture == QLatin1String("rightdouble"))
            QTest::mouseDClick(w, Qt::RightButton, {}, p);
        else if (gesture == QLatin1String("middledouble"))
            QTest::mouseDClick(w, Qt::MiddleButton, {}, p);
        else
            QTest::mouseDClick(w, Qt::LeftButton, {}, p);
        QCOMPARE(TabSlidOut[2], slidOut);
        QCOMPARE(ChannelOn[2], channelOn);
        // The caption is checked next to the flag because a press on the grip must leave the
        // on/off button in step with ChannelOn.
        QCOMPARE(t->ChannelOnButton->ButtonCaption(), channelOn ? QStringLiteral("on") : QStringLiteral("off"));
        // Every press turns the compensation output off.
        QVERIFY(fake.called("SetCalSource(2,0)"));
    }

    // ---------------------------------------------------------------- settings

    void restore_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QList<bool>>("switches");   // invert, on, fft, bw
        QTest::addColumn<int>("coupling");           // selected option, -1 none
        QTest::addColumn<int>("probe");
        QTest::addColumn<int>("volts");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("frontEnd");       // the last front end sent
        using M = Stored;
        // With nothing stored the channel is on and DC coupled with the x10 probe, and both knobs
        // stand at 0. Rows that store only some keys get these same values for the rest.
        QTest::newRow("first run") << M{} << QList<bool>{false, true, false, false} << 1 << 1 << 0 << 0
                                   << "SetUpFrontEnd(1,0,-1,0,0)";
        QTest::newRow("everything stored")
            << M{{"ChannelInvert", "True"}, {"ChannelOn", "False"}, {"ChannelFFT", "True"}, {"ChannelBWLimit", "True"},
                 {"Coupling0", "True"}, {"Coupling1", "False"}, {"Coupling2", "False"}, {"ProbeType0", "True"},
                 {"ProbeType1", "False"}, {"VoltsKnob", "2"}, {"OffsetKnob", "-64"}}
            << QList<bool>{true, false, true, true} << 0 << 0 << 2 << -64 << "SetUpFrontEnd(1,2,0,0,0)";
        QTest::newRow("DC and GND both stored: GND, set last, wins")
            << M{{"Coupling1", "True"}, {"Coupling2", "True"}} << QList<bool>{false, true, false, false} << 2 << 1 << 0
            << 0 << "SetUpFrontEnd(1,0,0,-1,0)";
        QTest::newRow("no coupling stored on: none selected, AC to the module")
            << M{{"Coupling0", "False"}, {"Coupling1", "False"}, {"Coupling2", "False"}}
            << QList<bool>{false, true, false, false} << -1 << 1 << 0 << 0 << "SetUpFrontEnd(1,0,0,0,0)";
        // Numbers are accepted as switches: 1 reads as on and 0 as off.
        QTest::newRow("numbers as switches") << M{{"ChannelInvert", "1"}, {"ChannelOn", "0"}}
                                             << QList<bool>{true, false, false, false} << 1 << 1 << 0 << 0
                                             << "SetUpFrontEnd(1,0,-1,0,0)";
        QTest::newRow("fractions round half to even") << M{{"VoltsKnob", "1.5"}, {"OffsetKnob", "-2.5"}}
                                                      << QList<bool>{false, true, false, false} << 1 << 1 << 2 << -2
                                                      << "SetUpFrontEnd(1,2,-1,0,0)";
        // A knob ignores a value outside its range and keeps its design value.
        QTest::newRow("out of range: the knobs keep their values")
            << M{{"VoltsKnob", "7"}, {"OffsetKnob", "128"}} << QList<bool>{false, true, false, false} << 1 << 1 << 2
            << 0 << "SetUpFrontEnd(1,2,-1,0,0)";
        // These values do not fit a 32-bit integer, so a careless conversion could turn them into
        // a valid position. The volts knob stays at 2, its design value, and not at the 0 that a
        // missing setting gives.
        QTest::newRow("beyond 32 bits: the knobs keep their values")
            << M{{"VoltsKnob", "-1e12"}, {"OffsetKnob", "4e9"}} << QList<bool>{false, true, false, false} << 1 << 1
            << 2 << 0 << "SetUpFrontEnd(1,2,-1,0,0)";
        // Text that cannot be read counts as missing, so the first-run values apply: the volts
        // knob goes to 0 here, while an out-of-range number leaves it at 2. "yes" is not a switch
        // value either, so inversion stays off.
        QTest::newRow("unreadable falls back")
            << M{{"VoltsKnob", "two"}, {"OffsetKnob", ""}, {"ChannelOn", "maybe"}, {"ChannelInvert", "yes"},
                 {"ProbeType1", "x"}}
            << QList<bool>{false, true, false, false} << 1 << 1 << 0 << 0 << "SetUpFrontEnd(1,0,-1,0,0)";
    }
    void restore()
    {
        // The alias Stored is needed here, because the comma in QMap<QString, QString> would split
        // the macro's arguments.
        QFETCH(Stored, stored);
        QFETCH(QList<bool>, switches);
        QFETCH(int, coupling);
        QFETCH(int, probe);
        QFETCH(int, volts);
        QFETCH(int, offset);
        QFETCH(QString, frontEnd);
        // init() has already built and restored a set of windows. They go first, then the state is
        // reset, so that the stored settings meet a fresh start and not the values of the earlier
        // restore.
        destroyWindows();
        ResetState();
        // ResetState() clears the globals, so the fake driver, the sample depth and the channel in
        // use have to be set again before the windows are built.
        Driver = &fake;
        SampleDepth = 3000;
        ChannelInUse[1] = true;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            Platform::SaveSetting(SettingsAppName, QStringLiteral("Channel1Settings"), it.key(), it.value());
        buildWindows();
        // Calls made while the windows were built are dropped; the checks below look only at what
        // RestoreTabSettings() sends.
        fake.clearCalls();

        RecordingTab *t = tab(1);
        t->RestoreTabSettings();

        QCOMPARE(ChannelInvert[1], switches[0]);
        QCOMPARE(ChannelOn[1], switches[1]);
        QCOMPARE(ChannelFFT[1], switches[2]);
        QCOMPARE(ChannelBWLimit[1], switches[3]);
        QCOMPARE(t->InvertButton->ButtonFillColor(), switches[0] ? Red : Grey);
        QCOMPARE(t->ChannelOnButton->ButtonFillColor(), switches[1] ? ChannelColour[1] : Grey);
        QCOMPARE(t->ChannelOnButton->ButtonCaption(), switches[1] ? QStringLiteral("on") : QStringLiteral("off"));
        QCOMPARE(t->FFTButton->ButtonFillColor(), switches[2] ? Red : Grey);
        QCOMPARE(t->BWLimitButton->ButtonFillColor(), switches[3] ? Red : Grey);
        // A coupling of -1 matches no index, so that row requires all three options to be
        // unchecked.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(t->Coupling[size_t(i)]->isChecked(), i == coupling);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(t->ProbeType[size_t(i)]->isChecked(), i == probe);
        QCOMPARE(t->VoltsKnob->KnobValue(), volts);
        QCOMPARE(t->OffsetKnob->KnobValue(), offset);
        QCOMPARE(fake.callsOf("SetUpFrontEnd").last(), frontEnd);
        // The expected text is made by the same steps as the value sent: divided by 1.27, narrowed
        // to float, printed with six significant digits. A count of -2 gives -1.5748.
        QCOMPARE(fake.callsOf("SetOffset").last(), QStringLiteral("SetOffset(1,%1)").arg(QString::asprintf("%g", double(float(offset / 1.27)))));
        // Restoring while start-up suppresses updates never rescales a record.
        QVERIFY(!fake.called("ReScaleSampleData"));
        // No calibration is stored for this channel, so all three ranges must end with a null
        // offset of 0.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(NullOffset[1][r], 0.0f);
    }

    void settingsRoundTrip()
    {
        RecordingTab *t = tab(2);
        ScopeSerial[2] = QStringLiteral("SN/07:B");   // not safe in a file name
        // The settings are moved away from their first-run values, so that a lost one shows up
        // after the restart. The spectrum switch is left alone to check that an untouched switch
        // also comes back unchanged.
        t->InvertButton_Click();
        t->ChannelOnButton_Click();
        t->BWLimitButton_Click();
        t->Coupling[2]->click();
        t->ProbeType[0]->click();
        t->VoltsKnob->setKnobValue(2);
        t->OffsetKnob->setKnobValue(-100);
        NullOffset[2][0] = 1.25f;
        NullOffset[2][1] = -0.5f;
        // A value this small is written with an exponent, which the text form must keep for the
        // exact comparison at the end to hold.
        NullOffset[2][2] = 3e-5f;
        // This is the step that saves, both the channel's settings and the null offsets under the
        // module's serial.
        t->Form_Unload();

        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel2Settings", "ChannelInvert", ""), QStringLiteral("True"));
        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel2Settings", "Coupling2", ""), QStringLiteral("True"));
        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel2Settings", "VoltsKnob", ""), QStringLiteral("2"));
        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel2Settings", "OffsetKnob", ""), QStringLiteral("-100"));
        // On disk once the close has flushed the store, as the program leaves it.
        Platform::FlushSettings();
        const QString text = TestSupport::ReadFileText(Platform::SettingsFilePath(SettingsAppName));
        QVERIFY(text.contains("[Channel2Settings]"));
        QVERIFY(text.contains("ChannelOn=False"));
        QVERIFY(text.contains("ProbeType0=True"));
        QVERIFY(TestSupport::ReadFileText(Platform::SettingsFilePath(Korvane_Tab1::CalDataAppName(ScopeSerial[2])))
                    .contains("Range1=" + Platform::SingleToText(-0.5f)));
        const QString cal = Korvane_Tab1::CalDataAppName(ScopeSerial[2]);
        QCOMPARE(Platform::GetSetting(cal, "OffsetNull", "Range0", ""), Platform::SingleToText(1.25f));
        // The store of an unsafe serial stays inside the settings folder.
        QVERIFY(QFileInfo(Platform::SettingsFilePath(cal)).absoluteFilePath().startsWith(config->path() + "/"));

        // A restart: fresh state, fresh windows, the same settings.
        destroyWindows();
        // The reset wipes the values in memory, so whatever the checks below find must have come
        // from the stored settings. The serial has to be set again before the restore, because it
        // is the key to the calibration.
        ResetState();
        Driver = &fake;
        ChannelInUse.fill(true);
        ScopeSerial[2] = QStringLiteral("SN/07:B");
        buildWindows();
        t = tab(2);
        t->RestoreTabSettings();
        QVERIFY(ChannelInvert[2]);
        QVERIFY(!ChannelOn[2]);
        QVERIFY(ChannelBWLimit[2]);
        QVERIFY(!ChannelFFT[2]);
        QVERIFY(t->Coupling[2]->isChecked());
        QVERIFY(t->ProbeType[0]->isChecked());
        QCOMPARE(t->VoltsKnob->KnobValue(), 2);
        QCOMPARE(t->OffsetKnob->KnobValue(), -100);
        // Position 2 with the x1 probe is 3 V/div. With the x10 probe it would be 30, so this
        // confirms that knob and probe were restored together.
        QCOMPARE(t->GetVoltsPerDiv(), 3.0f);
        QCOMPARE(NullOffset[2][0], 1.25f);
        QCOMPARE(NullOffset[2][1], -0.5f);
        QCOMPARE(NullOffset[2][2], 3e-5f);
    }

    void calibrationFollowsTheSerial_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("lookalike");
        // Each lookalike is what the serial becomes when its unsafe characters are simply replaced
        // by underscores. If the store's name were made that way alone, both modules would share
        // one store.
        QTest::newRow("slash") << "SN/1" << "SN_1";
        QTest::newRow("parent folder") << "../../x" << ".._.._x";
        QTest::newRow("blanks") << "A B" << "A_B";
    }
    void calibrationFollowsTheSerial()
    {
        QFETCH(QString, serial);
        QFETCH(QString, lookalike);
        // Two modules whose serials differ only in unsafe characters keep apart.
        ScopeSerial[1] = serial;
        ScopeSerial[2] = lookalike;
        NullOffset[1][1] = 2.5f;
        NullOffset[2][1] = -7.0f;
        tab(1)->Form_Unload();
        tab(2)->Form_Unload();
        // Both values are cleared after saving, so the numbers checked below can only come from
        // the stores.
        NullOffset[1][1] = NullOffset[2][1] = 0;
        // Module 1 moved to position 3: it finds its nulls under its serial.
        ScopeSerial[3] = serial;
        tab(3)->RestoreTabSettings();
        // In a shared store the second unload would have overwritten the first, and -7 would be
        // read here instead of 2.5.
        QCOMPARE(NullOffset[3][1], 2.5f);
        tab(2)->RestoreTabSettings();
        QCOMPARE(NullOffset[2][1], -7.0f);
        QVERIFY(QFileInfo(Platform::SettingsFilePath(Korvane_Tab1::CalDataAppName(serial)))
                    .absoluteFilePath()
                    .startsWith(config->path() + "/"));
    }

    // A channel without a serial number (the demonstration's, or a module whose serial
    // reads empty) has no module to keep a calibration for: nothing is written, and a
    // store left under the empty name by an earlier run is not read either.
    void noSerialNoCalibrationStore_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  ";
    }
    void noSerialNoCalibrationStore()
    {
        QFETCH(QString, serial);
        // The store is written by hand under the name this serial gives, playing the part of one
        // left by an earlier run.
        const QString stray = Korvane_Tab1::CalDataAppName(serial);
        Platform::SaveSetting(stray, "OffsetNull", "Range1", "4.5");
        Platform::FlushSettings();
        ScopeSerial[1] = serial;
        // The starting value is neither 0 nor the stored 4.5. A result of 0 therefore shows that
        // the restore cleared the null and did not read the store.
        NullOffset[1][1] = 9.0f;
        tab(1)->RestoreTabSettings();
        QCOMPARE(NullOffset[1][1], 0.0f);

        // Removing the file also proves that it existed, so the check above did not pass merely
        // for want of a store. It must be gone before the folder is listed, or it would count as
        // newly written.
        QVERIFY(QFile::remove(Platform::SettingsFilePath(stray)));
        NullOffset[1][1] = 2.5f;
        tab(1)->Form_Unload();
        Platform::FlushSettings();
        const QDir folder = QFileInfo(Platform::SettingsFilePath(SettingsAppName)).dir();
        // The settings file must be the only one in the folder, which rules out a calibration
        // store under any name at all.
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
                 QStringList{QFileInfo(Platform::SettingsFilePath(SettingsAppName)).fileName()});
        // The channel's own settings are kept as ever.
        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel1Settings", "ChannelOn", "absent"), QStringLiteral("True"));
    }

    void calibrationValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<float>("null");
        QTest::addColumn<bool>("logged");   // a number no module can produce is noted in the log
        QTest::newRow("plain") << "1.25" << 1.25f << false;
        QTest::newRow("decimal comma") << "-0,5" << -0.5f << false;
        QTest::newRow("exponent") << "3E-05" << 3e-5f << false;
        // The limit is 254 in size, with either sign: -254 is still accepted, while 254.5 is
        // refused, set to 0 and logged.
        QTest::newRow("largest a module gives") << "-254" << -254.0f << false;
        QTest::newRow("not a number") << "abc" << 0.0f << false;
        // 1e50 does not fit a float, whose largest value is about 3.4e38, so it counts as
        // unreadable and is not logged. 1e38 does fit, is then found too large for a null offset,
        // and is logged.
        QTest::newRow("beyond single precision") << "1e50" << 0.0f << false;
        QTest::newRow("infinite") << "inf" << 0.0f << false;
        QTest::newRow("beyond what a module gives") << "1e38" << 0.0f << true;
        QTest::newRow("just beyond") << "254.5" << 0.0f << true;
    }
    void calibrationValues()
    {
        QFETCH(QString, stored);
        QFETCH(float, null);
        QFETCH(bool, logged);
        Platform::SaveSetting(Korvane_Tab1::CalDataAppName("KX1"), "OffsetNull", "Range2", stored);
        // 99 is in none of the rows, so the restore must have replaced it, with the stored number
        // or with 0.
        NullOffset[1][2] = 99.0f;
        DebugLog::setFolderForTests(config->path());
        Log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
        tab(1)->RestoreTabSettings();
        Log.CloseLog();
        Log.OpenLog(QStringLiteral("KorvaneX7log.txt"), false);
        // The log folder is put back before the comparisons, because a failing QCOMPARE returns
        // from the function at once and would leave it redirected for later tests.
        DebugLog::setFolderForTests(QString());
        QCOMPARE(NullOffset[1][2], null);
        // Only Range2 was stored, so range 0 has to fall back to 0, whatever happened to its
        // neighbour.
        QCOMPARE(NullOffset[1][0], 0.0f);
        QCOMPARE(TestSupport::ReadFileText(config->path() + QStringLiteral("/KorvaneX7log.txt")).contains(QLatin1String("Range2=")), logged);
    }

    void unusedChannelSavesNothing()
    {
        ChannelInUse[4] = false;
        // Something is changed on purpose, in the settings and in the calibration, so that there
        // would be a value to find if the unload did save.
        tab(4)->InvertButton_Click();
        NullOffset[4][0] = 9.0f;
        tab(4)->Form_Unload();
        // "absent" is the default handed to GetSetting and is never stored, so getting it back
        // means the key was not written.
        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel4Settings", "ChannelInvert", "absent"),
                 QStringLiteral("absent"));
        QCOMPARE(Platform::GetSetting(Korvane_Tab1::CalDataAppName("KX4"), "OffsetNull", "Range0", "absent"),
                 QStringLiteral("absent"));
    }

    void settingsSuffixSeparatesSections()
    {
        // The suffix is added to the section name as it stands, so sets with different suffixes
        // keep separate settings in the same store.
        SettingsSuffix = QStringLiteral("_5:2");
        tab(2)->VoltsKnob->setKnobValue(1);
        tab(2)->Form_Unload();
        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel2Settings_5:2", "VoltsKnob", ""), QStringLiteral("1"));
        // The plain section must stay untouched. Otherwise a run with a suffix would change the
        // settings of a run without one.
        QCOMPARE(Platform::GetSetting(SettingsAppName, "Channel2Settings", "VoltsKnob", "absent"), QStringLiteral("absent"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestChannelTab)
#include "test_channeltab.moc"
