// The real canvas: the renderer's drawing lands on the expected pixels of the back
// buffer, far-away values are clipped rather than overflowing, an empty canvas is
// harmless and a click reports the view's units.
#include "TestSupport.h"
#include "GraphScene.h"
#include "Korvane_Global.h"
#include "PlotCanvas.h"
#include "Renderer.h"
#include "SineTrace.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <type_traits>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using TestSupport::GraphScene;

namespace {

QRgb Rgb(int32_t colour)
{
    return Platform::ToQColor(uint32_t(colour)).rgb();
}

int CountInColumn(const QImage &img, int x, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The pixels of a solid line between pixel centres as the canvas has always set
// them, one at a time: an error-term walk, and for a two-pixel line a second pixel
// right of a steep line or below any other, left out beyond the canvas's edge. A
// dotted line sets every other pixel of the walk, starting with the first.
void ReferenceLine(QImage &img, int x0, int y0, int x1, int y1, bool wide, QRgb colour, bool dotted = false)
{
    const int w = img.width(), h = img.height();
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool steep = dx < -dy;
    int err = dx + dy;
    for (int step = 0;; ++step) {
        if (!dotted || step % 2 == 0)
            img.setPixel(x0, y0, colour);
        if (wide && !dotted) {
            const int x2 = x0 + (steep ? 1 : 0), y2 = y0 + (steep ? 0 : 1);
            if (x2 < w && y2 < h)
                img.setPixel(x2, y2, colour);
        }
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Where two pictures differ: empty when they are the same, else the size of each or
// the first differing pixel in reading order, its two colours and how many differ.
QString FirstDifference(const QImage &drawn, const QImage &expected)
{
    if (drawn.size() != expected.size())
        return QStringLiteral("drawn %1x%2, expected %3x%4")
            .arg(drawn.width()).arg(drawn.height()).arg(expected.width()).arg(expected.height());
    QString first;
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y) & 0xFFFFFF, b = expected.pixel(x, y) & 0xFFFFFF;
            if (a == b)
                continue;
            if (count++ == 0)
                first = QStringLiteral("first differing pixel (%1,%2): drawn #%3, expected #%4")
                            .arg(x).arg(y)
                            .arg(a, 6, 16, QLatin1Char('0'))
                            .arg(b, 6, 16, QLatin1Char('0'));
        }
    return count ? first + QStringLiteral("; %1 pixels differ").arg(count) : QString();
}

// The canvas as it is meant to draw, a pixel at a time: a line is cut to the canvas
// (pixel i covers [i - 0.5, i + 0.5)), its ends rounded to pixels and walked with
// ReferenceLine; a box fills the pixels from its rounded corners to its rounded
// corners; a point sets its nearest pixel. It draws no text: it counts what it was
// asked to print.
class ReferenceCanvas : public PictureCanvas {
public:
    ReferenceCanvas(int width, int height) : image(width, height, QImage::Format_RGB32) { image.fill(Qt::black); }

    QImage image;
    int printed = 0;

    int InnerPixelWidth() const override { return image.width(); }
    int InnerPixelHeight() const override { return image.height(); }
    void Cls() override
    {
        image.fill(Qt::black);
        CurrentX = CurrentY = 0;
    }
    void Line(double x1, double y1, double x2, double y2) override
    {
        CurrentX = x2;
        CurrentY = y2;
        double ax = ToPixelX(x1), ay = ToPixelY(y1), bx = ToPixelX(x2), by = ToPixelY(y2);
        if (!Cut(ax, ay, bx, by))
            return;
        const int w = image.width(), h = image.height();
        ReferenceLine(image, Nearest(ax, w), Nearest(ay, h), Nearest(bx, w), Nearest(by, h), DrawWidth() >= 2,
                      Rgb(ForeColor()), Dotted());
    }
    void FillBox(double x1, double y1, double x2, double y2) override
    {
        const int w = image.width(), h = image.height();
        const auto onCanvas = [](double v, int size) {
            return std::isfinite(v) ? std::clamp(v, -1.0, double(size)) : (v < 0 ? -1.0 : double(size));
        };
        const double ax = onCanvas(ToPixelX(x1), w), bx = onCanvas(ToPixelX(x2), w);
        const double ay = onCanvas(ToPixelY(y1), h), by = onCanvas(ToPixelY(y2), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x >= std::floor(std::min(ax, bx) + 0.5) && x <= std::floor(std::max(ax, bx) + 0.5) &&
                    y >= std::floor(std::min(ay, by) + 0.5) && y <= std::floor(std::max(ay, by) + 0.5))
                    image.setPixel(x, y, Rgb(ForeColor()));
    }
    void PSet(double x, double y) override
    {
        CurrentX = x;
        CurrentY = y;
        const double px = std::floor(ToPixelX(x) + 0.5), py = std::floor(ToPixelY(y) + 0.5);
        if (px >= 0 && py >= 0 && px < image.width() && py < image.height())
            image.setPixel(int(px), int(py), Rgb(ForeColor()));
    }
    void Print(const QString &) override { ++printed; }
    double TextPixelWidth(const QString &text) const override { return 6.0 * text.size(); }
    double TextPixelHeight(const QString &) const override { return 13; }

private:
    // The part of the segment inside [-0.5, size - 0.5] on both axes, by its parameter
    // along the segment; false when none of it is.
    bool Cut(double &ax, double &ay, double &bx, double &by) const
    {
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
            return false;
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        const double right = image.width() - 0.5, bottom = image.height() - 0.5;
        for (const auto &[p, q] : {std::pair{-dx, ax + 0.5}, std::pair{dx, right - ax}, std::pair{-dy, ay + 0.5},
                                   std::pair{dy, bottom - ay}}) {
            if (p == 0) {
                if (q < 0)
                    return false;
                continue;
            }
            const double t = q / p;
            if (p < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1)
            return false;
        const double x0 = ax, y0 = ay;
        if (t0 > 0) {
            ax = x0 + t0 * dx;
            ay = y0 + t0 * dy;
        }
        if (t1 < 1) {
            bx = x0 + t1 * dx;
            by = y0 + t1 * dy;
        }
        return true;
    }
    static int Nearest(double v, int size) { return std::clamp(int(std::floor(v + 0.5)), 0, size - 1); }
};

// One picture of a sequence drawn into one canvas: a dotted graticule of columns
// `step` apart (none at 0) and rows, a solid trace moved along by `phase`, and what
// may set the graticule apart from the one before it.
struct GridFrame {
    int step = 20;
    int phase = 0;
    int32_t colour = 0x404080;
    bool reversed = false;     // the graticule's lines in the other order
    bool solidFirst = false;   // a solid line before the graticule
    bool diagonal = false;     // a dotted line across the graticule, after it
    bool readMidway = false;   // the picture read halfway through the graticule
};

template <typename Canvas>
void DrawGridFrame(Canvas &c, const GridFrame &f)
{
    c.Cls();
    c.SetPixelScale();
    const int w = c.InnerPixelWidth(), h = c.InnerPixelHeight();
    if (f.solidFirst) {
        c.SetForeColor(0xFFFFFF);
        c.Line(0, h / 3.0, w - 1, h / 3.0);
    }
    std::vector<std::array<double, 4>> lines;
    // Lines that start on odd pixels: their dots fall on odd pixels of the tiles.
    if (f.step > 0) {
        for (int x = 0; x < w; x += f.step)
            lines.push_back({double(x), 5, double(x), double(h)});
        for (int y = 0; y < h; y += 25)
            lines.push_back({3, double(y), double(w), double(y)});
    }
    if (f.reversed)
        std::reverse(lines.begin(), lines.end());
    c.SetDotted(true);
    c.SetForeColor(f.colour);
    for (size_t i = 0; i < lines.size(); ++i) {
        if constexpr (std::is_same_v<Canvas, PlotCanvas>)
            if (f.readMidway && i == lines.size() / 2)
                (void)c.Image();
        c.Line(lines[i][0], lines[i][1], lines[i][2], lines[i][3]);
    }
    if (f.diagonal)
        c.Line(0, 0, w - 1, h - 1);
    TestSupport::DrawSineTrace(c, 0x00FFFF, f.phase * 37);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<GridFrame>)

class TestPlotCanvas : public QObject {
    Q_OBJECT
    TestSupport::PrivateConfig config;

private slots:
    void initTestCase()
    {
        Korvane_Global::ResetState();
    }

    void flatTraceOnItsRow_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("inverted");
        QTest::newRow("zero") << 0.0f << false;
        QTest::newRow("half way up") << 63.0f << false;
        QTest::newRow("half way up, inverted") << 63.0f << true;
        QTest::newRow("bottom") << -120.0f << false;
    }
    void flatTraceOnItsRow()
    {
        QFETCH(float, value);
        QFETCH(bool, inverted);
        PlotCanvas canvas;
        canvas.resize(345, 227);
        GraphScene d;
        d.on[1] = true;
        d.inverted[1] = inverted;
        for (int i = 0; i < 3000; ++i)
            d.at(1, i) = value;
        d.draw(canvas);
        const QImage &img = canvas.Image();
        QCOMPARE(img.size(), QSize(345, 227));
        const double dy = 252.0 / 227;
        const double row = inverted ? (value - (d.yMin - dy)) * 227 / (d.yMax - d.yMin + dy)
                                    : (d.yMax - value) * 227 / (d.yMax - d.yMin + dy);
        const QRgb yellow = Rgb(0x00FFFF);
        int hits = 0;
        for (int x = 5; x < 335; ++x) {
            bool near = false;
            for (int y = std::max(0, int(row) - 2); y <= std::min(226, int(row) + 2); ++y)
                near |= (img.pixel(x, y) & 0xFFFFFF) == (yellow & 0xFFFFFF);
            hits += near;
        }
        QCOMPARE(hits, 330);                          // a line across the whole canvas
        QCOMPARE(img.pixel(5, 5) & 0xFFFFFF, 0u);     // cleared to black between the grid lines
    }

    // Every line between two pixels of a small canvas, solid one and two pixels wide
    // and dotted, lands on exactly the pixels of the one-pixel-at-a-time walk.
    void linesMatchTheStepwiseWalk()
    {
        PlotCanvas canvas;
        canvas.resize(13, 9);
        canvas.SetBackColor(0x000000);
        const QRgb colour = Rgb(0x00FFFF);
        QImage reference(13, 9, QImage::Format_RGB32);
        int mismatches = 0;
        QString first;
        for (int style = 1; style <= 3; ++style) {
            const int width = style == 2 ? 2 : 1;
            const bool dotted = style == 3;
            canvas.SetDrawWidth(width);
            canvas.SetDotted(dotted);
            canvas.SetForeColor(0x00FFFF);
            for (int x0 = 0; x0 < 13; ++x0)
                for (int y0 = 0; y0 < 9; ++y0)
                    for (int x1 = 0; x1 < 13; ++x1)
                        for (int y1 = 0; y1 < 9; ++y1) {
                            canvas.Cls();
                            canvas.SetPixelScale();
                            canvas.Line(x0, y0, x1, y1);
                            reference.fill(Qt::black);
                            ReferenceLine(reference, x0, y0, x1, y1, width == 2, colour, dotted);
                            if (canvas.Image() != reference && mismatches++ == 0)
                                first = QStringLiteral("style %1: (%2,%3)-(%4,%5)").arg(style).arg(x0).arg(y0).arg(x1).arg(y1);
                        }
        }
        QVERIFY2(mismatches == 0, qPrintable(QString::number(mismatches) + QStringLiteral(" lines differ, first ") + first));
    }

    // A long noisy trace drawn as one polyline sets the same pixels as its segments
    // drawn one by one, steep and shallow, across the right and bottom edges too.
    void polylineMatchesItsSegments_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("spread");   // pixels a point may wander from the last
        QTest::addColumn<int>("width");
        QTest::newRow("dense band, wide") << 3000 << 120 << 2;
        QTest::newRow("dense band, thin") << 3000 << 120 << 1;
        QTest::newRow("gentle, wide") << 600 << 3 << 2;
        QTest::newRow("wild, wide") << 400 << 400 << 2;
    }
    void polylineMatchesItsSegments()
    {
        QFETCH(int, points);
        QFETCH(int, spread);
        QFETCH(int, width);
        PlotCanvas canvas;
        canvas.resize(345, 227);
        canvas.Cls();
        canvas.SetPixelScale();
        canvas.SetDrawWidth(width);
        canvas.SetForeColor(0xF71BFF);
        QImage reference(345, 227, QImage::Format_RGB32);
        reference.fill(Qt::black);
        QRandomGenerator rng(7);
        std::vector<QPointF> path;
        int x = 0, y = 113;
        canvas.CurrentX = x;
        canvas.CurrentY = y;
        for (int i = 0; i < points; ++i) {
            // forwards in time, now and then back across a column, as a view's pixel
            // positions go; every point stays on the canvas
            const int nx = std::clamp(x + int(rng.bounded(3)) - (i % 50 == 0 ? 2 : 0), 0, 344);
            const int ny = std::clamp(y + int(rng.bounded(2 * spread + 1)) - spread, 0, 226);
            ReferenceLine(reference, x, y, nx, ny, width == 2, Rgb(0xF71BFF));
            path.emplace_back(nx, ny);
            x = nx;
            y = ny;
        }
        canvas.PolylineTo(path.data(), int(path.size()));
        const QString difference = FirstDifference(canvas.Image(), reference);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Points beyond the canvas, far beyond it and not numbers at all: the polyline
    // sets the same pixels as the same segments drawn one at a time as lines.
    void polylineLeavingTheCanvasMatchesItsLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dotted");
        QTest::newRow("wide") << 2 << false;
        QTest::newRow("thin") << 1 << false;
        QTest::newRow("dotted") << 1 << true;
    }
    void polylineLeavingTheCanvasMatchesItsLines()
    {
        QFETCH(int, width);
        QFETCH(bool, dotted);
        QRandomGenerator rng(11);
        std::vector<QPointF> path;
        for (int i = 0; i < 2000; ++i) {
            const double x = i % 97 == 0 ? 1e300 : -20 + rng.bounded(385.0);
            const double y = i % 89 == 0 ? std::nan("") : -20 + rng.bounded(267.0);
            path.emplace_back(x, y);
        }
        PlotCanvas joined, apart;
        for (PlotCanvas *c : {&joined, &apart}) {
            c->resize(345, 227);
            c->Cls();
            c->SetPixelScale();
            c->SetDrawWidth(width);
            c->SetDotted(dotted);
            c->SetForeColor(0x86FF1B);
            c->CurrentX = -3.5;
            c->CurrentY = 100;
        }
        joined.PolylineTo(path.data(), int(path.size()));
        QPointF from(-3.5, 100);
        for (const QPointF &to : path) {
            apart.Line(from.x(), from.y(), to.x(), to.y());
            from = to;
        }
        const QString difference = FirstDifference(joined.Image(), apart.Image());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(joined.CurrentX, path.back().x());
    }

    // A math trace can reach ~1e9 counts: each swing is drawn as a line through the
    // whole height, not lost or wrapped around by fixed-point overflow.
    void farValuesAreClipped()
    {
        PlotCanvas canvas;
        canvas.resize(345, 227);
        GraphScene d;
        d.on[5] = true;
        d.a.HorizZoom = 20;
        d.a.HorizPan = 0.5;
        for (int i = 0; i < 3000; ++i)
            d.at(5, i) = (i % 2) ? 1e9f : -1e9f;
        d.draw(canvas);
        const QImage &img = canvas.Image();
        const QRgb red = Rgb(0x4040C0);
        int fullColumns = 0;
        for (int x = 0; x < img.width(); ++x)
            fullColumns += CountInColumn(img, x, red) == img.height();
        QVERIFY(fullColumns > 100);
        // and a single line far out of every range
        canvas.SetScale(0, 0, 100, 100);
        canvas.SetForeColor(0xFFFFFF);
        canvas.Line(-1e15, 50, 1e15, 50);
        canvas.Line(50.2, -1e300, 50.2, 1e300);
        canvas.Line(0, std::nan(""), 10, 10);
        const QImage &after = canvas.Image();
        QCOMPARE(CountInColumn(after, int(50.2 * 345 / 100), qRgb(255, 255, 255)), after.height());
    }

    void emptyCanvasDrawsNothing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("no width") << QSize(0, 200);
        QTest::newRow("no height") << QSize(300, 0);
    }
    void emptyCanvasDrawsNothing()
    {
        QFETCH(QSize, size);
        PlotCanvas canvas;
        canvas.resize(300, 200);
        GraphScene d;
        d.on[1] = true;
        d.timeOn = {true, true, true};
        d.a.TriggerLevel = 20;
        d.a.TriggerMarkOn = 1;
        d.draw(canvas);
        canvas.resize(size);
        d.xMin = -5;
        d.draw(canvas);
        QCOMPARE(d.xMin, -5.0);     // no view: nothing was worked out
    }

