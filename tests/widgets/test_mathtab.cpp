// The math tab and the math channels: the math record for each operator on the
// math trace's own scale and offset, the ratchet that raises the math range, the
// nested computation it starts ending, operands taken from the channel numbers
// the lists show (a forced port lists only "3"), the start-up filling of the
// lists, and the restore and save of every setting (the math traces' statistics
// rows following the restored switches), stored values the tab never writes
// included.
#include "AcqRig.h"
#include "FakeScopeDriver.h"
#include "PlotCanvas.h"
#include "StartupHelpers.h"
#include "TestSupport.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_StatsForm.h"
#include "panels/Korvane_TabMath.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QCheckBox>
#include <QFrame>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>
#include <cmath>

using namespace Korvane_Global;

namespace {

using Stored = QMap<QString, QString>;
const QString Divide = QString(QChar(0x00F7));

// The main window, four channel tabs (x1 probe) and the math tab over a
// recording driver; the lists hold channels 1..4 and the operators.
struct MathRig : AcqRig {
    Korvane_TabMath *math = new Korvane_TabMath;

    MathRig() : AcqRig(0xF, 0xF)
    {
        TabForms[MathTabSlot] = math;
        NumScopes = 4;
        SuppressUpdates = true;
        for (int n = 1; n <= 4; ++n) {
            tab(n)->ProbeType[0]->setChecked(true);
            math->AddChannelItem(n);
        }
        math->AddOperatorItems();
        math->SelectFirstChoices();
        SuppressUpdates = false;
    }
    ~MathRig()
    {
        TabForms[MathTabSlot] = nullptr;
        delete math;
    }
    Korvane_Tab1 *tab(int n) { return ChannelTab(n); }
    // Math trace k computes A op B; the lists are chosen by the texts they show.
    void choose(int k, const QString &a, const QString &op, const QString &b)
    {
        const auto &lists = k == 1 ? math->Math1Combo : math->Math2Combo;
        lists[0]->setCurrentIndex(lists[0]->findText(a));
        if (lists[1]->findText(op) < 0)
            lists[1]->addItem(op);
        lists[1]->setCurrentIndex(lists[1]->findText(op));
        lists[2]->setCurrentIndex(lists[2]->findText(b));
    }
    static void fill(int row, float counts)
    {
        for (int i = 0; i <= WaveDataLast; ++i)
            WaveData[row][i] = counts;
    }
};

float StepOf(float voltsPerDiv) { return float(double(voltsPerDiv) * 10.0 / 127.0); }

// The program's statistics window with rows for the math traces, all shown.
Korvane_StatsForm *StatsWithMathRows()
{
    Korvane_StatsForm *stats = Korvane_StatsForm::Instance();
    stats->Build();
    for (int16_t n : {5, 6})
        stats->SetVisible(n, true);
    return stats;
}

// The two rows of a channel in the statistics window: "shown", "hidden", or
// "mixed" when one is shown and the other not (or a row is missing).
QString StatsRows(Korvane_StatsForm *stats, int n)
{
    const QFrame *row = stats->findChild<QFrame *>(QStringLiteral("%1ChStats").arg(n));
    const QFrame *curs = stats->findChild<QFrame *>(QStringLiteral("%1CursStats").arg(n));
    if (!row || !curs || row->isHidden() != curs->isHidden())
        return QStringLiteral("mixed");
    return row->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown");
}

QString ShownText(KnobControl1 *knob)
{
    auto *label = qobject_cast<QLabel *>(knob->ValueTextWidget());
    return label ? label->text() : QString();
}

} // namespace

class TestMathTab : public QObject {
    Q_OBJECT
private slots:
    // ---------------------------------------------------------------- the math record

