// The renderer's column filter keeps, of each pixel column's samples, the first and
// every one beyond all kept before it in the column. It goes a sample at a time or
// eight at a time; both must keep exactly the samples the rule names, whatever the
// signal and however the columns fall across the groups of eight.
#include "ColumnFilter.h"
#include "ColumnRule.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Where the columns start: every `perColumn` samples on average (fractions give
// columns of two lengths, as a canvas's scale does), or at random.
std::vector<uint8_t> Starts(int n, double perColumn, QRandomGenerator &rng)
{
    // One flag per sample, 1 where a new pixel column begins. n must be at least 1, because the
    // first flag is written unconditionally at the end.
    std::vector<uint8_t> s(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        // Zero or less asks for random columns: about one sample in four starts one. Otherwise a
        // column starts where the truncated quotient changes. With 1.5 a column the quotients are
        // 0, 0, 1, 2, 2, 3, so samples 0, 2, 3 and 5 start columns of two and one samples in turn.
        if (perColumn <= 0)
            s[size_t(i)] = rng.bounded(4) == 0;
        else
            s[size_t(i)] = i == 0 || int64_t(i / perColumn) != int64_t((i - 1) / perColumn);
    }
    // The random choice may have left the first sample unmarked, but the first sample has to open
    // a column.
    s[0] = 1;
    return s;
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

std::vector<float> Signal(const QString &kind, int n, QRandomGenerator &rng)
{
    std::vector<float> r(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A whole number from -127 to 127. It is the "noise" signal itself and also the background
        // into which some other kinds put their special values.
        float v = float(rng.bounded(255) - 127);
        if (kind == QLatin1String("ramp"))
            v = float(i % 700) * 0.25f;
        else if (kind == QLatin1String("falling"))
            v = -float(i) * 0.5f;
        else if (kind == QLatin1String("flat"))
            v = 12.0f;
        else if (kind == QLatin1String("steps"))
            v = float((i / 37) % 5);
        else if (kind == QLatin1String("specials")) {
            // Values for which comparisons behave unusually: a NaN is neither above nor below
            // anything, and the two zeros compare equal.
            const float special[] = {NaN, Inf, -Inf, 0.0f, -0.0f};
            if (rng.bounded(6) == 0)
                v = special[rng.bounded(5)];
        } else if (kind == QLatin1String("rare not a number")) {
            if (rng.bounded(200) == 0)
                v = NaN;
        } else if (kind == QLatin1String("runs not a number")) {
            // Samples 50 to 99 of each 150 are NaN, long enough for whole groups of eight to hold
            // no number at all.
            if ((i / 50) % 3 == 1)
                v = NaN;
        } else if (kind == QLatin1String("zeros")) {
            // Neither zero is beyond the other, so the sign must not cause a second sample of a
            // column to be kept.
            v = rng.bounded(2) ? 0.0f : -0.0f;
        }
        r[size_t(i)] = v;
    }
    return r;
}

bool SamePoint(const QPointF &a, const QPointF &b)
{
    // A NaN is unequal even to itself, so two of them need a test of their own to count as the
    // same point.
    return a.x() == b.x() && (std::isnan(a.y()) ? std::isnan(b.y()) : a.y() == b.y());
}

} // namespace

class TestColumnFilter : public QObject {
    Q_OBJECT
private slots:
    void keepsWhatTheRuleNames_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<double>("perColumn");   // 0: columns at random
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("first");
        for (const char *signal : {"noise", "ramp", "falling", "flat", "steps", "specials", "rare not a number",
                                   "runs not a number", "zeros"}) {
            // 1.0 makes each sample a column of its own, and 1e9 puts the whole row into a single
            // column.
            for (double perColumn : {1.0, 1.5, 8.7, 81.0, 0.0, 1e9}) {
                // 3000 samples are 375 full groups of eight; 13 are one group and five left over.
                // A first sample other than 0 shows that the row is indexed from its beginning
                // while the start flags are counted from first.
                for (const auto &[length, first] : {std::pair{3000, 0}, std::pair{3000, 5}, std::pair{13, 2}}) {
                    QTest::addRow("%s, %g a column, %d from %d", signal, perColumn, length, first)
                        << QString::fromLatin1(signal) << perColumn << length << first;
                }
            }
        }
    }
    void keepsWhatTheRuleNames()
    {
        QFETCH(QString, signal);
        QFETCH(double, perColumn);
        QFETCH(int, length);
        QFETCH(int, first);
        // Seeding from the row's name rather than the clock lets a failing row be repeated with
        // the same samples.
        QRandomGenerator rng(uint32_t(qHash(QString::fromLatin1(QTest::currentDataTag()))));
        const std::vector<float> row = Signal(signal, first + length, rng);
        const int last = first + length - 1;
        const std::vector<uint8_t> starts = Starts(length, perColumn, rng);
        const std::vector<int> rule = ColumnRuleKeeps(row.data(), starts.data(), first, last);

        // At most every sample is kept, so length points are room enough.
        const auto room = static_cast<size_t>(length);
        std::vector<QPointF> one(room), eight(room), used(room);
        const int n1 = ColumnFilter::KeepOneByOne(row.data(), starts.data(), first, last, one.data());
        const int nUsed = ColumnFilter::Keep(row.data(), starts.data(), first, last, used.data());
        QCOMPARE(n1, int(rule.size()));
        QCOMPARE(nUsed, int(rule.size()));
        for (size_t k = 0; k < rule.size(); ++k) {
            // A kept point has the sample's index in the whole row as x, not its distance from
            // first, and the sample's value as y.
            const QPointF expected(double(rule[k]), double(row[size_t(rule[k])]));
            QVERIFY2(SamePoint(one[k], expected), qPrintable(QStringLiteral("one by one, point %1").arg(k)));
            QVERIFY2(SamePoint(used[k], expected), qPrintable(QStringLiteral("as drawn, point %1").arg(k)));
        }
        // Comes last because a negative count, the sign that this way is not available, skips the
        // rest of the row; the other two results have been checked by then.
        const int n8 = ColumnFilter::KeepEightAtATime(row.data(), starts.data(), first, last, eight.data());
        if (n8 < 0)
            QSKIP("no AVX2 on this processor: only one way to go");
        QCOMPARE(n8, int(rule.size()));
        for (size_t k = 0; k < rule.size(); ++k)
            QVERIFY2(SamePoint(eight[k], QPointF(double(rule[k]), double(row[size_t(rule[k])]))),
                     qPrintable(QStringLiteral("eight at a time, point %1").arg(k)));
    }
};

QTEST_MAIN(TestColumnFilter)
#include "test_column_filter.moc"
