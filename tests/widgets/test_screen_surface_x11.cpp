// The plot canvas and the trigger status box on a real X server of the test's own,
// where they show their pictures straight to the server, without a repaint of the
// window through the toolkit: the screen must show exactly what the toolkit
// composes for the same widgets (the window's own grab), the widgets over the
// canvas included, after every frame, every text, a resize and an expose.
#include "PlotCanvas.h"
#include "PrivateX.h"
#include "SineTrace.h"
#include "StatusBox.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <cmath>

namespace {

// What the screen shows of a widget now.
QImage OnScreen(const QWidget *w)
{
    const QPoint at = w->mapToGlobal(QPoint());
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The toolkit's composition of the widget with what lies over it in its window.
QImage Composed(const QWidget *w)
{
    const QPoint at = w->mapTo(w->window(), QPoint());
    return w->window()->grab(QRect(at, w->size())).toImage().convertToFormat(QImage::Format_RGB32);
}

// Empty when both are the same, else where they first differ.
QString FirstDifference(const QImage &shown, const QImage &composed)
{
    if (shown.size() != composed.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(shown.width()).arg(shown.height()).arg(composed.width()).arg(composed.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != (composed.pixel(x, y) & 0xFFFFFF))
                return QStringLiteral("pixel (%1, %2): screen %3, composed %4")
                    .arg(x).arg(y)
                    .arg(shown.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(composed.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return QString();
}

// Waits, with a generous bound, until the screen shows the composition.
bool ShowsComposition(const QWidget *w, QString &difference)
{
    QElapsedTimer t;
    t.start();
    do {
        QTest::qWait(20);
        difference = FirstDifference(OnScreen(w), Composed(w));
    } while (!difference.isEmpty() && t.elapsed() < 10000);
    return difference.isEmpty();
}

// A canvas with the spectrum window's crosshair, kept outside the picture.
class CrossCanvas : public PlotCanvas {
public:
    using PlotCanvas::PlotCanvas;
    double column = std::nan(""), row = std::nan("");

protected:
    void PrepareShow() override { SetInvertedCross(column, row); }
};

// One frame: a border in a colour of the frame's own (so that every edge changes
// from one frame to the next), a graticule of dotted lines, a trace, a filled box
// and a line of text, moved along by `phase`.
void DrawFrame(PlotCanvas &c, int phase)
{
    c.Cls();
    c.SetPixelScale();
    const int w = c.InnerPixelWidth(), h = c.InnerPixelHeight();
    c.SetForeColor(0x203040 + 0x101010 * phase);
    c.FillBox(0, 0, w - 1, 0);
    c.FillBox(0, h - 1, w - 1, h - 1);
    c.FillBox(0, 0, 0, h - 1);
    c.FillBox(w - 1, 0, w - 1, h - 1);
    c.SetDotted(true);
    c.SetForeColor(0xC00000);
    for (int x = 0; x < w; x += 20)
        c.Line(x, 0, x, h);
    TestSupport::DrawSineTrace(c, 0x00FFFF, phase * 7);
    c.SetForeColor(0x40FF40);
    c.FillBox(10 + phase, 10, 30 + phase, 25);
    c.SetForeColor(0xFFFFFF);
    c.CurrentX = 40;
    c.CurrentY = 5;
    c.Print(QStringLiteral("frame %1").arg(phase));
}

// A frame that writes only a band of rows: a dotted graticule with columns `step`
// apart and one trace in the rows from `top` to `top + 40`.
void DrawBand(PlotCanvas &c, int top, int step)
{
    c.Cls();
    c.SetPixelScale();
    const int w = c.InnerPixelWidth(), h = c.InnerPixelHeight();
    c.SetDotted(true);
    c.SetForeColor(0xC00000);
    for (int x = 0; x < w; x += step)
        c.Line(x, 0, x, h);
    c.SetDotted(false);
    c.SetDrawWidth(2);
    c.SetForeColor(0x00FF00);
    c.CurrentX = 0;
    c.CurrentY = top + 20;
    for (int x = 0; x < w; x += 4)
        c.LineTo(x, top + 20 + 20 * std::sin(x / 9.0));
}

} // namespace

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class TestScreenSurfaceX11 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void screenShowsEachFrameWithTheWidgetsOverIt();
    void screenShowsOverlappingMarkersStacked();
    void screenShowsWhatChangedFromOneFrameToTheNext();
    void screenShowsTheCrosshairInverted();
    void screenShowsTheFrameAfterAResizeAndAnExpose();
    void screenShowsThePlotWhereItLiesInAnInnerArea();
    void statusBoxShowsEachTextWithoutARepaint();

private:
    std::unique_ptr<QWidget> window;
    CrossCanvas *canvas = nullptr;
    QLabel *marker = nullptr;
    QLabel *overlapping = nullptr;
    QWidget *line = nullptr;
};

void TestScreenSurfaceX11::init()
{
    window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window->setGeometry(30, 40, 420, 300);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::darkBlue);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    canvas = new CrossCanvas(window.get());
    canvas->setGeometry(20, 30, 360, 240);
    canvas->SetBackColor(0x000000);
    // A ground marker and the trigger line on the canvas, as the plots have them.
    auto *label = new PlotLabel(QStringLiteral("A"), canvas);
    label->setFont(Platform::MakeFont(QStringLiteral("Arial"), 18));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, QColor(0xFF, 0x40, 0x40));
    label->setPalette(lp);
    label->adjustSize();
    label->move(0, 100);
    marker = label;
    line = new QWidget(canvas);
    line->setAutoFillBackground(true);
    QPalette linePal = line->palette();
    linePal.setColor(QPalette::Window, Qt::white);
    line->setPalette(linePal);
    line->setGeometry(0, 60, 360, 1);
    // A caption of the window that reaches a little into the canvas from above.
    overlapping = new QLabel(QStringLiteral("a caption over the plot's edge"), window.get());
    overlapping->setFont(Platform::MakeFont(QStringLiteral("Arial"), 9, true));
    QPalette op = overlapping->palette();
    op.setColor(QPalette::WindowText, Qt::yellow);
    overlapping->setPalette(op);
    overlapping->adjustSize();
    overlapping->move(60, 30 - overlapping->height() / 2);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestScreenSurfaceX11::cleanup() { window.reset(); }

void TestScreenSurfaceX11::screenShowsEachFrameWithTheWidgetsOverIt()
{
    QString difference;
    // Frames one after another take turns in the two buffers.
    for (int phase = 0; phase < 5; ++phase) {
        DrawFrame(*canvas, phase);
        QVERIFY2(ShowsComposition(canvas, difference), qPrintable(QStringLiteral("frame %1: %2").arg(phase).arg(difference)));
    }
    // The picture came straight from the shared buffer, through a window of the canvas's own.
    QVERIFY(canvas->internalWinId() != 0);
    QVERIFY(window->internalWinId() != canvas->internalWinId());
    // A marker that moves and a trigger line that goes away.
    marker->move(40, 150);
    line->hide();
    DrawFrame(*canvas, 6);
    QVERIFY2(ShowsComposition(canvas, difference), qPrintable(difference));
}

// Ground markers all stand at one level until the offsets part them: each shows
// through the others' open parts, stacked as the toolkit stacks them.
void TestScreenSurfaceX11::screenShowsOverlappingMarkersStacked()
{
    for (const auto &[text, colour] : {std::pair{"B", QColor(Qt::green)}, std::pair{"S", QColor(Qt::cyan)}}) {
        auto *label = new PlotLabel(QString::fromLatin1(text), canvas);
        label->setFont(Platform::MakeFont(QStringLiteral("Arial"), 18));
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, colour);
        label->setPalette(lp);
        label->adjustSize();
        label->move(marker->pos() + QPoint(3, 2));
        label->show();
    }
    QString difference;
    DrawFrame(*canvas, 1);
    QVERIFY2(ShowsComposition(canvas, difference), qPrintable(difference));
}

void TestScreenSurfaceX11::screenShowsWhatChangedFromOneFrameToTheNext()
{
    // A frame covers rows the next leaves alone, a trace moves away from where it
    // was, the graticule changes, and a frame shows nothing but the back colour.
    const struct {
        int top, step;
        bool empty;
    } frames[] = {{20, 20, false}, {150, 20, false}, {60, 20, false}, {60, 30, false}, {0, 0, true}, {100, 25, false}};
    QString difference;
    int n = 0;
    for (const auto &f : frames) {
        if (f.empty)
            canvas->Cls();
        else
            DrawBand(*canvas, f.top, f.step);
        QVERIFY2(ShowsComposition(canvas, difference), qPrintable(QStringLiteral("frame %1: %2").arg(n).arg(difference)));
        // The buffers, each cleared where it was written two frames before, hold
        // the picture a canvas draws afresh.
        PlotCanvas alone;
        alone.resize(canvas->size());
        alone.SetBackColor(0x000000);
        if (f.empty)
            alone.Cls();
        else
            DrawBand(alone, f.top, f.step);
        QVERIFY2(canvas->Image() == alone.Image(), qPrintable(QStringLiteral("frame %1 differs from itself drawn alone").arg(n)));
        ++n;
    }
}

void TestScreenSurfaceX11::screenShowsTheCrosshairInverted()
{
    canvas->column = 100;
    canvas->row = 120;
    DrawFrame(*canvas, 1);
    QString difference;
    QVERIFY2(ShowsComposition(canvas, difference), qPrintable(difference));
    // Under the crosshair the screen is inverted, and the crossing is as drawn.
    const QImage shown = OnScreen(canvas);
    const QImage drawn = canvas->Image();
    for (const QPoint p : {QPoint(100, 20), QPoint(300, 120)})
        QCOMPARE(shown.pixel(p) & 0xFFFFFF, (drawn.pixel(p) ^ 0xFFFFFF) & 0xFFFFFF);
    QCOMPARE(shown.pixel(100, 120) & 0xFFFFFF, drawn.pixel(100, 120) & 0xFFFFFF);
}

void TestScreenSurfaceX11::screenShowsTheFrameAfterAResizeAndAnExpose()
{
    DrawFrame(*canvas, 2);
    canvas->resize(300, 200);
    DrawFrame(*canvas, 3);
    QString difference;
    QVERIFY2(ShowsComposition(canvas, difference), qPrintable(difference));
    // A window over the plot and gone again: the toolkit repaints what was under it.
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    cover.setGeometry(canvas->mapToGlobal(QPoint(50, 40)).x(), canvas->mapToGlobal(QPoint(50, 40)).y(), 120, 90);
    QPalette pal = cover.palette();
    pal.setColor(QPalette::Window, Qt::green);
    cover.setPalette(pal);
    cover.setAutoFillBackground(true);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
    QVERIFY2(ShowsComposition(canvas, difference), qPrintable(difference));
}

// A plot inside a plain inner area of its window, as the spectrum window's lies inside
// its sizing border with a read-out line above it: the plot's own window on the server
// lies where the plot lies in its window, so the border and the line above the plot
// show whole, when it first shows and after the layout of a resize.
void TestScreenSurfaceX11::screenShowsThePlotWhereItLiesInAnInnerArea()
{
    QWidget framed(nullptr, Qt::FramelessWindowHint);
    framed.setGeometry(500, 40, 400, 260);
    QPalette pal = framed.palette();
    pal.setColor(QPalette::Window, Qt::lightGray);
    framed.setPalette(pal);
    framed.setAutoFillBackground(true);
    auto *inner = new QWidget(&framed);
    inner->setGeometry(6, 6, 388, 248);
    pal.setColor(QPalette::Window, Qt::black);
    inner->setPalette(pal);
    inner->setAutoFillBackground(true);
    auto *readout = new QLabel(QStringLiteral("Cursor@ FREQ: 12.50MHz MAG: -6.0dB, CH1: -20.0dB"), inner);
    readout->setFont(Platform::MakeFont(QStringLiteral("Arial"), 8.25, true));
    QPalette rp = readout->palette();
    rp.setColor(QPalette::WindowText, Qt::white);
    readout->setPalette(rp);
    readout->adjustSize();
    readout->move(4, 0);
    auto *plot = new CrossCanvas(inner);
    plot->setGeometry(0, readout->height(), 388, 200);
    plot->SetBackColor(0x000000);
    framed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed));
    QString difference;
    DrawFrame(*plot, 0);
    QVERIFY2(ShowsComposition(&framed, difference), qPrintable(QStringLiteral("first show: ") + difference));
    QVERIFY(plot->internalWinId() != 0);

    framed.resize(440, 280);
    inner->setGeometry(6, 6, 428, 268);
    plot->setGeometry(0, readout->height(), 428, 220);
    DrawFrame(*plot, 1);
    QVERIFY2(ShowsComposition(&framed, difference), qPrintable(QStringLiteral("after a resize: ") + difference));
}

