// The trace renderer on the recording canvas: view arithmetic, graticule, column
// filter, inversion, stale colours, trigger marks, cursors and the size and range
// guards.
#include "TestSupport.h"
#include "ColumnRule.h"
#include "GraphScene.h"
#include "Korvane_Global.h"
#include "RecordingCanvas.h"
#include "Renderer.h"
#include "platform/Platform.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

using Op = RecordingCanvas::Op;
using TestSupport::GraphScene;

namespace {

// Dots, trigger marks, cursor lines and crossing bars are all drawn in this one colour, so a count
// of white records only means something if the scene switches on a single kind of them.
constexpr int32_t White = 0xFFFFFF;
constexpr int32_t Graticule = 0xC00000;
// Record indexes run from 0 to 2999, which is where the 2999 in the expected view limits comes
// from.
constexpr int Depth = 3000;

// The trace's polyline: lines drawn in its colour with width 2.
std::vector<RecordingCanvas::Record> TraceLines(const RecordingCanvas &c, int32_t colour)
{
    // The records are copied in drawing order, which the tests rely on when they check that each
    // segment starts where the one before it ended.
    std::vector<RecordingCanvas::Record> out;
    for (const auto &r : c.records)
        if (r.op == Op::Line && r.colour == colour && r.width == 2)
            out.push_back(r);
    return out;
}

// Every dot in the text is replaced, so expected strings match on platforms whose decimal sign is
// a comma. The text must therefore hold no dot other than decimal points.
QString Dec(const char *text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), Platform::DecimalSign());
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// _data. The tests share no scene or canvas: each one builds a GraphScene, draws it on a
// RecordingCanvas and checks the records, label state and view limits left behind.
class TestRenderer : public QObject {
    Q_OBJECT
    TestSupport::PrivateConfig config;

private slots:
    // Qt calls this once before the first test and not between tests or rows, so a test that
    // changed global state would affect those after it.
    void initTestCase()
    {
        Korvane_Global::ResetState();
    }

    // Each row gives the inputs and the view limits worked out by hand. A pan moves the view
    // through the slack, the part of the range that the zoomed view does not cover.
    void view_data()
    {
        QTest::addColumn<double>("horizZoom");
        QTest::addColumn<double>("vertZoom");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("horizPan");
        QTest::addColumn<double>("vertPan");
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        // canvas 300 x 252 pixels, record 0..2999, values -126..126
        QTest::newRow("whole record") << 1.0 << 1.0 << 1.0 << 0.0 << 0.0 << 0.0 << 2999.0 << -126.0 << 126.0;
        // The visible width is 2999 / 2 = 1499.5, which leaves 1499.5 of slack. Half of that is
        // the left edge, 749.75, and adding the width gives 2249.25.
        QTest::newRow("x2 panned to the middle") << 2.0 << 1.0 << 1.0 << 0.5 << 0.0 << 749.75 << 2249.25 << -126.0 << 126.0;
        // The visible width is 299.9 and the slack 2699.1. Pan 1.0 uses all of the slack, so the
        // right edge lands exactly on the last sample.
        QTest::newRow("x10 panned to the end") << 10.0 << 1.0 << 1.0 << 1.0 << 0.0 << 2699.1 << 2999.0 << -126.0 << 126.0;
        QTest::newRow("timebase stretch 2.5") << 1.0 << 1.0 << 2.5 << 0.0 << 0.0 << 0.0 << 1199.6 << -126.0 << 126.0;
        // Vertical pan is measured from the centre. The view is 126 high with 126 of slack, so its
        // centre moves to 0.25 x 126 = 31.5 and the limits are 31.5 - 63 and 31.5 + 63.
        QTest::newRow("vertical x2 panned up a quarter") << 1.0 << 2.0 << 1.0 << 0.0 << 0.25 << 0.0 << 2999.0 << -31.5 << 94.5;
        // The view is 63 high with 189 of slack. Pan -0.5 puts the centre at -94.5, and the lower
        // limit meets the bottom of the range at -126.
        QTest::newRow("vertical x4 panned to the bottom") << 1.0 << 4.0 << 1.0 << 0.0 << -0.5 << 0.0 << 2999.0 << -126.0 << -63.0;
    }
    void view()
    {
        QFETCH(double, horizZoom);
        QFETCH(double, vertZoom);
        QFETCH(double, factor);
        QFETCH(double, horizPan);
        QFETCH(double, vertPan);
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        GraphScene f;
        f.a.HorizZoom = horizZoom;
        f.a.VertZoom = vertZoom;
        f.a.TimebaseFactor = factor;
        f.a.HorizPan = horizPan;
        f.a.VertPan = vertPan;
        RecordingCanvas c(300, 252);
        f.draw(c);
        QVERIFY(std::fabs(f.xMin - xMin) < 1e-9);
        QVERIFY(std::fabs(f.xMax - xMax) < 1e-9);
        QVERIFY(std::fabs(f.yMin - yMin) < 1e-9);
        QVERIFY(std::fabs(f.yMax - yMax) < 1e-9);
        // the canvas is left in the view's scale: one extra record unit per pixel right and below
        const double dx = 2999.0 / (300 * horizZoom * factor), dy = 252.0 / (252 * vertZoom);
        QVERIFY(!c.PixelUnits());
        QVERIFY(std::fabs(c.ScaleLeft() - xMin) < 1e-9);
        QVERIFY(std::fabs(c.ScaleTop() - yMax) < 1e-9);
        QVERIFY(std::fabs(c.ScaleWidth() - (xMax + dx - xMin)) < 1e-9);
        // The expected height is negative because the scale starts at yMax at the top and runs
        // down to yMin. For the whole record it is -126 - 1 - 126 = -253.
        QVERIFY(std::fabs(c.ScaleHeight() - (yMin - dy - yMax)) < 1e-9);
    }

