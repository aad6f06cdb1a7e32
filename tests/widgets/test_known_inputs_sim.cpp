// The program over the simulated stack, with inputs whose answers are known: the
// time axis of the exported records in the three acquisition modes, the trigger
// controls placing the level crossing at the pretrigger point, a norm-mode capture
// that recovers as soon as the level is back within the signal, and the linear
// spectrum's amplitude. The timers run as in the program; the tests wait on
// conditions (records read, RIS shots taken), each with a generous bound.
#include "AcqRig.h"
#include "SimLibraryDriver.h"
#include "TestSupport.h"
#include "panels/Korvane_TabData.h"
#include "panels/Korvane_TabMath.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QFile>
#include <QLocale>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>

using namespace Korvane_Global;

namespace {

// The driver of the program, noting for module 1's usable repetitive-sampling shots
// how much of the grid's earlier content each grid position still holds: the tick
// blends a shot at position k + f into grid position k with weight |2f - 1| for the
// old value.
class ShotWatchingDriver : public SimLibraryDriver {
public:
    std::array<double, 20> oldShare{};
    ShotWatchingDriver() { oldShare.fill(1.0); }
    int32_t GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position, int32_t *tag,
                         int32_t *skip) override
    {
        const int32_t r = SimLibraryDriver::GetBufferRIS(ch, buffer, count, position, tag, skip);
        if (ch == 1 && position && skip && *skip != -1 && *position >= 0 && *position < 20) {
            const double k = std::floor(double(*position));
            oldShare[size_t(k)] *= std::fabs(2.0 * (double(*position) - k) - 1.0);
        }
        return r;
    }
    bool GridRenewed() const
    {
        return std::all_of(oldShare.begin(), oldShare.end(), [](double s) { return s < 1e-4; });
    }
};

// The main window with channel, math, data and horizontal tabs over a simulated
// stack of two modules, set up as start-up leaves it and then running: module 1
// the stack master and trigger channel, the x1 probe at 0.3 V/div on both, the
// acquisition tick every 10 ms and the 250 ms timer running.
struct Scope {
    ShotWatchingDriver sim; // outlives the windows
    AcqRig rig{0x3, 0x3};
    TestSupport::Automation automation;
    QTemporaryDir out;
    Korvane_TabMath *math = nullptr;
    Korvane_TabData *data = nullptr;
    Korvane_Main *main = nullptr;

    // trigger mode 0 auto, 1 norm, 2 free; condition 0..3; level and pretrigger as the controls take them.
    Scope(const QByteArray &stack, int row, int mode, int condition = 3, int level = 0, float pretrigger = 0.5f)
    {
        main = rig.main;
        Driver = &sim;
        qputenv("KORVANEX7_SIM", stack);
        sim.OpenDrvr();
        int32_t port = -2, channel = -2;
        sim.Enumerate(&port, &channel);
        for (int n = 1; n <= 2; ++n) {
            sim.OpenAndReset(n);
            sim.InitScope(n, n == MasterChannel ? -1 : 0);
        }
        sim.SetTrigMaster(TriggerChannel, -1);
        math = new Korvane_TabMath;
        TabForms[MathTabSlot] = math;
        data = new Korvane_TabData;
        TabForms[DataTabSlot] = data;
        for (int n = 1; n <= 2; ++n) {
            Korvane_Tab1 *tab = ChannelTab(n);
            tab->ProbeType[0]->click();
            tab->VoltsKnob->setKnobValue(1);
            tab->VoltsKnob_Change();
        }
        Korvane_TabHorz *horz = HorzTab();
        horz->UpdateRateSlider->setSliderValue(0);
        horz->UpdateRateSlider_Change();
        rig.knob("TriggerKnob")->setKnobValue(level);
        emit rig.knob("TriggerKnob")->Change();
        while (TriggerType != condition)
            emit rig.button("TrigTypeButton")->Click();
        while (TriggerMode != mode)
            emit rig.button("TrigModeButton")->Click();
        rig.slider("PretriggerSlider")->setSliderValue(pretrigger);
        main->TimeBaseKnob->setKnobValue(row);
        QString text;
        emit main->TimeBaseKnob->KnobXlateValue(row, text);
        main->RunButton_Click();
        main->AutoTriggerTimer->start();
    }
    ~Scope()
    {
        main->AutoTriggerTimer->stop();
        if (Running)
            main->RunButton_Click();
        delete data;
        delete math;
        TabForms[MathTabSlot] = TabForms[DataTabSlot] = nullptr;
        qunsetenv("KORVANEX7_SIM");
        qunsetenv("KORVANEX7_SAVE_AS");
    }

    // Records read by the tick (refresh and roll captures).
    int Reads() const { return sim.calls.value(QStringLiteral("GetBufferBlocksMultiChan")); }
    bool WaitForReads(int n) { return QTest::qWaitFor([&] { return Reads() >= n; }, 10000); }