    void clickReportsViewUnits_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("counts");
        QTest::newRow("top") << 0 << 126.0;
        QTest::newRow("middle") << 114 << 126.0 - 114 * (252 + 252.0 / 228) / 228;
    }
    void clickReportsViewUnits()
    {
        QFETCH(int, row);
        QFETCH(double, counts);
        PlotCanvas canvas;
        canvas.resize(300, 228);
        GraphScene d;
        d.draw(canvas);
        QSignalSpy spy(&canvas, &PlotCanvas::MouseDown);
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(150, row));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QVERIFY(std::fabs(spy.at(0).at(3).toFloat() - counts) < 1e-3);
    }

    // Whole redraws without text (fonts differ between machines) on the main plot's
    // and a full-screen canvas set the pixels that the same drawing sets a pixel at a
    // time. Noisy traces make dense bands, zoomed ones long steep and shallow lines
    // and sample dots; an inverted trace, level cursors, far values and the trigger
    // marks are in as well.
    void scenesMatchThePixelWalk_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("horizZoom");
        QTest::addColumn<int>("vertZoom");
        QTest::addColumn<int>("noise");
        QTest::newRow("main plot, dense bands") << QSize(345, 227) << 1 << 1 << 60;
        QTest::newRow("main plot, zoomed with dots") << QSize(345, 227) << 10 << 5 << 20;
        QTest::newRow("full screen, whole record") << QSize(1920, 1030) << 1 << 1 << 20;
        QTest::newRow("full screen, dense bands") << QSize(1920, 1030) << 1 << 2 << 120;
        QTest::newRow("full screen, zoomed with dots") << QSize(1920, 1030) << 10 << 5 << 20;
    }
    void scenesMatchThePixelWalk()
    {
        QFETCH(QSize, size);
        QFETCH(int, horizZoom);
        QFETCH(int, vertZoom);
        QFETCH(int, noise);
        PlotCanvas canvas;
        canvas.resize(size);
        ReferenceCanvas reference(size.width(), size.height());
        GraphScene d;
        QRandomGenerator rng(11);
        for (int t = 1; t <= 6; ++t) {
            d.on[size_t(t)] = true;
            for (int i = 0; i <= 3072; ++i)
                d.at(t, i) = float(std::clamp(100 * std::sin(i * 0.01 * t) + rng.bounded(double(noise)) - noise / 2.0,
                                              -127.0, 127.0));
        }
        d.at(4, 1200) = 5e6f;       // a math trace far off the scale
        d.at(4, 1201) = -5e6f;
        d.inverted[2] = true;
        d.offsets = {0, 10, -20, 30, -40, 0, 5};
        d.levelPos = {50, -20, 90};
        d.levelOn = {true, true, true};
        d.a.HorizPan = 0.4;
        d.a.HorizZoom = horizZoom;
        d.a.VertZoom = vertZoom;
        d.a.DotsWanted = true;
        d.a.TriggerLevel = 25;
        d.a.TriggerSample = 1500;
        d.a.TriggerMarkOn = 1;
        d.draw(canvas);
        d.draw(reference);
        QCOMPARE(reference.printed, 0);
        // The scene is drawn: every trace shows in its colour.
        for (int t = 1; t <= 6; ++t) {
            int pixels = 0;
            for (int x = 0; x < size.width(); x += 3)
                pixels += CountInColumn(reference.image, x, Rgb(d.colours[size_t(t)]));
            QVERIFY2(pixels > 50, qPrintable(QStringLiteral("trace %1: %2 pixels").arg(t).arg(pixels)));
        }
        const QString difference = FirstDifference(canvas.Image(), reference.image);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Pictures drawn one after another into one canvas, each cleared only where the
    // one before wrote and its graticule left in place where it is drawn again,
    // match each picture drawn alone, a pixel at a time.
    void framesInTurnMatchEachFrameDrawnAlone_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::vector<GridFrame>>("frames");
        const GridFrame plain;
        auto with = [&](auto change) {
            GridFrame f = plain;
            change(f);
            return f;
        };
        std::vector<GridFrame> moving;
        for (int phase = 0; phase < 4; ++phase)
            moving.push_back(with([&](GridFrame &f) { f.phase = phase; }));
        QTest::newRow("same graticule, trace moves") << QSize(345, 227) << moving;
        QTest::newRow("full screen, trace moves") << QSize(1920, 1030) << moving;
        QTest::newRow("graticule changes, then none")
            << QSize(345, 227)
            << std::vector<GridFrame>{plain, with([](GridFrame &f) { f.step = 30; }), plain,
                                      with([](GridFrame &f) { f.step = 0; }), plain, plain};
        QTest::newRow("graticule in another colour")
            << QSize(345, 227) << std::vector<GridFrame>{plain, with([](GridFrame &f) { f.colour = 0x00C000; }), plain};
        QTest::newRow("graticule in another order")
            << QSize(345, 227) << std::vector<GridFrame>{plain, with([](GridFrame &f) { f.reversed = true; }), plain};
        QTest::newRow("a solid line before the graticule")
            << QSize(345, 227) << std::vector<GridFrame>{plain, with([](GridFrame &f) { f.solidFirst = true; }), plain};
        QTest::newRow("a diagonal dotted line")
            << QSize(345, 227)
            << std::vector<GridFrame>{plain, with([](GridFrame &f) { f.diagonal = true; }), plain, plain};
        QTest::newRow("picture read halfway")
            << QSize(345, 227)
            << std::vector<GridFrame>{plain, with([](GridFrame &f) { f.readMidway = true; }), plain};
    }
    void framesInTurnMatchEachFrameDrawnAlone()
    {
        QFETCH(QSize, size);
        QFETCH(std::vector<GridFrame>, frames);
        PlotCanvas canvas;
        canvas.resize(size);
        for (size_t n = 0; n < frames.size(); ++n) {
            DrawGridFrame(canvas, frames[n]);
            ReferenceCanvas reference(size.width(), size.height());
            DrawGridFrame(reference, frames[n]);
            const QString difference = FirstDifference(canvas.Image(), reference.image);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(n).arg(difference)));
        }
    }

    // Labels and the trigger line attached to a canvas follow the renderer.
    void elementsFollowTheRenderer()
    {
        PlotCanvas canvas;
        canvas.resize(300, 252);
        QLabel label(&canvas);
        label.setText(QStringLiteral("?"));
        label.resize(10, 12);
        canvas.AttachGroundLabel(1, &label);
        QWidget line(&canvas);
        line.hide();
        canvas.AttachTriggerLine(&line);
        GraphScene d;
        d.on[1] = true;
        d.offsets[1] = 50;                   // ground at 63 counts
        d.a.TriggerLevel = -50;
        d.draw(canvas);
        QCOMPARE(label.text(), QStringLiteral("A"));
        QVERIFY(!label.isHidden());
        QCOMPARE(label.x(), 0);
        QVERIFY(std::abs(label.y() - (126 - 63) * 252.0 / 253) <= 1);
        QVERIFY(std::abs(line.y() - (126 + 63) * 252.0 / 253) <= 1);
        QVERIFY(line.isHidden());             // the renderer never shows or hides it
        QVERIFY(line.width() >= 298);
    }
};

QTEST_MAIN(TestPlotCanvas)
#include "test_plot_canvas.moc"