    void doMaths_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("rangeA");       // channel volts knob positions (x1: 0.03, 0.3, 3)
        QTest::addColumn<int>("rangeB");
        QTest::addColumn<float>("volts");      // the operands' input volts, ground offsets removed
        QTest::addColumn<float>("voltsB");
        QTest::addColumn<float>("groundPctA"); // ChannelOffsetPct of the operands
        QTest::addColumn<float>("groundPctB");
        QTest::addColumn<int>("mathOffset");   // math offset knob
        QTest::addColumn<int>("mathStart");    // math volts knob before the computation
        QTest::addColumn<int>("mathAfter");    // after the ratchet
        QTest::addColumn<double>("expected");  // math record value, counts
        // (0.5 + 0.2) V on 0.3 V/div is 0.7 / (3 / 127) counts.
        QTest::newRow("+") << "+" << 1 << 1 << 0.5f << 0.2f << 0.f << 0.f << 0 << 1 << 1 << 0.7 * 127 / 3;
        QTest::newRow("-") << "-" << 1 << 1 << 0.5f << 0.2f << 0.f << 0.f << 0 << 1 << 1 << 0.3 * 127 / 3;
        QTest::newRow("x: volts squared on the volts scale")
            << "x" << 1 << 1 << 0.5f << 0.2f << 0.f << 0.f << 0 << 1 << 1 << 0.1 * 127 / 3;
        QTest::newRow("divide") << Divide << 1 << 1 << 0.5f << 0.2f << 0.f << 0.f << 0 << 1 << 1 << 2.5 * 127 / 3;
        QTest::newRow("operand ground offsets are removed")
            << "+" << 1 << 1 << 0.5f << -0.2f << 40.f << -25.f << 0 << 1 << 1 << 0.3 * 127 / 3;
        QTest::newRow("math offset +127 shifts by 127 counts")
            << "-" << 1 << 1 << 0.5f << 0.2f << 0.f << 0.f << 127 << 1 << 1 << 0.3 * 127 / 3 + 127;
        QTest::newRow("math offset -64 shifts by round(-64 / 1.27 x 1.27)")
            << "+" << 1 << 1 << 0.5f << 0.2f << 0.f << 0.f << -64 << 1 << 1 << 0.7 * 127 / 3 - 64;
        QTest::newRow("ratchet before the range is read: A raises")
            << "+" << 2 << 1 << 4.f << 1.f << 0.f << 0.f << 0 << 0 << 2 << 5.0 * 127 / 30;
        QTest::newRow("ratchet: B raises after A")
            << "+" << 1 << 2 << 0.5f << 4.f << 0.f << 0.f << 0 << 0 << 2 << 4.5 * 127 / 30;
        QTest::newRow("ratchet never lowers") << "+" << 0 << 0 << 0.05f << 0.05f << 0.f << 0.f << 0 << 3 << 3
                                              << 0.1 * 127 / 300;
        QTest::newRow("divide by exactly 0 V gives the offset")
            << Divide << 1 << 1 << 0.5f << 0.f << 0.f << 0.f << 10 << 1 << 1 << 10.0;
        QTest::newRow("divide by +1e-8 V gives +127")
            << Divide << 1 << 0 << 0.5f << 1e-8f << 0.f << 0.f << 10 << 1 << 1 << 137.0;
        QTest::newRow("divide by -1e-8 V gives -127")
            << Divide << 1 << 0 << 0.5f << -1e-8f << 0.f << 0.f << 10 << 1 << 1 << -117.0;
    }
    void doMaths()
    {
        QFETCH(QString, op);
        QFETCH(int, rangeA);
        QFETCH(int, rangeB);
        QFETCH(float, volts);
        QFETCH(float, voltsB);
        QFETCH(float, groundPctA);
        QFETCH(float, groundPctB);
        QFETCH(int, mathOffset);
        QFETCH(int, mathStart);
        QFETCH(int, mathAfter);
        QFETCH(double, expected);
        MathRig rig;
        SuppressUpdates = true;
        rig.choose(1, "1", op, "2");
        rig.tab(1)->VoltsKnob->setKnobValue(rangeA);
        rig.tab(2)->VoltsKnob->setKnobValue(rangeB);
        rig.math->Math1OffsetKnob->setKnobValue(mathOffset);
        rig.math->Math1VoltsKnob->setKnobValue(mathStart);
        rig.math->MathChannelEn[1]->setChecked(true);
        ChannelOffsetPct[1] = groundPctA;
        ChannelOffsetPct[2] = groundPctB;
        // The samples that read back as the wanted volts above the ground offset.
        const float stepA = rig.tab(1)->GetVoltsPerADCStep(), stepB = rig.tab(2)->GetVoltsPerADCStep();
        MathRig::fill(1, volts / stepA + groundPctA * 1.27f);
        MathRig::fill(2, voltsB / stepB + groundPctB * 1.27f);
        MathRig::fill(5, 999);

        rig.main->DoMaths();

        QVERIFY(ChannelOn[5]);
        QCOMPARE(rig.math->Math1VoltsKnob->KnobValue(), mathAfter);
        QCOMPARE(ChannelOffsetPct[5], float(200.0 * mathOffset / 254));
        for (int i : {0, 1500, SampleDepth - 1}) {
            QVERIFY2(std::fabs(WaveData[5][i] - expected) < 1e-3 * std::max(1.0, std::fabs(expected)),
                     qPrintable(QString("sample %1: %2, expected %3").arg(i).arg(WaveData[5][i]).arg(expected)));
        }
        QCOMPARE(WaveData[5][SampleDepth], 999.0f);     // the record ends at SampleDepth - 1
    }

    // Rows that must keep their record, and the state written all the same.
    void doMathsLeavesTheRow_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("unknown operator text") << "operator";
        QTest::newRow("trace off") << "off";
        QTest::newRow("no scopes") << "noscopes";
        QTest::newRow("operand list without selection") << "noselection";
        QTest::newRow("operator list without selection") << "nooperator";
    }
    void doMathsLeavesTheRow()
    {
        QFETCH(QString, situation);
        MathRig rig;
        SuppressUpdates = true;
        rig.choose(1, "1", situation == "operator" ? "%" : "+", "2");
        rig.math->MathChannelEn[1]->setChecked(situation != "off");
        rig.math->Math1OffsetKnob->setKnobValue(127);
        if (situation == "noscopes")
            NumScopes = 0;
        if (situation == "noselection")
            rig.math->Math1Combo[2]->setCurrentIndex(-1);
        if (situation == "nooperator")
            rig.math->Math1Combo[1]->setCurrentIndex(-1);
        MathRig::fill(1, 50);
        MathRig::fill(2, 20);
        MathRig::fill(5, 42);
        ChannelOffsetPct[5] = -7;

        rig.main->DoMaths();

        for (int i : {0, 1500, SampleDepth - 1})
            QCOMPARE(WaveData[5][i], 42.0f);
        QCOMPARE(ChannelOn[5], situation != "off");
        // The offset is written whenever the computation gets past the on/off and
        // module checks, with or without operands.
        const bool offsetWritten = situation != "off" && situation != "noscopes";
        QCOMPARE(ChannelOffsetPct[5], offsetWritten ? 100.0f : -7.0f);
    }

    // A divisor just above the floor gives a huge value: finite, so that it exports
    // as a number, and cut at the plot's edge. Here the first half of the record
    // divides by 2e-7 V, the second half by the dividend itself (1 V on 30 V/div).
    void tinyDivisorIsFiniteAndCutAtThePlotEdge()
    {
        MathRig rig;
        SuppressUpdates = true;
        rig.choose(1, "1", Divide, "2");
        rig.tab(1)->VoltsKnob->setKnobValue(0);
        rig.tab(2)->VoltsKnob->setKnobValue(0);
        rig.math->MathChannelEn[1]->setChecked(true);
        rig.math->Math1VoltsKnob->setKnobValue(3);
        for (int n = 1; n <= 4; ++n)
            ChannelOn[size_t(n)] = false;
        MathRig::fill(1, 127);
        const float tiny = 2e-7f / rig.tab(2)->GetVoltsPerADCStep();
        for (int i = 0; i <= WaveDataLast; ++i)
            WaveData[2][i] = i < 1500 ? tiny : 127.0f;
        rig.main->DoMaths();
        QVERIFY(std::isfinite(WaveData[5][0]) && WaveData[5][0] > 1e5f);
        QVERIFY(std::isfinite(rig.math->Math1GetVoltsPerADCStep() * WaveData[5][0]));
        QVERIFY(std::fabs(WaveData[5][2000] - 127.0f / 300.0f) < 1e-4f);

        SuppressUpdates = false;
        rig.main->PlotNow();
        const QImage image = rig.main->MainPlotCanvas->Image();
        const QRgb trace = Platform::ToQColor(uint32_t(ChannelColour[5])).rgb();
        auto tracePixels = [&](int x0, int x1, int y0, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += image.pixel(x, y) == trace;
            return n;
        };
        const int w = image.width(), h = image.height();
        QCOMPARE(tracePixels(0, w * 2 / 5, 0, h), 0);              // the huge half is above the plot
        QVERIFY(tracePixels(w / 2, w, h / 2 - 4, h / 2 + 4) > w / 3); // the rest at its height
        QVERIFY(tracePixels(0, w, 0, 2) > 0);                       // the jump reaches the top edge
    }

    // ---------------------------------------------------------------- scales and ratchet

    void voltsPerDivForPosition_data()
    {
        QTest::addColumn<float>("position");
        QTest::addColumn<float>("voltsPerDiv");
        QTest::newRow("0") << 0.f << 0.03f;
        QTest::newRow("1") << 1.f << 0.3f;
        QTest::newRow("2") << 2.f << 3.f;
        QTest::newRow("3") << 3.f << 30.f;
        QTest::newRow("2.5 rounds to 2") << 2.5f << 3.f;
        QTest::newRow("3.5 rounds to 4") << 3.5f << 0.f;
        QTest::newRow("-1") << -1.f << 0.f;
    }
    void voltsPerDivForPosition()
    {
        QFETCH(float, position);
        QFETCH(float, voltsPerDiv);
        QCOMPARE(Korvane_TabMath::MathVoltsPerDivForPosition(position), voltsPerDiv);
    }

    void scaleQueriesAndKnobTexts()
    {
        MathRig rig;
        const char *texts[4] = {"0.03V/d", "0.3V/d", "3V/d", "30V/d"};
        for (int p = 0; p < 4; ++p) {
            rig.math->Math2VoltsKnob->setKnobValue(p);
            QCOMPARE(ShownText(rig.math->Math2VoltsKnob), QString::fromLatin1(texts[p]));
            QCOMPARE(rig.math->Math2GetVoltsPerDiv(), Korvane_TabMath::MathVoltsPerDivForPosition(float(p)));
            QCOMPARE(rig.math->Math2GetVoltsPerADCStep(), StepOf(rig.math->Math2GetVoltsPerDiv()));
        }
        QCOMPARE(rig.math->Math1GetVoltsPerADCStep(), 0.0023622047f);
        const std::pair<int, const char *> offsets[] = {{127, "100.0%"}, {0, "0.0%"}, {-127, "-100.0%"}, {-64, "-50.4%"}};
        for (const auto &[value, text] : offsets) {
            rig.math->Math1OffsetKnob->setKnobValue(value);
            QCOMPARE(ShownText(rig.math->Math1OffsetKnob), QString::fromLatin1(text));
            QCOMPARE(rig.math->Math1GetOffset(), float(value));
        }
    }

    void ratchet_data()
    {
        QTest::addColumn<float>("a");
        QTest::addColumn<float>("b");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("after");
        QTest::newRow("3 and 0.3 from 0.03") << 3.f << 0.3f << 0 << 2;
        QTest::newRow("0.3 and 30 from 0.03") << 0.3f << 30.f << 0 << 3;
        QTest::newRow("both at or below") << 0.03f << 0.3f << 1 << 1;
        QTest::newRow("input 0 changes nothing") << 0.f << 0.f << 0 << 0;
        QTest::newRow("no range figure changes nothing") << 0.1f << 7.f << 0 << 0;
        QTest::newRow("x10 figures match") << float(10.0 * 0.03) << float(10.0 * 3.0) << 0 << 3;
    }
    void ratchet()
    {
        QFETCH(float, a);
        QFETCH(float, b);
        QFETCH(int, start);
        QFETCH(int, after);
        MathRig rig;
        SuppressUpdates = true;
        for (int k = 1; k <= 2; ++k) {
            rig.math->MathVoltsKnob(k)->setKnobValue(start);
            if (k == 1)
                rig.math->Math1RatchetUpVoltsPerDiv(a, b);
            else
                rig.math->Math2RatchetUpVoltsPerDiv(a, b);
            QCOMPARE(rig.math->MathVoltsKnob(k)->KnobValue(), after);
        }
    }

    // The ratchet's knob change runs the math and a redraw nested inside the running
    // computation; the nested one finds the range raised and goes no deeper, and the
    // outer one goes on with the new range.
    void nestedRatchetEnds()
    {
        MathRig rig;
        SuppressUpdates = true;
        NumScopes = 0;   // no computation (and no ratchet) while the scene is set
        rig.choose(1, "1", "+", "2");
        rig.choose(2, "3", "-", "4");
        rig.tab(1)->VoltsKnob->setKnobValue(1);
        rig.tab(2)->VoltsKnob->setKnobValue(2);   // B raises trace 1 to 3 V/div
        rig.tab(3)->ProbeType[1]->setChecked(true);
        rig.tab(3)->VoltsKnob->setKnobValue(2);   // 30 V/div raises trace 2
        rig.tab(4)->VoltsKnob->setKnobValue(0);
        rig.math->Math1VoltsKnob->setKnobValue(0);
        rig.math->Math2VoltsKnob->setKnobValue(0);
        rig.math->MathChannelEn[1]->setChecked(true);
        rig.math->MathChannelEn[2]->setChecked(true);
        MathRig::fill(1, 50);
        MathRig::fill(2, 10);
        MathRig::fill(3, 20);
        MathRig::fill(4, 0);
        SuppressUpdates = false;
        NumScopes = 4;

        // Each nested computation starts from a change of a math volts knob.
        int changes = 0;
        for (KnobControl1 *k : {rig.math->Math1VoltsKnob, rig.math->Math2VoltsKnob})
            connect(k, &KnobControl1::Change, this, [&] { ++changes; });
        const int64_t plotsBefore = rig.probe().PlotCount;
        rig.main->DoMaths();   // as the acquisition tick calls it

        QCOMPARE(rig.math->Math1VoltsKnob->KnobValue(), 2);
        QCOMPARE(rig.math->Math2VoltsKnob->KnobValue(), 3);
        QVERIFY(changes >= 2 && changes <= 4);
        QVERIFY(rig.probe().PlotCount - plotsBefore <= changes);
        const double a = 50 * double(StepOf(0.3f)), b = 10 * double(StepOf(3.f));
        QVERIFY(std::fabs(WaveData[5][7] - (a + b) * 127 / 30) < 1e-3);
        const double c = 20 * double(StepOf(30.f));
        QVERIFY(std::fabs(WaveData[6][7] - c * 127 / 300) < 1e-3);

        // A user turning the knob below the inputs' range: the change handler's own
        // computation raises it back once, with no further change.
        changes = 0;
        rig.math->Math1VoltsKnob->setKnobValue(0);
        QCOMPARE(rig.math->Math1VoltsKnob->KnobValue(), 2);
        QVERIFY(changes >= 1 && changes <= 2);
    }

    // ---------------------------------------------------------------- operands from the lists

    // The operand is the channel the selected item shows, whatever its position.
    void operandsFromTheShownChannel_data()
    {
        QTest::addColumn<QString>("items");      // channels in the lists
        QTest::addColumn<int>("indexA");
        QTest::addColumn<int>("indexB");
        QTest::addColumn<int>("channelA");
        QTest::addColumn<int>("channelB");
        QTest::newRow("forced port: only channel 3") << "3" << 0 << 0 << 3 << 3;
        QTest::newRow("channels 3 and 4, second item") << "34" << 0 << 1 << 3 << 4;
        QTest::newRow("channels 2 and 4") << "24" << 1 << 0 << 4 << 2;
    }
    void operandsFromTheShownChannel()
    {
        QFETCH(QString, items);
        QFETCH(int, indexA);
        QFETCH(int, indexB);
        QFETCH(int, channelA);
        QFETCH(int, channelB);
        MathRig rig;
        SuppressUpdates = true;
        rig.math->ClearMathLists();
        for (QChar c : items)
            rig.math->AddChannelItem(c.digitValue());
        rig.math->AddOperatorItems();
        rig.math->SelectFirstChoices();
        rig.math->Math1Combo[0]->setCurrentIndex(indexA);
        rig.math->Math1Combo[2]->setCurrentIndex(indexB);
        for (int n = 1; n <= 4; ++n) {
            rig.tab(n)->VoltsKnob->setKnobValue(1);
            MathRig::fill(n, float(10 * n));
        }
        rig.math->MathChannelEn[1]->setChecked(true);
        rig.math->Math1VoltsKnob->setKnobValue(1);
        QCOMPARE(rig.math->OperandChannel(1, 0), channelA);
        QCOMPARE(rig.math->OperandChannel(1, 2), channelB);
        rig.main->DoMaths();
        QVERIFY(std::fabs(WaveData[5][0] - 10.0f * float(channelA + channelB)) < 1e-3f);
    }

    // Start-up's lists: emptied at the master's turn (channels listed before it are
    // dropped), one item per channel in use, operators, and the first choices only
    // when the master is in use.
    void startupLists_data()
    {
        QTest::addColumn<int>("master");
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("selected");
        QTest::newRow("four modules") << 1 << "1111" << false << QStringList{"1", "2", "3", "4"} << 0;
        QTest::newRow("forced channel 3") << 3 << "0010" << false << QStringList{"3"} << 0;
        QTest::newRow("demo with master 3 lists 3 and 4") << 3 << "1111" << true << QStringList{"3", "4"} << 0;
        QTest::newRow("master detached: items, no choice") << 1 << "1100" << false << QStringList{"2"} << -1;
    }
    void startupLists()
    {
        QFETCH(int, master);
        QFETCH(QString, inUse);
        QFETCH(bool, demo);
        QFETCH(QStringList, channels);
        QFETCH(int, selected);
        MathRig rig;
        TestSupport::Automation automation;   // the detached-stack message is answered
        FakeScopeDriver fake;
        Driver = &fake;
        SuppressUpdates = true;
        MasterChannel = master;
        DemoMode = demo;
        for (int n = 1; n <= 4; ++n)
            ChannelInUse[size_t(n)] = inUse[n - 1] == QLatin1Char('1');
        // The master's detect line reads 1 when it is in the stack (0 detaches it);
        // the others read 0.
        fake.setResult("GetDetectLine", master, selected == 0 ? 1 : 0);
        // A list handler would compute math trace 1 and write its offset.
        rig.math->MathChannelEn[1]->setChecked(true);
        rig.math->Math1OffsetKnob->setKnobValue(127);
        ChannelOffsetPct[5] = -7;

        CheckStack();
        rig.math->AddOperatorItems();
        QCOMPARE(ChannelOffsetPct[5], -7.0f);   // emptying and filling ran no list handler
        if (ChannelInUse[size_t(MasterChannel)] && NumScopes > 0)
            rig.math->SelectFirstChoices();

        for (int k = 1; k <= 2; ++k) {
            const auto &lists = k == 1 ? rig.math->Math1Combo : rig.math->Math2Combo;
            for (int i : {0, 2}) {
                QStringList items;
                for (int j = 0; j < lists[size_t(i)]->count(); ++j)
                    items << lists[size_t(i)]->itemText(j);
                QCOMPARE(items, channels);
                QCOMPARE(lists[size_t(i)]->currentIndex(), selected);
            }
            QCOMPARE(lists[1]->count(), 4);
            QCOMPARE(lists[1]->itemText(3), Divide);
            QCOMPARE(lists[1]->currentIndex(), selected);
        }
        Driver = &rig.drv;
    }

    // ---------------------------------------------------------------- settings

    void restore_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<bool>("emptyLists");
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("dB");
        QTest::addColumn<bool>("linear");
        QTest::addColumn<int>("en1");
        QTest::addColumn<QList<int>>("lists1");   // list indexes of trace 1
        QTest::addColumn<QList<int>>("knobs");    // offset 1, volts 1, offset 2, volts 2
        QTest::addColumn<bool>("fft1");
        QTest::newRow("first run") << Stored{} << false << 0 << false << true << 0 << QList<int>{0, 0, 0}
                                   << QList<int>{0, 0, 0, 0} << false;
        QTest::newRow("stored values")
            << Stored{{"FFTWindow", "3"}, {"FFTPlotType0", "True"}, {"FFTPlotType1", "False"}, {"MathChannelEn1", "1"},
                      {"Math1ChannelA", "2"}, {"Math1Operator", "3"}, {"Math1ChannelB", "1"}, {"Math1OffsetKnob", "-64"},
                      {"Math1VoltsKnob", "3"}, {"Math2OffsetKnob", "127"}, {"Math2VoltsKnob", "2"}, {"Math1FFT", "True"}}
            << false << 3 << true << false << 1 << QList<int>{2, 3, 1} << QList<int>{-64, 3, 127, 2} << true;
        QTest::newRow("values the tab never writes")
            << Stored{{"FFTWindow", "7"}, {"FFTPlotType0", "yes"}, {"FFTPlotType1", "False"}, {"MathChannelEn1", "5"},
                      {"Math1ChannelA", "7"}, {"Math1Operator", "-1"}, {"Math1ChannelB", "one"},
                      {"Math1OffsetKnob", "300"}, {"Math1VoltsKnob", "2.5"}, {"Math2OffsetKnob", "x"},
                      {"Math1FFT", "maybe"}}
            << false << 0 << true << false << 0 << QList<int>{0, 0, 0} << QList<int>{0, 2, 0, 0} << false;
        QTest::newRow("negative window index") << Stored{{"FFTWindow", "-1"}} << false << 0 << false << true << 0
                                               << QList<int>{0, 0, 0} << QList<int>{0, 0, 0, 0} << false;
        // A trace on is computed, and its range raised to the 3 V/div of its inputs.
        QTest::newRow("grayed check box") << Stored{{"MathChannelEn1", "2"}} << false << 0 << false << true << 2
                                          << QList<int>{0, 0, 0} << QList<int>{0, 2, 0, 0} << false;
        QTest::newRow("empty lists: 0 selects nothing")
            << Stored{{"Math1ChannelA", "0"}, {"Math1ChannelB", "-1"}} << true << 0 << false << true << 0
            << QList<int>{-1, 0, -1} << QList<int>{0, 0, 0, 0} << false;
        QTest::newRow("empty lists: below -1 keeps nothing selected")
            << Stored{{"Math1ChannelA", "-5"}} << true << 0 << false << true << 0 << QList<int>{-1, 0, -1}
            << QList<int>{0, 0, 0, 0} << false;
    }
    void restore()
    {
        QFETCH(Stored, stored);
        QFETCH(bool, emptyLists);
        QFETCH(int, window);
        QFETCH(bool, dB);
        QFETCH(bool, linear);
        QFETCH(int, en1);
        QFETCH(QList<int>, lists1);
        QFETCH(QList<int>, knobs);
        QFETCH(bool, fft1);
        MathRig rig;
        SuppressUpdates = true;
        if (emptyLists) {
            rig.math->ClearMathLists();
            rig.math->AddOperatorItems();
            rig.math->Math1Combo[1]->setCurrentIndex(0);
        }
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            Platform::SaveSetting(SettingsAppName, Korvane_TabMath::SettingsSection(), it.key(), it.value());
        rig.math->FFTWindowCombo->setCurrentIndex(0);
        Korvane_StatsForm *stats = StatsWithMathRows();

        rig.math->RestoreTabSettings();

        QCOMPARE(rig.math->FFTWindowCombo->currentIndex(), window);
        QCOMPARE(rig.math->FFTPlotType[0]->isChecked(), dB);
        QCOMPARE(rig.math->FFTPlotType[1]->isChecked(), linear);
        QCOMPARE(rig.math->MathChannelEnValue(1), en1);
        QCOMPARE(rig.math->MathChannelEnValue(2), 0);
        QCOMPARE(ChannelOn[5], en1 != 0);
        QCOMPARE(ChannelOn[6], false);
        // The ground marker shows only for a plainly checked box.
        QCOMPARE(rig.main->MainPlotCanvas->GroundLabel(5).visible, en1 == 1);
        QCOMPARE(rig.main->ChGroundLabel[6]->isHidden(), true);
        // So do the statistics rows.
        QCOMPARE(StatsRows(stats, 5), QLatin1String(en1 == 1 ? "shown" : "hidden"));
        QCOMPARE(StatsRows(stats, 6), QLatin1String("hidden"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rig.math->Math1Combo[size_t(i)]->currentIndex(), lists1[i]);
        const int expectedKnobs[4] = {knobs[0], knobs[1], knobs[2], knobs[3]};
        const KnobControl1 *knob[4] = {rig.math->Math1OffsetKnob, rig.math->Math1VoltsKnob, rig.math->Math2OffsetKnob,
                                       rig.math->Math2VoltsKnob};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(knob[i]->KnobValue(), expectedKnobs[i]);
        QCOMPARE(ChannelFFT[5], fft1);
        QCOMPARE(ChannelFFT[6], false);
        QCOMPARE(rig.math->FFTButton[0]->ButtonFillColor(), fft1 ? 0x0000FF : 0x808080);
        QCOMPARE(rig.math->FFTButton[1]->ButtonFillColor(), 0x808080);
    }

    // What the tab saves reads back as the same state.
    void saveAndRestoreAgain()
    {
        Stored saved;
        {
            MathRig rig;
            SuppressUpdates = true;
            rig.math->FFTWindowCombo->setCurrentIndex(4);
            rig.math->FFTPlotType[0]->setChecked(true);
            rig.math->MathChannelEn[2]->setChecked(true);
            rig.math->Math2Combo[0]->setCurrentIndex(3);
            rig.math->Math2Combo[1]->setCurrentIndex(2);
            rig.math->Math2Combo[2]->setCurrentIndex(-1);
            rig.math->Math2OffsetKnob->setKnobValue(-100);
            rig.math->Math2VoltsKnob->setKnobValue(1);
            rig.math->FFTButton_Click(1);
            rig.math->Form_Unload();
            for (const char *key : {"FFTWindow", "FFTPlotType0", "FFTPlotType1", "MathChannelEn1", "Math1ChannelA",
                                    "Math1Operator", "Math1ChannelB", "MathChannelEn2", "Math2ChannelA", "Math2Operator",
                                    "Math2ChannelB", "Math1OffsetKnob", "Math1VoltsKnob", "Math2OffsetKnob",
                                    "Math2VoltsKnob", "Math1FFT", "Math2FFT"})
                saved[key] = Platform::GetSetting(SettingsAppName, Korvane_TabMath::SettingsSection(), key, "missing");
        }
        const Stored expected{{"FFTWindow", "4"},      {"FFTPlotType0", "True"},   {"FFTPlotType1", "False"},
                              {"MathChannelEn1", "0"}, {"Math1ChannelA", "0"},     {"Math1Operator", "0"},
                              {"Math1ChannelB", "0"},  {"MathChannelEn2", "1"},    {"Math2ChannelA", "3"},
                              {"Math2Operator", "2"},  {"Math2ChannelB", "-1"},    {"Math1OffsetKnob", "0"},
                              {"Math1VoltsKnob", "0"}, {"Math2OffsetKnob", "-100"}, {"Math2VoltsKnob", "1"},
                              {"Math1FFT", "False"},   {"Math2FFT", "True"}};
        QCOMPARE(saved, expected);
    }

    // The section carries the command-line suffix.
    void settingsSection()
    {
        ResetState();
        QCOMPARE(Korvane_TabMath::SettingsSection(), QStringLiteral("MathTabSettings"));
        SettingsSuffix = QStringLiteral("_5:3");
        QCOMPARE(Korvane_TabMath::SettingsSection(), QStringLiteral("MathTabSettings_5:3"));
        SettingsSuffix.clear();
    }

    // ---------------------------------------------------------------- handlers

    void handlersRecomputeAndRedraw()
    {
        MathRig rig;
        rig.choose(1, "1", "+", "2");
        MathRig::fill(1, 10);
        MathRig::fill(2, 20);
        rig.math->Math1VoltsKnob->setKnobValue(1);

        // Switching the trace on shows its marker, computes it and redraws.
        int64_t plots = rig.probe().PlotCount;
        QTest::mouseClick(rig.math->MathChannelEn[1], Qt::LeftButton);
        QCOMPARE(rig.math->MathChannelEnValue(1), 1);
        QVERIFY(ChannelOn[5]);
        QVERIFY(!rig.main->ChGroundLabel[5]->isHidden());
        QVERIFY(std::fabs(WaveData[5][0] - 30.0f) < 1e-3f);
        QVERIFY(rig.probe().PlotCount > plots);

        // While stopped, a new operator recomputes from the record on show.
        Running = false;
        plots = rig.probe().PlotCount;
        rig.math->Math1Combo[1]->setCurrentIndex(1);
        QVERIFY(std::fabs(WaveData[5][0] + 10.0f) < 1e-3f);
        QVERIFY(rig.probe().PlotCount > plots);

        // The spectrum switch turns red and the spectrum is drawn.
        QTest::mouseClick(rig.math->FFTButton[0], Qt::LeftButton, {}, rig.math->FFTButton[0]->rect().center());
        QVERIFY(ChannelFFT[5]);
        QCOMPARE(rig.math->FFTButton[0]->ButtonFillColor(), 0x0000FF);
        QVERIFY(Korvane_FFTForm::Existing() && Korvane_FFTForm::Existing()->isVisible());

        // Off again hides the marker.
        QTest::mouseClick(rig.math->MathChannelEn[1], Qt::LeftButton);
        QVERIFY(!ChannelOn[5]);
        QVERIFY(rig.main->ChGroundLabel[5]->isHidden());
        QVERIFY(!Korvane_FFTForm::Existing()->isVisible());
        ChannelFFT[5] = false;
    }

    // The stop keeps the math scales for the stopped record.
    void stopKeepsTheMathScales()
    {
        MathRig rig;
        rig.math->Math1VoltsKnob->setKnobValue(2);
        rig.math->Math1OffsetKnob->setKnobValue(-20);
        rig.math->Math2VoltsKnob->setKnobValue(3);
        rig.math->Math2OffsetKnob->setKnobValue(55);
        Running = true;
        rig.main->RunButton_Click();
        QCOMPARE(VoltsPerDivAtStop[5], 3.0f);
        QCOMPARE(OffsetAtStop[5], -20.0f);
        QCOMPARE(VoltsPerDivAtStop[6], 30.0f);
        QCOMPARE(OffsetAtStop[6], 55.0f);
    }

    // The grip slides the tab for any button.
    void gripSlidesForAnyButton()
    {
        MathRig rig;
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
            const bool before = TabSlidOut[15];
            QTest::mousePress(rig.math->Image1, b, {}, QPoint(5, 5));
            QCOMPARE(TabSlidOut[15], !before);
        }
    }
};

QTEST_MAIN(TestMathTab)
#include "test_mathtab.moc"
