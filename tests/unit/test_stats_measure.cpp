// The statistics window's measurements on generated records: frequency from the
// crossings of the mean, average and peak-to-peak, and the texts they are shown as.
// The records come from the same signal source as the simulated modules.
#include "driver/SimSignal.h"
#include "panels/StatsMeasure.h"
#include "platform/Platform.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace StatsMeasure;

namespace {

constexpr int Depth = 3000;

// A record of `Depth` samples of a simulated input on one range, from time t0 on.
std::vector<float> Record(kx7sim::Kind kind, double freq, double ampV, double dcV, int range, double period,
                          double t0 = 0.0, uint64_t seed = 1)
{
    kx7sim::FrontEnd fe;
    fe.range = range;
    const kx7sim::Channel ch = kx7sim::MakeChannel({kind, freq, ampV, dcV}, fe, seed);
    std::vector<float> r(Depth);
    for (int i = 0; i < Depth; ++i)
        r[size_t(i)] = float(kx7sim::Counts(ch, t0 + i * period));
    return r;
}

double VoltsPerStep(int range) { return kx7sim::kVoltsPerDiv[range] * 10.0 / 127.0; }

} // namespace

class TestStatsMeasure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void measurements_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("dc");
        QTest::addColumn<int>("range");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("t0");
        QTest::addColumn<double>("expectedFreq");   // 0: "low signal"
        QTest::addColumn<double>("expectedPkPk");   // volts
        QTest::addColumn<double>("pkPkTolerance");
        QTest::addColumn<double>("expectedAvg");    // volts; NaN: a part cycle leaves the mean open

        const int sine = int(kx7sim::Kind::Sine), square = int(kx7sim::Kind::Square), dc = int(kx7sim::Kind::Dc);
        QTest::newRow("sine 1 kHz, 1 V at 0.3 V/div") << sine << 1000.0 << 1.0 << 0.0 << 1 << 10e-6 << 0.0 << 1000.0
                                                      << 2.0 << 0.03 << 0.0;
        QTest::newRow("sine 1 kHz with 0.5 V offset") << sine << 1000.0 << 1.0 << 0.5 << 1 << 10e-6 << 1.3e-4
                                                       << 1000.0 << 2.0 << 0.03 << 0.5;
        QTest::newRow("square 250 Hz, 2 V at 3 V/div") << square << 250.0 << 2.0 << 0.0 << 2 << 100e-6 << 3e-4
                                                        << 250.0 << 4.0 << 0.1 << 0.0;
        QTest::newRow("sine 33.3 kHz at 20 ns") << sine << 33.3e3 << 0.1 << 0.0 << 0 << 1e-6 << 0.0 << 33.3e3 << 0.2
                                                << 0.01 << std::nan("");
        QTest::newRow("dc 0.5 V: low signal") << dc << 0.0 << 0.0 << 0.5 << 1 << 10e-6 << 0.0 << 0.0 << 0.0 << 0.0 << 0.5;
        QTest::newRow("one cycle in the record: low signal")
            << sine << 30.0 << 1.0 << 0.0 << 1 << 10e-6 << 0.0 << 0.0 << 2.0 << 0.03 << std::nan("");

        // Sines of random frequency, amplitude and phase, a few cycles to a hundred in the record.
        QRandomGenerator rng(20240611);
        for (int k = 0; k < 6; ++k) {
            const double period = 1e-6;
            const double cycles = 4 + rng.generateDouble() * 90;
            const double f = cycles / (Depth * period);
            const double amp = 0.4 + rng.generateDouble() * 0.5;     // 1.3 .. 3 divisions at 0.3 V/div
            const double t0 = rng.generateDouble() / f;
            QTest::addRow("random sine %d: %.1f Hz, %.2f V", k, f, amp)
                << sine << f << amp << 0.0 << 1 << period << t0 << f << 2 * amp << 0.03 << std::nan("");
        }
    }

    // The frequency is read within 0.1 %, average and peak-to-peak within the ADC's steps.
    void measurements()
    {
        QFETCH(int, kind);
        QFETCH(double, freq);
        QFETCH(double, amp);
        QFETCH(double, dc);
        QFETCH(int, range);
        QFETCH(double, period);
        QFETCH(double, t0);
        QFETCH(double, expectedFreq);
        QFETCH(double, expectedPkPk);
        QFETCH(double, pkPkTolerance);
        QFETCH(double, expectedAvg);

        const std::vector<float> r = Record(kx7sim::Kind(kind), freq, amp, dc, range, period, t0);
        const RecordStats s = MeasureRecord(r.data(), Depth);
        const double step = VoltsPerStep(range);
        if (!std::isnan(expectedAvg))
            QVERIFY2(std::fabs(s.mean * step - expectedAvg) <= step, qPrintable(QString::number(s.mean * step)));
        QVERIFY2(std::fabs((s.maximum - s.minimum) * step - expectedPkPk) <= pkPkTolerance + step,
                 qPrintable(QString::number((s.maximum - s.minimum) * step)));
        QVERIFY(!s.overRange);

        const std::optional<double> p = PeriodInSamples(FindCrossings(r.data(), Depth, s.mean));
        if (expectedFreq == 0) {
            QVERIFY(!p);
            QCOMPARE(FrequencyText(p, period), QStringLiteral("low signal"));
            return;
        }
        QVERIFY(p);
        const double measured = 1.0 / (*p * period);
        QVERIFY2(std::fabs(measured / expectedFreq - 1) < 1e-3,
                 qPrintable(QStringLiteral("%1 Hz").arg(measured, 0, 'f', 3)));
    }

    // Broadband noise crosses its mean far more often than a hundred times: the walk
    // stops at the kind that first passes a hundred, and the counts as they stand decide.
    void noiseStopsAtAHundredCrossings()
    {
        const std::vector<float> r = Record(kx7sim::Kind::Noise, 0, 0.5, 0, 1, 1e-6, 0, 7);
        const RecordStats s = MeasureRecord(r.data(), Depth);
        const Crossings c = FindCrossings(r.data(), Depth, s.mean);
        QVERIFY(c.rising == MaxCrossings || c.falling == MaxCrossings);
        QVERIFY(c.rising <= MaxCrossings && c.falling <= MaxCrossings);
        const int n = c.rising > c.falling ? c.rising : c.falling;
        const auto &at = c.rising > c.falling ? c.risingAt : c.fallingAt;
        QVERIFY(at[size_t(n)] < Depth - 8);   // the walk ended well before the record did
        QCOMPARE(*PeriodInSamples(c), double(at[size_t(n)] - at[1]) / (n - 1));
    }

    // The window measures the shared record in place, four times a second: whatever
    // changed in it since the last refresh, the kept results must be those of the
    // samples as they are now.
    void keptMeasuresFollowTheRecord()
    {
        std::vector<float> r = Record(kx7sim::Kind::Sine, 5000, 1.0, 0.2, 1, 1e-6);
        KeptMeasures kept;
        auto check = [&](int count, const char *step) {
            const KeptMeasures::Results &k = kept.Of(r.data(), count);
            const RecordStats fresh = MeasureRecord(r.data(), count);
            const std::optional<double> period = PeriodInSamples(FindCrossings(r.data(), count, fresh.mean));
            QVERIFY2(std::memcmp(&k.stats.mean, &fresh.mean, sizeof(double)) == 0, step);
            QVERIFY2(k.stats.maximum == fresh.maximum && k.stats.minimum == fresh.minimum, step);
            QVERIFY2(k.stats.overRange == fresh.overRange, step);
            QVERIFY2(k.periodSamples == period, step);
        };
        check(Depth, "first record");
        check(Depth, "the same record again");
        r[1234] += 200;   // one sample over range, in place
        check(Depth, "one sample changed");
        r[1234] -= 200;
        check(Depth, "and back");
        check(Depth / 2, "a shorter record");
        check(Depth, "the whole one again");
        r[10] = std::nanf("");
        check(Depth, "a sample that is not a number");
        check(Depth, "the same again");
        std::fill(r.begin(), r.end(), 3.0f);
        check(Depth, "a flat record");
        check(0, "no samples");
        check(Depth, "after none");
    }

    void crossingRules_data()
    {
        QTest::addColumn<QList<int>>("levels");     // pairs: sample count, level in counts
        QTest::addColumn<int>("rising");
        QTest::addColumn<int>("falling");
        QTest::addColumn<QList<int>>("risingAt");
        QTest::addColumn<QList<int>>("fallingAt");
        QTest::newRow("flat line") << QList<int>{3000, 40} << 0 << 0 << QList<int>{} << QList<int>{};
        QTest::newRow("single step") << QList<int>{1500, -40, 1500, 40} << 1 << 0 << QList<int>{1499}
                                     << QList<int>{};
        // Two steps up and two down: as many rising as falling crossings. The mean lies
        // below the middle, so the sums pass it earlier going up than going down.
        QTest::newRow("two pulses") << QList<int>{500, -40, 500, 40, 500, -40, 500, 40, 500, -40, 500, -40} << 2 << 2
                                    << QList<int>{498, 1498} << QList<int>{999, 1999};
    }

    // Crossings are found where a four-sample sum passes the mean; after one the
    // walk resumes five samples on.
    void crossingRules()
    {
        QFETCH(QList<int>, levels);
        QFETCH(int, rising);
        QFETCH(int, falling);
        QFETCH(QList<int>, risingAt);
        QFETCH(QList<int>, fallingAt);
        std::vector<float> r;
        for (int k = 0; k + 1 < levels.size(); k += 2)
            r.insert(r.end(), size_t(levels[k]), float(levels[k + 1]));
        const RecordStats s = MeasureRecord(r.data(), int(r.size()));
        const Crossings c = FindCrossings(r.data(), int(r.size()), s.mean);
        QCOMPARE(c.rising, rising);
        QCOMPARE(c.falling, falling);
        for (int k = 0; k < risingAt.size(); ++k)
            QCOMPARE(c.risingAt[size_t(k + 1)], risingAt[k]);
        for (int k = 0; k < fallingAt.size(); ++k)
            QCOMPARE(c.fallingAt[size_t(k + 1)], fallingAt[k]);
        if (rising < 2 && falling < 2)
            QVERIFY(!PeriodInSamples(c));
    }

    // On a tie the falling crossings give the period.
    void tieUsesFallingCrossings()
    {
        Crossings c;
        c.rising = c.falling = 3;
        c.risingAt = {0, 10, 20, 30};
        c.fallingAt = {0, 15, 35, 55};
        QCOMPARE(*PeriodInSamples(c), 20.0);
        c.rising = 4;
        c.risingAt[4] = 40;
        QCOMPARE(*PeriodInSamples(c), 10.0);
    }

    // The walk resumes five samples after a crossing: an edge that a second sum
    // position would also see is counted once.
    void walkSkipsFourPositionsAfterACrossing()
    {
        // A square wave of period 10 samples: every edge is seen at one position only.
        std::vector<float> r(200);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = (i / 5) % 2 ? -80.0f : 80.0f;
        const RecordStats s = MeasureRecord(r.data(), int(r.size()));
        const Crossings c = FindCrossings(r.data(), int(r.size()), s.mean);
        // Without the skip the sum positions 0 and 1 would both see the first edge.
        QCOMPARE(c.falling, 20);
        QCOMPARE(c.rising, 19);
        QCOMPARE(c.fallingAt[1], 4);
        QCOMPARE(c.fallingAt[2], 14);
        QCOMPARE(c.risingAt[1], 9);
        QCOMPARE(*PeriodInSamples(c), 10.0);
    }

    void extremes_data()
    {
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("overRange");
        QTest::addColumn<double>("mean");
        QTest::newRow("rising ramp: last minus first") << QList<float>{-10, -3, 4, 11, 20} << 20 << -10 << false << 4.4;
        QTest::newRow("halves round to even") << QList<float>{0.5f, 1.5f, 2.5f, -0.5f} << 2 << 0 << false << 1.0;
        QTest::newRow("127 is in range") << QList<float>{127, -127} << 127 << -127 << false << 0.0;
        QTest::newRow("128 is over") << QList<float>{128, 0} << 128 << 0 << true << 64.0;
        QTest::newRow("-127.6 rounds to -128, over") << QList<float>{-127.6f, 0} << 0 << -128 << true << -64.0;
    }

    void extremes()
    {
        QFETCH(QList<float>, samples);
        QFETCH(int, maximum);
        QFETCH(int, minimum);
        QFETCH(bool, overRange);
        QFETCH(double, mean);
        const RecordStats s = MeasureRecord(samples.data(), int(samples.size()));
        QCOMPARE(s.maximum, maximum);
        QCOMPARE(s.minimum, minimum);
        QCOMPARE(s.overRange, overRange);
        QCOMPARE(s.mean, mean);
    }

    void frequencyText_data()
    {
        QTest::addColumn<double>("periodSamples");   // < 0: no period
        QTest::addColumn<double>("samplePeriod");
        QTest::addColumn<QString>("text");
        QTest::newRow("no period") << -1.0 << 1e-6 << "low signal";
        QTest::newRow("1 kHz") << 100.0 << 10e-6 << "1.00KHz";
        QTest::newRow("just under 1 kHz") << 100.0 << 10.0001e-6 << "999.99Hz";
        QTest::newRow("50 Hz") << 2000.0 << 10e-6 << "50.00Hz";
        QTest::newRow("12.5 MHz") << 4.0 << 20e-9 << "12.50MHz";
        QTest::newRow("just under 1 MHz") << 50.0 << 20.001e-9 << "999.95KHz";
        QTest::newRow("zero sample period") << 100.0 << 0.0 << "!";
        QTest::newRow("negative sample period") << 100.0 << -1e-6 << "!";
        QTest::newRow("sample period not a number") << 100.0 << std::nan("") << "!";
    }

    // A sample period of zero or less never divides: the frequency shows "!".
    void frequencyText()
    {
        QFETCH(double, periodSamples);
        QFETCH(double, samplePeriod);
        QFETCH(QString, text);
        const std::optional<double> p = periodSamples < 0 ? std::nullopt : std::optional<double>(periodSamples);
        QCOMPARE(FrequencyText(p, samplePeriod), text);
    }

    void signedVolts_data()
    {
        QTest::addColumn<double>("volts");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive") << 0.5 << "+0.50";
        QTest::newRow("negative") << -1.234 << "-1.23";
        QTest::newRow("zero") << 0.0 << "+0.00";
        QTest::newRow("a small negative rounds to zero") << -0.001 << "+0.00";
        QTest::newRow("large") << 123.456 << "+123.46";
    }

    void signedVolts()
    {
        QFETCH(double, volts);
        QFETCH(QString, text);
        QCOMPARE(SignedVolts(volts), text);
    }

    void signedVoltsUseTheLocaleSign()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(SignedVolts(0.5), QStringLiteral("+0,50"));
        QCOMPARE(FrequencyText(100.0, 10e-6), QStringLiteral("1,00KHz"));
        QLocale::setDefault(QLocale::c());
    }

    void cursorSampleIndex_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("period");
        QTest::addColumn<int>("index");      // -1: none
        QTest::newRow("inside") << 1e-3 << 10e-6 << 100;
        QTest::newRow("half to even, down") << 5.0 << 2.0 << 2;
        QTest::newRow("half to even, up") << 7.0 << 2.0 << 4;
        QTest::newRow("past the end reads the last index") << 1.0 << 10e-6 << Depth;
        QTest::newRow("before the start reads 0") << -1e-3 << 10e-6 << 0;
        QTest::newRow("zero period: none") << 1e-3 << 0.0 << -1;
        QTest::newRow("negative period: none") << 1e-3 << -1e-6 << -1;
    }

    // A time cursor reads the sample under it; without a positive period there is none.
    void cursorSampleIndex()
    {
        QFETCH(double, time);
        QFETCH(double, period);
        QFETCH(int, index);
        const std::optional<int> got = CursorSampleIndex(time, period, Depth);
        if (index < 0) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, index);
    }
};

QTEST_MAIN(TestStatsMeasure)
#include "test_stats_measure.moc"