    void zoomStop_data()
    {
        QTest::addColumn<double>("horizZoom");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("stopped");
        // 2999 samples / (zoom x factor) visible; fewer than 2 stops the drawing
        QTest::newRow("x100 at stretch 25") << 100.0 << 25.0 << true;
        // 60 x 25 = 1500, and 2999 / 1500 is about 1.9993 samples. The next row has 59 x 25 =
        // 1475, which gives about 2.033, so the two rows enclose the limit closely.
        QTest::newRow("x60 at stretch 25, just under 2") << 60.0 << 25.0 << true;
        QTest::newRow("x59 at stretch 25, just over 2") << 59.0 << 25.0 << false;
        QTest::newRow("x100 unstretched") << 100.0 << 1.0 << false;
    }
    void zoomStop()
    {
        QFETCH(double, horizZoom);
        QFETCH(double, factor);
        QFETCH(bool, stopped);
        GraphScene f;
        // A trace must be on, because the rows that are not stopped prove the drawing went ahead
        // by finding its polyline.
        f.on[1] = true;
        f.a.HorizZoom = horizZoom;
        f.a.TimebaseFactor = factor;
        f.a.HorizPan = 0.5;
        RecordingCanvas c(300, 252);
        f.draw(c);
        const auto prints = c.Of(Op::Print);
        // The emptiness test has to come first, since front() on an empty vector is undefined. In
        // this scene a drawing that was not stopped may have printed nothing.
        const bool sawStop = !prints.empty() && prints.front().text == QString::fromLatin1(ZoomStopText);
        QCOMPARE(sawStop, stopped);
        // -999 marks a limit that the drawing has not written. A stopped drawing sets the
        // horizontal pair but leaves the vertical pair at that value, as the checks below require.
        QVERIFY(f.xMin != -999 && f.xMax != -999);   // the horizontal view is always handed back
        if (stopped) {
            QCOMPARE(c.records.size(), size_t(2));   // the clear and the text, nothing else
            QCOMPARE(prints.front().x1, 0.0);
            QCOMPARE(prints.front().y1, 0.0);
            // The stop comes before the canvas gets its user scale, so the text position 0, 0
            // above is in pixels, the top left corner.
            QVERIFY(c.PixelUnits());
            QCOMPARE(f.yMin, -999.0);
            QCOMPARE(f.yMax, -999.0);
        } else {
            QVERIFY(!TraceLines(c, f.colours[1]).empty());
        }
    }

    // The number of lines is the number of whole grid intervals that fit in the range, plus one
    // for the line at the first index.
    void graticule_data()
    {
        QTest::addColumn<bool>("spectrum");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("lastColumnX");
        QTest::addColumn<bool>("labelsMoved");
        QTest::newRow("main plot") << false << 1.0 << 31 << 2999.0 << true;
        QTest::newRow("stretch 2.5: 75 columns") << false << 2.5 << 76 << 2999.0 << true;
        // 30 x 0.37 = 11.1, so 11 whole intervals fit and 12 lines are drawn. The spacing is 2999
        // / 30 / 0.37, about 270.2, and the last line stands at about 2972, short of the record's
        // end.
        QTest::newRow("stopped record rescaled to 0.37") << false << 0.37 << 12 << 11 * (2999.0 / 30) / 0.37 << false;
        QTest::newRow("spectrum") << true << 1.0 << 21 << 1024.0 << false;
    }
    void graticule()
    {
        QFETCH(bool, spectrum);
        QFETCH(double, factor);
        QFETCH(int, columns);
        QFETCH(double, lastColumnX);
        QFETCH(bool, labelsMoved);
        GraphScene f;
        f.a.TimebaseFactor = factor;
        // The spectrum plot has its own index range, 1 to 1024, and its own value range of -30 to
        // 30, so the checks below read the limits from the scene and not from constants.
        if (spectrum) {
            f.a.SpectrumMode = true;
            f.a.IndexFirst = 1;
            f.a.IndexLast = 1024;
            f.a.ValueTop = 30;
            f.a.ValueBottom = -30;
            f.a.GridColumns = 20;
        }
        RecordingCanvas c(300, 252);
        // The position 123 and the visible flag are planted before drawing. A label that was not
        // moved must still have both afterwards, which tells "left alone" from "moved to the edge
        // and hidden".
        c.SetGroundLabelLeft(2, 123);      // pixel units before the first drawing
        c.SetGroundLabelVisible(2, true);
        f.draw(c);

        std::vector<RecordingCanvas::Record> rows, cols;
        // Horizontal lines go to rows and the others to cols, in drawing order. The index checks
        // below therefore also fix the order: rows from bottom to top, columns from left to right.
        for (const auto &r : c.Of(Op::Line, Graticule)) {
            QVERIFY(r.dotted);
            (r.y1 == r.y2 ? rows : cols).push_back(r);
        }
        const int yr = f.a.ValueTop - f.a.ValueBottom;
        QCOMPARE(int(rows.size()), 21);
        for (int i = 0; i < 21; ++i) {
            // The 21 rows are spread evenly around zero. The range 252 gives steps of 12.6 from
            // -126 to 126, and the spectrum's 60 gives steps of 3 from -30 to 30.
            QVERIFY(std::fabs(rows[size_t(i)].y1 - yr * (i - 10) / 20.0) < 1e-9);
            QCOMPARE(rows[size_t(i)].x1, double(f.a.IndexFirst));
            QCOMPARE(rows[size_t(i)].x2, double(f.a.IndexLast));
        }
        QCOMPARE(int(cols.size()), columns);
        QCOMPARE(cols.front().x1, double(f.a.IndexFirst));
        QVERIFY(std::fabs(cols.back().x1 - lastColumnX) < 1e-9);
        QCOMPARE(cols.back().y1, double(f.a.ValueBottom));
        QCOMPARE(cols.back().y2, double(f.a.ValueTop));
        // trace 2 is off: a moved label goes to the left edge and is hidden
        QCOMPARE(c.GroundLabel(2).leftPx == 0.0 && !c.GroundLabel(2).visible, labelsMoved);
        if (!labelsMoved) {
            QCOMPARE(c.GroundLabel(2).leftPx, 123.0);
            QVERIFY(c.GroundLabel(2).visible);
        }
    }