    // The data tab's save, under base name "k"; the lines of one of the files it wrote.
    void Save()
    {
        qputenv("KORVANEX7_SAVE_AS", QFile::encodeName(out.filePath(QStringLiteral("k.txt"))));
        data->SaveDataButton_Click();
    }
    QStringList Lines(const QString &name) const
    {
        QFile f(out.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    }
};

QString Header(const QStringList &lines, const QString &start)
{
    for (const QString &l : lines)
        if (l.startsWith(start))
            return l.mid(start.size());
    return QStringLiteral("<no %1>").arg(start);
}

// The mean distance, in samples, between the upward crossings of the middle of the
// values first..last - 1, each placed between its two samples by straight interpolation.
double PeriodInSamples(const QStringList &lines, int first, int last)
{
    std::vector<double> v;
    for (int i = first; i < last; ++i)
        v.push_back(QLocale::c().toDouble(lines.value(i)));
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double mid = (*lo + *hi) / 2;
    std::vector<double> at;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < mid && v[i] >= mid)
            at.push_back(double(i - 1) + (mid - v[i - 1]) / (v[i] - v[i - 1]));
    return at.size() < 2 ? 0.0 : (at.back() - at.front()) / double(at.size() - 1);
}

bool RightSide(int condition, float counts, double level)
{
    return condition == 1 || condition == 3 ? counts > level : counts < level;
}

} // namespace

class TestKnownInputsSim : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Driver = nullptr; }
    void exportedSinePeriod_data();
    void exportedSinePeriod();
    void triggerControlsPlaceTheCrossing_data();
    void triggerControlsPlaceTheCrossing();
    void normCaptureRecoversWhenTheLevelReturns();
    void linearSpectrumAmplitude();
};

void TestKnownInputsSim::exportedSinePeriod_data()
{
    QTest::addColumn<QByteArray>("stack");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("periodText"); // the data file's sample period
    QTest::addColumn<double>("sinePeriod");  // seconds
    // 30 divisions a record: 12 ms at 400 us/div, 3 us at 100 ns/div; at 100 ms/div the
    // first 1.2 s of a roll record.
    QTest::newRow("refresh, 400us/div") << QByteArray("modules=2;signal1=sine,1000,1,0") << 15 << "4E-06" << 1e-3;
    QTest::newRow("repetitive sampling, 100ns/div")
        << QByteArray("modules=2;signal1=sine,1000000,1,0") << 4 << "1E-09" << 1e-6;
    QTest::newRow("roll, 100ms/div") << QByteArray("modules=2;signal1=sine,5,1,0") << 22 << "0.001" << 0.2;
}

// The record's samples lie one sample period apart: a sine's period measured on the
// exported record is its true period within one sample period.
void TestKnownInputsSim::exportedSinePeriod()
{
    QFETCH(QByteArray, stack);
    QFETCH(int, row);
    QFETCH(QString, periodText);
    QFETCH(double, sinePeriod);
    Scope scope(stack, row, 2);
    int last = 3000;
    if (RISMode) {
        QVERIFY2(QTest::qWaitFor([&] { return scope.sim.GridRenewed(); }, 30000),
                 "the shots did not renew every grid position");
    } else if (RollMode) {
        QVERIFY(QTest::qWaitFor([&] { return scope.rig.probe().RollPos >= 1200; }, 10000));
        last = scope.rig.probe().RollPos;
    } else {
        QVERIFY(scope.WaitForReads(2));
    }
    scope.Save();
    const QStringList lines = scope.Lines(QStringLiteral("k.ch1data.txt"));
    QCOMPARE(Header(lines, QStringLiteral("SAMPLE PERIOD (s): ")), periodText);
    const double period = QLocale::c().toDouble(periodText);
    const double measured = PeriodInSamples(lines, 0, last) * period;
    QVERIFY2(std::fabs(measured - sinePeriod) <= period,
             qPrintable(QStringLiteral("a period of %1 s measured").arg(measured)));
}

void TestKnownInputsSim::triggerControlsPlaceTheCrossing_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<int>("level");      // trigger knob, % of 126 counts
    QTest::addColumn<float>("pretrigger");
    QTest::addColumn<int>("at");         // the trigger point in the record: the pretrigger x 2999, rounded
    QTest::newRow("rising edge at 20 %, a quarter in") << 3 << 20 << 0.25f << 750;
    QTest::newRow("falling edge at -30 %, 70 % in") << 2 << -30 << 0.7f << 2099;
    QTest::newRow("less than 10 %, 10 % in") << 0 << 10 << 0.1f << 300;
    QTest::newRow("greater than -15 %, 90 % in") << 1 << -15 << 0.9f << 2699;
    QTest::newRow("greater than 25 %, the slider at its end") << 1 << 25 << 1.0f << 2969; // taken as 0.99
}

