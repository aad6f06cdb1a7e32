// The real program with the simulated stack, driven by script through all 28 rows of
// the timebase knob: the sample period the modules take and the acquisition-mode
// label's interval, and one grid column (a thirtieth of the record at the row's
// stretch) being one division of the knob's label.
#include "ScriptedProgram.h"

#include <QtTest>
#include <cmath>

namespace {

struct Row {
    const char *knob;   // the knob's text
    double perDiv;      // seconds a division
    double stretch;     // the row's horizontal stretch
    const char *period; // GetSamplePeriod's answer as the trace writes it
    const char *label;  // the acquisition-mode label
};

#define RIS_LABEL "Acquistion mode: RIS (repetitive inputs, norm trig only, effective sample interval: 1ns)"
#define SHOT(t, mode) "Acquistion mode: Single-shot (sample interval: " t ", " mode " mode)"

const Row kRows[28] = {
    {"4ns/div", 4e-9, 25, "1e-09", RIS_LABEL},
    {"10ns/div", 10e-9, 10, "1e-09", RIS_LABEL},
    {"20ns/div", 20e-9, 5, "1e-09", RIS_LABEL},
    {"40ns/div", 40e-9, 2.5, "1e-09", RIS_LABEL},
    {"100ns/div", 100e-9, 1, "1e-09", RIS_LABEL},
    {"200ns/div", 200e-9, 10, "2e-08", SHOT("20ns", "refresh")},
    {"400ns/div", 400e-9, 5, "2e-08", SHOT("20ns", "refresh")},
    {"1us/div", 1e-6, 2, "2e-08", SHOT("20ns", "refresh")},
    {"2us/div", 2e-6, 1, "2e-08", SHOT("20ns", "refresh")},
    {"4us/div", 4e-6, 1, "4e-08", SHOT("40ns", "refresh")},
    {"10us/div", 10e-6, 1, "1e-07", SHOT("100ns", "refresh")},
    {"20us/div", 20e-6, 1, "2e-07", SHOT("200ns", "refresh")},
    {"40us/div", 40e-6, 1, "4e-07", SHOT("400ns", "refresh")},
    {"100us/div", 100e-6, 1, "1e-06", SHOT("1us", "refresh")},
    {"200us/div", 200e-6, 1, "2e-06", SHOT("2us", "refresh")},
    {"400us/div", 400e-6, 1, "4e-06", SHOT("4us", "refresh")},
    {"1ms/div", 1e-3, 1, "1e-05", SHOT("10us", "refresh")},
    {"2ms/div", 2e-3, 1, "2e-05", SHOT("20us", "refresh")},
    {"4ms/div", 4e-3, 1, "4e-05", SHOT("40us", "refresh")},
    {"10ms/div", 10e-3, 1, "0.0001", SHOT("100us", "refresh")},
    {"20ms/div", 20e-3, 1, "0.0002", SHOT("200us", "refresh")},
    {"40ms/div", 40e-3, 1, "0.0004", SHOT("400us", "refresh")},
    {"100ms/div", 100e-3, 1, "0.001", SHOT("1ms", "roll")},
    {"200ms/div", 200e-3, 1, "0.002", SHOT("2ms", "roll")},
    {"400ms/div", 400e-3, 1, "0.004", SHOT("4ms", "roll")},
    {"1s/div", 1.0, 1, "0.01", SHOT("10ms", "roll")},
    {"2s/div", 2.0, 1, "0.02", SHOT("20ms", "roll")},
    {"4s/div", 4.0, 1, "0.04", SHOT("40ms", "roll")},
};

} // namespace

class TestTimebaseE2E : public QObject {
    Q_OBJECT
private slots:
    void everyRow();
};

// Each row is chosen with the knob, then the trigger knob is turned to a value of the
// row's own (row + 1 %): its SetTrigThresh in the trace marks where the row's redraw
// asks for the period of the record on show.
void TestTimebaseE2E::everyRow()
{
    QString script;
    for (int r = 0; r < 28; ++r)
        script += QStringLiteral("value Korvane_Main/TimeBaseKnob %1\n"
                                 "text Korvane_Main/TimeBaseKnob\n"
                                 "value Korvane_Main/TriggerKnob %2\n"
                                 "text Korvane_Main/AcqModeLabel\n")
                      .arg(r)
                      .arg(r + 1);
    script += QStringLiteral("close\n");
    TestSupport::ScriptOptions o;
    o.sim = QStringLiteral("modules=2");
    const TestSupport::ScriptRun r = TestSupport::RunScript(script, o);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.scriptErrors(), QStringList());

    QStringList knobs, labels;
    for (const QString &l : r.automation) {
        if (l.startsWith(QStringLiteral("TEXT Korvane_Main/TimeBaseKnob ")))
            knobs << l.section(QLatin1Char(' '), 2);
        else if (l.startsWith(QStringLiteral("TEXT Korvane_Main/AcqModeLabel ")))
            labels << l.section(QLatin1Char(' '), 2);
    }
    QCOMPARE(knobs.size(), 28);
    QCOMPARE(labels.size(), 28);
    for (int row = 0; row < 28; ++row) {
        const Row &x = kRows[row];
        QCOMPARE(knobs[row], QString::fromLatin1(x.knob));
        QCOMPARE(labels[row], QString::fromLatin1(x.label));
        const int marker = int(r.trace.indexOf(QStringLiteral("SetTrigThresh(1,%1)").arg(row + 1)));
        QVERIFY2(marker >= 0, x.knob);
        QString period;
        for (qsizetype i = marker; i < r.trace.size() && period.isEmpty(); ++i)
            if (r.trace[i].startsWith(QLatin1String("GetSamplePeriod(-1,")))
                period = r.trace[i].section(QStringLiteral(" = "), 1);
        QCOMPARE(period, QString::fromLatin1(x.period));
        // Thirty grid columns span the record shown at the row's stretch: each is one division.
        const double columns = 3000 * period.toDouble() / x.stretch / x.perDiv;
        QVERIFY2(std::fabs(columns - 30) < 1e-4, qPrintable(QStringLiteral("%1: %2 divisions").arg(x.knob).arg(columns)));
    }
}

QTEST_GUILESS_MAIN(TestTimebaseE2E)
#include "test_timebase_e2e.moc"