    // The expected counts are vertices kept by the column filter: one for the first sample of each
    // pixel column, plus one for each later sample that passes the column's highest or lowest
    // value so far.
    void columnFilter_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("segments");
        // 3000 samples on 300 pixels: about ten samples per column
        QTest::newRow("flat: one per column") << "flat" << 300;
        // On a ramp each sample is a new extreme of its column, so the filter can drop none of
        // them.
        QTest::newRow("rising ramp: every sample widens") << "rising" << 3000;
        QTest::newRow("falling ramp: every sample widens") << "falling" << 3000;
        // The jump at sample 1500 falls inside the column that starts at sample 1495. That column
        // keeps its first sample at -100 and the new maximum at 100, one more than the flat case.
        QTest::newRow("steep edge inside a column") << "edge" << 301;
        // Samples 1000 and 1001 lie in the same column, whose first sample is 0. Each of them sets
        // a new extreme, so the column keeps three samples instead of one.
        QTest::newRow("spike up and down inside a column") << "spike" << 302;
    }
    void columnFilter()
    {
        QFETCH(QString, shape);
        QFETCH(int, segments);
        GraphScene f;
        f.on[3] = true;
        for (int i = 0; i < Depth; ++i) {
            float v = 0;
            if (shape == QLatin1String("rising"))
                v = -100 + i * 0.05f;
            else if (shape == QLatin1String("falling"))
                v = 100 - i * 0.05f;
            else if (shape == QLatin1String("edge"))
                v = i < 1500 ? -100 : 100;
            else if (shape == QLatin1String("spike"))
                v = i == 1000 ? 120 : (i == 1001 ? -120 : 0);
            f.at(3, i) = v;
        }
        RecordingCanvas c(300, 252);
        f.draw(c);
        const auto lines = TraceLines(c, f.colours[3]);
        // There are as many segments as kept samples, not one fewer, because the first segment
        // starts and ends on the first sample.
        QCOMPARE(int(lines.size()), segments);
        // one polyline from the first sample, every vertex a sample of the trace
        QCOMPARE(lines.front().x1, 0.0);
        for (size_t n = 0; n < lines.size(); ++n) {
            if (n > 0) {
                QCOMPARE(lines[n].x1, lines[n - 1].x2);
                QCOMPARE(lines[n].y1, lines[n - 1].y2);
            }
            // The comparison is exact on purpose: the filter may only pick samples, so an averaged
            // or interpolated vertex would fail here.
            QCOMPARE(float(lines[n].y2), f.at(3, int(lines[n].x2)));
        }
        // The scale is one pixel's worth wider than the record, which puts sample 2999 at pixel
        // 299.003. It is thus the first sample of the last column and is kept whatever the shape.
        QCOMPARE(lines.back().x2, 2999.0);
        if (shape == QLatin1String("edge"))
            QVERIFY(std::any_of(lines.begin(), lines.end(), [](const auto &r) { return r.x2 == 1500 && r.y2 == 100; }));
        if (shape == QLatin1String("spike")) {
            QVERIFY(std::any_of(lines.begin(), lines.end(), [](const auto &r) { return r.x2 == 1000 && r.y2 == 120; }));
            QVERIFY(std::any_of(lines.begin(), lines.end(), [](const auto &r) { return r.x2 == 1001 && r.y2 == -120; }));
        }
    }

    // Whatever the signal, each pixel column keeps its first sample and both extremes,
    // also right after a redraw of the same samples at another scale (a stopped
    // record squeezed after a timebase change), whose columns start elsewhere.
    void columnFilterKeepsExtremes_data()
    {
        QTest::addColumn<double>("horizZoom");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("factorBefore");   // 0: no redraw before
        QTest::newRow("whole record, 300 px") << 1.0 << 300 << 1.0 << 0.0;
        QTest::newRow("x3 zoom, 450 px") << 3.0 << 450 << 1.0 << 0.0;
        QTest::newRow("narrow canvas, 37 px") << 1.0 << 37 << 1.0 << 0.0;
        QTest::newRow("whole record after it was squeezed") << 1.0 << 300 << 1.0 << 0.5;
        // At factor 0.5 the view spans 2999 / 0.5 = 5998 indexes, so the record fills only about
        // half of the canvas and ends inside the view.
        QTest::newRow("squeezed after the whole record") << 1.0 << 300 << 0.5 << 1.0;
    }
    void columnFilterKeepsExtremes()
    {
        QFETCH(double, horizZoom);
        QFETCH(int, width);
        QFETCH(double, factor);
        QFETCH(double, factorBefore);
        GraphScene f;
        f.on[1] = true;
        f.a.HorizZoom = horizZoom;
        f.a.HorizPan = 0.3;
        f.a.TimebaseFactor = factor;
        // The fixed seed makes the samples the same on every run, so a failure can be repeated.
        QRandomGenerator rng(7);
        for (int i = 0; i < Depth; ++i)
            f.at(1, i) = float(rng.bounded(200) - 100);
        // The earlier drawing uses the same sample memory with another column layout. Anything the
        // renderer remembers about these samples from that scale must not leak into the drawing
        // checked below.
        if (factorBefore > 0) {
            GraphScene before = f;   // its arguments still show f's tables
            before.a.TimebaseFactor = factorBefore;
            RecordingCanvas earlier(width, 252);
            before.draw(earlier);
        }
        RecordingCanvas c(width, 252);
        f.draw(c);
        // The limits start far outside the sample range of -100 to 99, so the first sample put
        // into a column replaces both.
        struct Column { float first = 0, lo = 1e9, hi = -1e9; bool any = false; };
        std::map<long, Column> samples, drawn;
        // The cast cuts the pixel position down to a whole column number. This works only after
        // draw(), because the canvas must already have the view's scale.
        auto column = [&](int i) { return long(c.ScaleXToPixels(i)); };
        const auto lines = TraceLines(c, f.colours[1]);
        const int first = int(lines.front().x1), last = int(lines.back().x2);
        // The polyline must begin at or before the left edge of the view, so that no gap shows
        // there. When the view starts at the record's beginning, the only choice is sample 0.
        QVERIFY(first <= std::max(f.xMin, 0.0));
        // through the view's end, or into the last sample's column where the record
        // ends inside the view
        if (f.xMax <= Depth)
            QVERIFY(last >= f.xMax - 1);
        else
            QCOMPARE(column(last), column(Depth - 1));
        // This pass builds the reference from every sample in the drawn range, and the next one
        // builds the same summary from the kept vertices alone.
        for (int i = first; i <= last; ++i) {
            Column &col = samples[column(i)];
            const float v = f.at(1, i);
            if (!col.any)
                col.first = v;
            col.any = true;
            col.lo = std::min(col.lo, v);
            col.hi = std::max(col.hi, v);
        }
        // Using only the end points is enough to see each vertex once, since the first segment
        // ends on the first sample.
        for (const auto &r : lines) {
            Column &col = drawn[column(int(r.x2))];
            if (!col.any)
                col.first = float(r.y2);
            col.any = true;
            col.lo = std::min(col.lo, float(r.y2));
            col.hi = std::max(col.hi, float(r.y2));
        }
        // This check must come before the loop: drawn[key] below would quietly add an empty column
        // for a missing key.
        QCOMPARE(drawn.size(), samples.size());
        for (const auto &[key, s] : samples) {
            const Column &d = drawn[key];
            QCOMPARE(d.first, s.first);
            QCOMPARE(d.lo, s.lo);
            QCOMPARE(d.hi, s.hi);
        }
        // Drawing every sample would pass all the checks above, so this one proves that the filter
        // does leave samples out.
        QVERIFY(lines.size() < size_t(last - first + 1));
    }

    // The filter's rule, sample by sample: a column's first sample, then each one
    // above or below everything kept in the column so far. Samples that are not a
    // number, infinities and both zeros must go by the same comparisons.
    void columnFilterFollowsItsRule()
    {
        GraphScene f;
        f.on[1] = true;
        QRandomGenerator rng(11);
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 0.0f, -0.0f};
        // About one sample in eight is a special value. The ordinary ones are whole numbers from
        // -20 to 19, so ties with a column's extremes are frequent, and a tie must not count as a
        // new extreme.
        for (int i = 0; i < Depth; ++i)
            f.at(1, i) = rng.bounded(8) == 0 ? specials[rng.bounded(5)] : float(rng.bounded(40) - 20);
        RecordingCanvas c(300, 252);
        f.draw(c);
        // The column is worked out from index 0 without an offset, which is right only because
        // this view is not zoomed and starts at sample 0.
        auto column = [&](int i) { return int64_t(double(i) * c.InnerPixelWidth() / c.ScaleWidth()); };
        std::vector<uint8_t> starts(static_cast<size_t>(Depth));
        // A 1 marks the first sample of each pixel column. Sample 0 is tested first because it has
        // no predecessor to compare with.
        for (int i = 0; i < Depth; ++i)
            starts[size_t(i)] = i == 0 || column(i) != column(i - 1);
        // ColumnRuleKeeps gives the expected indexes in drawing order, so the polyline can be
        // compared with it vertex by vertex.
        const std::vector<int> kept = ColumnRuleKeeps(&f.at(1, 0), starts.data(), 0, Depth - 1);
        const auto lines = TraceLines(c, f.colours[1]);
        QCOMPARE(lines.size(), kept.size());
        for (size_t k = 0; k < kept.size(); ++k) {
            QCOMPARE(lines[k].x2, double(kept[k]));
            const float v = f.at(1, kept[k]);
            // NaN is not equal to itself and needs its own test. 0.0 and -0.0 do compare equal, so
            // it is the index check above that tells which of two zeros was kept.
            QVERIFY(std::isnan(v) ? std::isnan(lines[k].y2) : lines[k].y2 == double(v));
        }
    }

    void invertedTrace_data()
    {
        QTest::addColumn<int>("trace");
        QTest::addColumn<double>("vertPan");
        QTest::addColumn<QString>("invertedCaption");
        QTest::newRow("channel 1 centred") << 1 << 0.0 << "a";
        QTest::newRow("channel 4 panned up") << 4 << 0.3 << "d";
        QTest::newRow("math trace keeps its caption") << 5 << -0.2 << "R";
    }
    void invertedTrace()
    {
        QFETCH(int, trace);
        QFETCH(double, vertPan);
        QFETCH(QString, invertedCaption);
        const int H = 252;
        // Both drawings are built from the same settings and differ only in the inversion flag, so
        // any difference found below comes from that flag.
        auto drawOnce = [&](bool inverted, RecordingCanvas &c) {
            GraphScene f;
            f.on[trace] = true;
            f.inverted[trace] = inverted;
            f.offsets[trace] = 40;           // ground at 40% of half the range: 50.4 counts
            f.a.VertPan = vertPan;
            f.a.VertZoom = 2;
            for (int i = 0; i < Depth; ++i)
                f.at(trace, i) = 50;
            // The caption is set to R beforehand. Channels 1 to 4 must replace it with their
            // letter, in lower case when inverted, while the math trace must leave it as it is.
            c.SetGroundLabelCaption(trace, QStringLiteral("R"));
            f.draw(c);
            return TraceLines(c, f.colours[trace]);
        };
        RecordingCanvas normal(300, H), flipped(300, H);
        const auto n = drawOnce(false, normal);
        const auto v = drawOnce(true, flipped);
        QCOMPARE(n.size(), v.size());
        // mirrored about the middle of the view, whatever the pan
        for (size_t i = 0; i < n.size(); ++i)
            QVERIFY(std::fabs(n[i].py2 + v[i].py2 - H) < 1e-6);

        const auto &ln = normal.GroundLabel(trace);
        const auto &lf = flipped.GroundLabel(trace);
        QCOMPARE(ln.caption, trace < 5 ? QString(QChar('A' + trace - 1)) : QStringLiteral("R"));
        QCOMPARE(lf.caption, invertedCaption);
        QVERIFY(ln.visible && lf.visible);
        QCOMPARE(ln.foreColor, lf.foreColor);
        // the ground level in pixels, normal and flipped
        const double dy = 252.0 / (H * 2);
        const double c = (252 - H * dy) * vertPan, yMax = c + H * dy * 0.5, yMin = c - H * dy * 0.5;
        const double g = 40 / 100.0 * 0.5 * 252;
        // For pan 0.3 this is (50.4 - 100.8) x 252 / -126.5, about 100.4 pixels from the top. The
        // flipped ground level is then at 252 - 100.4, about 151.6.
        const double gNormal = (g - yMax) * H / (yMin - dy - yMax);
        QVERIFY(std::fabs(ln.topPx - gNormal) < 1e-6);               // label below the ground level
        // An inverted channel's label has its bottom edge on the ground level, while the math
        // trace's label keeps its top edge there even when inverted.
        if (trace < 5)
            QVERIFY(std::fabs(lf.topPx + lf.heightPx - (H - gNormal)) < 1e-6);   // above it
        else
            QVERIFY(std::fabs(lf.topPx - (H - gNormal)) < 1e-6);
    }

    void staleColours_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<int>("drawn");
        QTest::newRow("fresh") << 0x00FFFF << false << 0x00FFFF;
        QTest::newRow("stale yellow") << 0x00FFFF << true << 0x008080;
        // In these rows a stale colour has 0x80 for each byte of 0x80 or more and 0 for each
        // smaller one: FF and E2 become 80, and 1B becomes 00.
        QTest::newRow("stale blue") << 0xFFE21B << true << 0x808000;
        QTest::newRow("stale math red") << 0x4040C0 << true << 0x000080;
    }
    void staleColours()
    {
        QFETCH(int, colour);
        QFETCH(bool, stale);
        QFETCH(int, drawn);
        GraphScene f;
        f.on[2] = true;
        f.colours[2] = colour;
        f.a.RecordStale = stale;
        RecordingCanvas c(300, 252);
        f.draw(c);
        const auto lines = TraceLines(c, drawn);
        // The trace is looked up by the expected colour, so a wrong shade gives an empty list. The
        // scene's unchanged samples give one vertex per column, hence 300.
        QCOMPARE(int(lines.size()), 300);
        QCOMPARE(c.GroundLabel(2).foreColor, colour);   // labels keep the full colour
    }

    void sampleDots_data()
    {
        QTest::addColumn<double>("horizZoom");
        QTest::addColumn<double>("vertZoom");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<bool>("spectrum");
        QTest::addColumn<bool>("dots");
        // Dots need a zoom of 5 in just one direction. The x4 row shows that two smaller zooms do
        // not add up to enough.
        QTest::newRow("x5 horizontal") << 5.0 << 1.0 << true << false << true;
        QTest::newRow("x5 vertical") << 1.0 << 5.0 << true << false << true;
        QTest::newRow("x4 both ways") << 4.0 << 4.0 << true << false << false;
        QTest::newRow("not wanted") << 20.0 << 1.0 << false << false << false;
        QTest::newRow("never on a spectrum") << 20.0 << 1.0 << true << true << false;
    }
    void sampleDots()
    {
        QFETCH(double, horizZoom);
        QFETCH(double, vertZoom);
        QFETCH(bool, wanted);
        QFETCH(bool, spectrum);
        QFETCH(bool, dots);
        GraphScene f;
        f.on[1] = true;
        f.a.HorizZoom = horizZoom;
        f.a.VertZoom = vertZoom;
        f.a.HorizPan = 0.5;
        f.a.DotsWanted = wanted;
        // The spectrum has -1 for both limits. A plain "zoom at least the limit" test would pass
        // at zoom 20, yet no dot may appear.
        f.a.DotsHorizZoom = spectrum ? -1 : 5;
        f.a.DotsVertZoom = spectrum ? -1 : 5;
        f.a.SpectrumMode = spectrum;
        if (spectrum) {
            f.a.IndexFirst = 1;
            f.a.IndexLast = 1024;
            f.a.ValueTop = 30;
            f.a.ValueBottom = -30;
        }
        // every third sample is clipped at +127 and gets no dot
        for (int i = 0; i <= 3072; ++i)
            f.at(1, i) = (i % 3 == 0) ? 127.0f : 10.0f;
        RecordingCanvas c(300, 252);
        f.draw(c);
        const auto boxes = c.Of(Op::FillBox, White);
        if (!dots) {
            QVERIFY(boxes.empty());
            return;
        }
        const auto lines = TraceLines(c, f.colours[1]);
        const int first = int(lines.front().x1), last = int(lines.back().x2);
        int expected = 0;
        // Dots are counted over every sample in the drawn range, not only those the column filter
        // kept. At x5 vertical the whole record is in view, so 2000 of its 3000 samples get a dot.
        for (int i = first; i <= last; ++i)
            expected += (i % 3 != 0);
        QCOMPARE(int(boxes.size()), expected);
        for (const auto &b : boxes) {
            // The unclipped samples are all 10, so a box centred on one has edges that add up to
            // 20.
            QCOMPARE(b.y1 + b.y2, 20.0);            // centred on the sample's value
            // The corners are one pixel step either side of the sample. The scale squeezes 301
            // such steps into 300 pixels, so the distance between corners is 2 x 300 / 301 and not
            // exactly 2.
            QVERIFY(std::fabs(std::fabs(b.px2 - b.px1) - 2 * 300.0 / 301) < 1e-6);   // 3 x 3 pixels
            QVERIFY(std::fabs(std::fabs(b.py2 - b.py1) - 2 * 252.0 / 253) < 1e-6);
        }
    }

    void triggerMarks_data()
    {
        QTest::addColumn<int>("markOn");
        QTest::addColumn<int>("sample");
        QTest::addColumn<bool>("delayed");
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("levelMark");
        QTest::newRow("waiting for trigger at mid record") << 1 << 1500 << false << 50.0 << true;
        QTest::newRow("delayed, trigger at the start") << 1 << 0 << true << -100.0 << true;
        QTest::newRow("free run: no position mark") << -1 << 1500 << false << 100.0 << true;
        // Level 101 gives 127.26 counts, above the top of the range at 126, so neither the line
        // nor the mark is drawn. TriggerMarkOn 0 still shows the position mark, as only a negative
        // value hides it.
        QTest::newRow("level 101: no line, no level mark") << 0 << 2999 << false << 101.0 << false;
    }
    void triggerMarks()
    {
        QFETCH(int, markOn);
        QFETCH(int, sample);
        QFETCH(bool, delayed);
        QFETCH(double, level);
        QFETCH(bool, levelMark);
        GraphScene f;
        f.a.TriggerMarkOn = markOn;
        f.a.TriggerSample = sample;
        f.a.Delayed = delayed;
        f.a.TriggerLevel = level;
        RecordingCanvas c(300, 252);
        c.SetTriggerLine(7, 8, 9, 8);        // pixel units: where an earlier drawing left it
        f.draw(c);
        const double dx = 2999.0 / 300, dy = 1.0;

        // position mark: a triangle on its tip at the bottom edge
        int toTip = 0;
        bool base = false;
        for (const auto &r : c.Of(Op::Line, White)) {
            // The two sloping sides end on the tip at the trigger sample and start 5 pixels to its
            // left or right, 5 pixels higher. The absolute value lets one test match either side.
            if (r.x2 == sample && r.y2 == f.yMin && std::fabs(std::fabs(r.x1 - sample) - 5 * dx) < 1e-9 &&
                std::fabs(r.y1 - (f.yMin + 5 * dy)) < 1e-9)
                ++toTip;
            if (std::fabs(r.x1 - (sample - 5 * dx)) < 1e-9 && std::fabs(r.x2 - (sample + 5 * dx)) < 1e-9 &&
                std::fabs(r.y1 - (f.yMin + 5 * dy)) < 1e-9 && r.y1 == r.y2)
                base = true;
        }
        QCOMPARE(toTip, markOn >= 0 ? 2 : 0);
        QCOMPARE(base, markOn >= 0);
        const auto prints = c.Of(Op::Print);
        const bool lessThan = std::any_of(prints.begin(), prints.end(), [](const auto &p) { return p.text == "<"; });
        QCOMPARE(lessThan, markOn >= 0 && delayed);
        if (lessThan) {
            const auto &p = *std::find_if(prints.begin(), prints.end(), [](const auto &p) { return p.text == "<"; });
            QVERIFY(std::fabs(p.x1 - (sample - 6 * c.ScaleWidth() / 300)) < 1e-9);   // one blank to the left
            QVERIFY(std::fabs(p.y1 - (f.yMin + 1.2 * 13 * std::fabs(c.ScaleHeight()) / 252)) < 1e-9);
        }

        // level line and mark
        const auto psets = c.Of(Op::PSet, White);
        // Without a level mark the trigger line must stay where it was put before the drawing, at
        // 7, 8.
        if (!levelMark) {
            QVERIFY(psets.empty());
            QCOMPARE(c.TriggerLine().x1Px, 7.0);
            QCOMPARE(c.TriggerLine().y1Px, 8.0);
            return;
        }
        // The level is a percentage of half the range: 50 gives 63 counts and -100 gives -126, the
        // bottom edge.
        const double yT = level / 100 * 0.5 * 252;
        QCOMPARE(int(psets.size()), 1);
        QCOMPARE(psets.front().x1, f.xMax - dx);
        QCOMPARE(psets.front().y1, yT);
        QCOMPARE(c.TriggerLine().x1Px, 0.0);
        QVERIFY(std::fabs(c.TriggerLine().x2Px - c.ToPixelX(f.xMax - dx)) < 1e-9);
        QVERIFY(std::fabs(c.TriggerLine().y1Px - c.ToPixelY(yT)) < 1e-9);
        // The expected start goes through float because the stem's length is rounded to single
        // precision. That shifts it by more than the 1e-9 tolerance, so a pure double calculation
        // would not match.
        const bool stem = std::any_of(c.records.begin(), c.records.end(), [&](const auto &r) {
            return r.op == Op::Line && r.colour == White && r.y1 == yT && r.y2 == yT && r.x2 == f.xMax - dx &&
                   std::fabs(r.x1 - (f.xMax - dx - float(5 * dx))) < 1e-9;
        });
        QVERIFY(stem);
    }

    // Each text names its own cursor and the next one in the cycle t1, t2, t3, t1. The second
    // figure is the next position minus the own one, so it is negative when the next cursor lies
    // to the left.
    void cursorText_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QList<double>>("pos");
        QTest::addColumn<QList<bool>>("on");
        QTest::addColumn<QString>("text");
        const QString arrow = QString(QChar(26));
        QTest::newRow("t1 with t2 on") << 0 << QList<double>{12e-6, 15.5e-6, 0} << QList<bool>{true, true, false}
                                       << Dec("t1@ 12.000us ") + arrow + Dec(" t2: 3.500us");
        QTest::newRow("t3 names t1, negative") << 2 << QList<double>{1e-3, 0, 2.5e-3} << QList<bool>{true, false, true}
                                               << Dec("t3@ 2.500ms ") + arrow + Dec(" t1: -1.500ms");
        QTest::newRow("alone") << 1 << QList<double>{0, 20e-6, 0} << QList<bool>{false, true, false} << Dec("t2@ 20.000us");
        // Here t3 is on but t2 is off. Only the direct successor counts, so t1 stands alone
        // instead of being paired with t3.
        QTest::newRow("next one off") << 0 << QList<double>{2.5, 0, 0} << QList<bool>{true, false, true} << Dec("t1@ 2.500s");
        QTest::newRow("next to the left, in ns") << 0 << QList<double>{600e-9, 100e-9, 0} << QList<bool>{true, true, false}
                                                 << Dec("t1@ 600.0ns ") + arrow + Dec(" t2: -500.0ns");
    }
    void cursorText()
    {
        QFETCH(int, k);
        QFETCH(QList<double>, pos);
        QFETCH(QList<bool>, on);
        QFETCH(QString, text);
        const double p[3] = {pos[0], pos[1], pos[2]};
        const bool o[3] = {on[0], on[1], on[2]};
        QCOMPARE(TimeCursorText(k, p, o), text);
    }

    // Lines, texts and crossing marks of the time cursors; the level cursors.
    void cursors()
    {
        // Two flat traces at different values let each crossing mark be matched to its trace by
        // height alone.
        GraphScene f;
        f.on[1] = f.on[2] = true;
        for (int i = 0; i < Depth; ++i) {
            f.at(1, i) = 30;
            f.at(2, i) = -40;
        }
        f.timePos = {500e-6, 2990e-6, 0};
        f.timeOn = {true, true, false};
        f.levelPos = {20.4, -60.5, 0};
        f.levelOn = {true, true, false};
        RecordingCanvas c(300, 252);
        f.draw(c);
        const double dx = 2999.0 / 300;
        // This is slightly more than dx, about 10.03 against 9.997, because the scale has one
        // extra pixel step. Text widths use this value, while the offsets from the cursor line use
        // dx.
        const double unitsPerPixel = c.ScaleWidth() / 300;

        auto vertical = [&](double x) {
            return std::count_if(c.records.begin(), c.records.end(), [&](const auto &r) {
                return r.op == Op::Line && r.colour == White && r.x1 == x && r.x2 == x && r.y1 == -126 && r.y2 == 126;
            });
        };
        QCOMPARE(vertical(500), 1);
        QCOMPARE(vertical(2990), 1);
        auto horizontal = [&](double y) {
            return std::count_if(c.records.begin(), c.records.end(), [&](const auto &r) {
                return r.op == Op::Line && r.colour == White && r.x1 == 0 && r.x2 == 2999 && r.y1 == y && r.y2 == y;
            });
        };
        QCOMPARE(horizontal(20), 1);
        QCOMPARE(horizontal(-60), 1);   // -60.5 rounds half to even

        const auto prints = c.Of(Op::Print);
        QCOMPARE(int(prints.size()), 2);
        QVERIFY(prints[0].text.startsWith(QLatin1String("t1@ ")));
        QVERIFY(prints[1].text.startsWith(QLatin1String("t2@ ")));
        // t1 sits right of its line at the top; t2 would run off the right edge and goes left
        const double w0 = std::nearbyint(prints[0].text.size() * 6 * unitsPerPixel);
        const double w1 = std::nearbyint(prints[1].text.size() * 6 * unitsPerPixel);
        QVERIFY(std::fabs(prints[0].x1 - (500 + 3 * dx)) < 1e-9);
        QVERIFY(500 + 3 * dx + w0 <= f.xMax);
        // t2 would start at 2990 + 3 x 9.997, about 3020, which is already past the right limit of
        // 2999. It is therefore placed so that it ends 3 pixels left of its line.
        QVERIFY(std::fabs(prints[1].x1 - (2990 - 3 * dx - w1)) < 1e-9);
        QCOMPARE(prints[0].y1, f.yMax);
        QVERIFY(std::fabs(prints[1].y1 - (f.yMax - 13 * 253.0 / 252)) < 1e-9);   // one line lower

        // crossing marks: a 9-pixel bar at each shown trace's value
        const auto bars = c.Of(Op::FillBox, White);
        // Two cursors crossing two traces give four bars.
        QCOMPARE(int(bars.size()), 4);
        for (const auto &b : bars) {
            QVERIFY(b.y1 == b.y2 && (b.y1 == 30 || b.y1 == -40));
            // The bar runs from the centre of its first pixel to that of its last, so 9 pixels are
            // 8 steps.
            QVERIFY(std::fabs(b.x2 - b.x1 - 8 * dx) < 1e-9);
        }
    }

    // A cursor whose index falls outside the record (a timebase change while stopped, a
    // period of 0) is left out; it may sit one period past the last sample, at the right
    // end of its bar, but no further, although the table holds more. The other cursors
    // are drawn as usual.
    void cursorOutsideRecord_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("period");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("one period past the last sample") << 3000e-6 << 1e-6 << true;
        QTest::newRow("past the record, inside the table") << 3001e-6 << 1e-6 << false;
        QTest::newRow("last index of the table") << 3072e-6 << 1e-6 << false;
        QTest::newRow("past the table") << 3073e-6 << 1e-6 << false;
        // The index is 2e-3 / 1e-9 = 2000000, far beyond the table.
        QTest::newRow("after a 1000x faster timebase") << 2e-3 << 1e-9 << false;
        QTest::newRow("negative") << -5e-6 << 1e-6 << false;
        QTest::newRow("period 0") << 1e-3 << 0.0 << false;
        // The quotient overflows even a double and becomes infinity, so the range must be checked
        // before any conversion to an integer.
        QTest::newRow("beyond 32 bits") << 1e300 << 1e-300 << false;
    }
    void cursorOutsideRecord()
    {
        QFETCH(double, position);
        QFETCH(double, period);
        QFETCH(bool, drawn);
        GraphScene f;
        f.on[1] = true;
        f.a.SamplePeriod = period;
        // t2 sits at index 100 for any positive period and shows that leaving out t1 does not end
        // the cursor drawing. With period 0 its index is 0 / 0, not a number, and it must be left
        // out too.
        f.timePos = {position, 100 * period, 0};
        f.timeOn = {true, true, false};
        RecordingCanvas c(300, 252);
        f.draw(c);
        const auto prints = c.Of(Op::Print);
        const bool t1 = std::any_of(prints.begin(), prints.end(), [](const auto &p) { return p.text.startsWith("t1@"); });
        const bool t2 = std::any_of(prints.begin(), prints.end(), [](const auto &p) { return p.text.startsWith("t2@"); });
        QCOMPARE(t1, drawn);
        QCOMPARE(t2, period > 0);
        const int verticals = int(std::count_if(c.records.begin(), c.records.end(), [](const auto &r) {
            return r.op == Op::Line && r.colour == White && r.x1 == r.x2 && r.y1 == -126 && r.y2 == 126;
        }));
        QCOMPARE(verticals, int(drawn) + int(period > 0));
        // Only one trace is on, so each drawn cursor has exactly one crossing bar.
        QCOMPARE(int(c.Of(Op::FillBox, White).size()), int(drawn) + int(period > 0));
    }

    // A canvas that has lost its pixels draws nothing (and divides by nothing).
    void emptyCanvas_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("no width") << 0 << 252;
        QTest::newRow("no height") << 300 << 0;
        QTest::newRow("nothing") << 0 << 0;
    }
    void emptyCanvas()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // A trace, a time cursor and both trigger marks are switched on, so each of these drawing
        // steps would run if the size check did not end the drawing first.
        GraphScene f;
        f.on[1] = true;
        f.timeOn = {true, false, false};
        f.a.TriggerMarkOn = 1;
        f.a.TriggerLevel = 10;
        RecordingCanvas c(300, 252);
        f.draw(c);                          // leaves a user scale behind
        c.Resize(width, height);
        f.draw(c);
        // The records of the first, full drawing are gone by now. Only the clearing of the second
        // one may be left.
        QCOMPARE(c.records.size(), size_t(1));
        QCOMPARE(c.records.front().op, Op::Cls);
    }

    // Math traces can reach ~1e9 counts: drawn lines carry them unchanged (the canvas
    // clips), dots skip them.
    void hugeValues()
    {
        GraphScene f;
        f.on[5] = true;
        f.a.DotsWanted = true;
        f.a.HorizZoom = 10;
        // The sign changes with each sample, so every line between neighbours runs from far below
        // the view to far above it.
        for (int i = 0; i < Depth; ++i)
            f.at(5, i) = (i % 2) ? 1e9f : -1e9f;
        RecordingCanvas c(300, 252);
        f.draw(c);
        QVERIFY(!TraceLines(c, f.colours[5]).empty());
        // No cursor is switched on here, so there are no crossing bars and any white box would be
        // a dot.
        QVERIFY(c.Of(Op::FillBox, White).empty());
    }
};

// The guiless main starts a core application without a window system, which is enough because
// drawing goes to the recording canvas. The moc file included below is needed because the Q_OBJECT
// class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRenderer)
#include "test_renderer.moc"