void TestScreenSurfaceX11::statusBoxShowsEachTextWithoutARepaint()
{
    // Set up as the main window sets up its trigger status box.
    auto *box = new StatusBox(QStringLiteral("trigger !"), window.get());
    box->setGeometry(20, 275, 60, 16);
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(Platform::MakeFont(QStringLiteral("Small Fonts"), 6.75));
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Base, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Text, Qt::yellow);
    box->setPalette(pal);
    box->show();
    const QStringList texts{QStringLiteral("trigger ?"), QStringLiteral("trigger ?."), QStringLiteral("trigger ?.."),
                            QStringLiteral("acquiring"), QStringLiteral("trigger !")};
    QString difference;
    // The first time the toolkit paints each look, and the box keeps its picture.
    for (const QString &t : texts) {
        box->SetText(t);
        QVERIFY2(ShowsComposition(box, difference), qPrintable(t + QStringLiteral(": ") + difference));
    }
    // From then on each text goes to the screen as its picture, with no repaint
    // (the grabs that check the screen paint the box themselves: the count is read
    // before them).
    PaintCounter counter;
    box->installEventFilter(&counter);
    for (const QString &t : texts) {
        counter.paints = 0;
        box->SetText(t);
        QTest::qWait(50);
        QCOMPARE(counter.paints, 0);
        QCOMPARE(box->text(), t);
        QVERIFY2(ShowsComposition(box, difference), qPrintable(t + QStringLiteral(": ") + difference));
    }
    // An expose repaints the look on show, not an older one the window had kept.
    box->SetText(texts[1]);
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    const QPoint at = box->mapToGlobal(QPoint(-5, -5));
    cover.setGeometry(at.x(), at.y(), 80, 30);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
    QVERIFY2(ShowsComposition(box, difference), qPrintable(difference));
    QCOMPARE(box->text(), texts[1]);
}

int main(int argc, char **argv)
{
    TestSupport::PrivateXServer x;
    if (!x.StartForThisProcess())
        return 1;
    // The toolkit as the program sets it up.
    Platform::SelectWindowSystem();
    QApplication app(argc, argv);
    Platform::InstallFontSubstitutes();
    TestScreenSurfaceX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_surface_x11.moc"