// In norm mode the condition button, the trigger knob and the pretrigger slider put the
// crossing of the level at the pretrigger point of every record: the sample there is on
// the condition's side of the level, the one before it on the other.
void TestKnownInputsSim::triggerControlsPlaceTheCrossing()
{
    QFETCH(int, condition);
    QFETCH(int, level);
    QFETCH(float, pretrigger);
    QFETCH(int, at);
    // A 1 V sine of 1 kHz at 0.3 V/div is +-42.3 counts, 250 samples a cycle at 400 us/div.
    Scope scope("modules=2;signal1=sine,1000,1,0", 15, 1);
    QVERIFY(scope.WaitForReads(1));
    // The controls as a user turns them while the acquisition runs.
    while (TriggerType != condition)
        emit scope.rig.button("TrigTypeButton")->Click();
    scope.rig.knob("TriggerKnob")->setKnobValue(level);
    scope.rig.slider("PretriggerSlider")->setSliderValue(pretrigger);
    // The capture under way keeps the pretrigger it started with: look at the one after it.
    QVERIFY(scope.WaitForReads(scope.Reads() + 2));
    const double counts = level * 1.26;
    const auto &rec = WaveData[1];
    QVERIFY2(RightSide(condition, rec[at], counts) && !RightSide(condition, rec[at - 1], counts),
             qPrintable(QStringLiteral("samples %1, %2: %3, %4").arg(at - 1).arg(at).arg(rec[at - 1]).arg(rec[at])));
}

// Norm mode, x1 probe at 0.3 V/div, 400 us/div: the trigger knob turned to 58 % (73
// counts, above the 42-count sine) freezes the plot; back at 14 % the capture that waits
// triggers on the signal's next crossing and the plot goes on, within one record (12 ms)
// and a tick (10 ms).
void TestKnownInputsSim::normCaptureRecoversWhenTheLevelReturns()
{
    Scope scope("modules=2;signal1=sine,1000,1,0", 15, 1, 3, 14);
    Korvane_Main *main = scope.main;
    QVERIFY(scope.WaitForReads(2));

    scope.rig.knob("TriggerKnob")->setKnobValue(58);
    // The record that had already triggered may still come; then nothing does.
    QVERIFY(QTest::qWaitFor([&] { return scope.rig.probe().CaptureActive && Driver->GetTriggeredStatus(1) == 0; }, 5000));
    const int frozen = scope.Reads();
    QVERIFY2(!QTest::qWaitFor([&] { return scope.Reads() != frozen; }, 300), "a record came with the level above the signal");
    QVERIFY2(main->TriggerStatusText().startsWith(QStringLiteral("trigger ?")), qPrintable(main->TriggerStatusText()));

    // Ticks that ran to their end (a tick entered again from its own event pass returns at once).
    int ticks = 0, ticksToRecord = -1;
    QString status;
    QObject::connect(main->RunTimer, &QTimer::timeout, main, [&] {
        if (scope.rig.probe().RunTimerBusy || ticksToRecord >= 0)
            return;
        ++ticks;
        if (scope.Reads() > frozen) {
            ticksToRecord = ticks;
            status = main->TriggerStatusText();
        }
    });
    scope.rig.knob("TriggerKnob")->setKnobValue(14);
    QVERIFY2(QTest::qWaitFor([&] { return ticksToRecord >= 0; }, 5000), "no record after the level came back");
    // Found at the first tick after the record completed: at most 22 ms after the change,
    // which at least 9.5 ms between ticks reach by the third.
    QVERIFY2(ticksToRecord <= 3, qPrintable(QStringLiteral("%1 ticks").arg(ticksToRecord)));
    QCOMPARE(status, QStringLiteral("trigger !"));
}

// A 1 V sine on a whole bin (7 cycles of the 2048 samples at 4 us) reads 1 V on the
// linear spectrum, scaled as the export writes it: the bin's value x 256 / 255 volts,
// 1.0039. Whole counts shift the line by a little (0.1 % at most at 42 counts).
void TestKnownInputsSim::linearSpectrumAmplitude()
{
    Scope scope("modules=2;signal1=sine,854.4921875,1,0", 15, 2);
    scope.math->FFTPlotType[1]->click();
    ChannelTab(1)->FFTButton_Click();
    QVERIFY(ChannelFFT[1]);
    QVERIFY(scope.WaitForReads(scope.Reads() + 2));
    scope.Save();
    const QStringList lines = scope.Lines(QStringLiteral("k.ch1fft.txt"));
    QCOMPARE(Header(lines, QStringLiteral("PLOT TYPE: ")), QStringLiteral("Linear Plot"));
    QCOMPARE(Header(lines, QStringLiteral("FREQ STEP (Hz): ")), QStringLiteral("122.070313"));
    // Bin 7 is the file's seventh line.
    const double line = QLocale::c().toDouble(lines.value(6));
    QVERIFY2(std::fabs(line - 1.0039) <= 0.001, qPrintable(lines.value(6)));
    // Away from it the spectrum holds (next to) nothing.
    for (int bin : {2, 12, 100, 1000})
        QVERIFY2(QLocale::c().toDouble(lines.value(bin - 1)) < 0.002,
                 qPrintable(QStringLiteral("bin %1: %2").arg(bin).arg(lines.value(bin - 1))));
}

QTEST_MAIN(TestKnownInputsSim)
#include "test_known_inputs_sim.moc"
