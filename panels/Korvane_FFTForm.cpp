#include "Korvane_FFTForm.h"

#include "Korvane_Tab1.h"
#include "Korvane_TabMath.h"
#include "../core/Clipboard.h"
#include "../core/Korvane_Global.h"
#include "../core/Korvane_Main.h"
#include "../core/PlotCanvas.h"
#include "../core/ScopeDriver.h"
#include "../core/WindowDrag.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

using namespace Korvane_Global;

namespace {

Korvane_FFTForm *TheForm = nullptr;

// The sizing border around the window's inner area.
int BorderPx() { return Platform::TwipsToPixelsX(60); }

// The spectrum canvas: the drawn picture with the two crosshair lines inverted
// over it.
class SpectrumCanvas : public PlotCanvas {
public:
    SpectrumCanvas(Korvane_FFTForm *form, QWidget *parent) : PlotCanvas(parent), f(form) {}

protected:
    void PrepareShow() override
    {
        SetInvertedCross(std::round(ToPixelX(f->FFTCursorLineVert.X1)), std::round(ToPixelY(f->FFTCursorLineHoriz.Y1)));
    }

private:
    Korvane_FFTForm *f;
};

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &caption, const QFont &font, int32_t colour)
{
    auto *l = new PlotLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Platform::ToQColor(uint32_t(colour)));
    l->setPalette(p);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->adjustSize();
    return l;
}

void SetCaption(QLabel *l, const QString &text)
{
    if (l->text() == text)
        return;
    l->setText(text);
    l->adjustSize();
}

// The math tab's plot type: dB unless its linear option is chosen (no math tab reads as dB).
bool DbPlot()
{
    auto *math = MathTab();
    return !math || math->FFTPlotDB();
}

float VoltsPerDiv(int c)
{
    if (c == Math1Channel || c == Math2Channel) {
        auto *math = MathTab();
        return math ? math->MathGetVoltsPerDiv(c == Math1Channel ? 1 : 2) : 0.0f;
    }
    auto *tab = ChannelTab(c);
    return tab ? tab->GetVoltsPerDiv() : 0.0f;
}

float VoltsPerADCStep(int c)
{
    if (c == Math1Channel || c == Math2Channel) {
        auto *math = MathTab();
        return math ? math->MathGetVoltsPerADCStep(c == Math1Channel ? 1 : 2) : 0.0f;
    }
    auto *tab = ChannelTab(c);
    return tab ? tab->GetVoltsPerADCStep() : 0.0f;
}

// The cursor's frequency: below 1 kHz in Hz, below 1 MHz in KHz, else in MHz.
QString FrequencyText(double f)
{
    if (f < 1000)
        return Platform::Format(f, QStringLiteral("0.00Hz"));
    if (f < 1000000)
        return Platform::Format(f / 1000, QStringLiteral("0.00KHz"));
    return Platform::Format(f / 1000000, QStringLiteral("0.00MHz"));
}

} // namespace

Korvane_FFTForm *Korvane_FFTForm::Instance()
{
    if (!TheForm)
        TheForm = new Korvane_FFTForm();
    return TheForm;
}

Korvane_FFTForm *Korvane_FFTForm::Existing()
{
    return TheForm;
}

Korvane_FFTForm::Korvane_FFTForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_FFTForm"));
    setWindowTitle(Platform::ProgramName());
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(Platform::MakeFont(QStringLiteral("MS Sans Serif"), 8.25));
    setMouseTracking(true);   // the sizing border shows its cursor
    const int b = BorderPx();

    client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::black);
    client->setPalette(pal);

    const QString tip = QStringLiteral("FFT Spectrum, right click to lock cursor, left click to move window");
    const QFont arialBold = Platform::MakeFont(QStringLiteral("Arial"), 8.25, true);

    auto *canvas = new SpectrumCanvas(this, client);
    Canvas = canvas;
    Canvas->setObjectName(QStringLiteral("Canvas"));
    Canvas->SetBackColor(0x000000);
    Canvas->setMouseTracking(true);
    Canvas->setGeometry(Platform::TwipsToPixelsX(270), Platform::TwipsToPixelsY(270), Platform::TwipsToPixelsX(5295),
                        Platform::TwipsToPixelsY(2475));

    TitleLabel = MakeLabel(client, "TitleLabel", QStringLiteral("FFT Spectrum (voltage amplitude) "), arialBold, 0x00FF00);
    TitleLabel->move(Platform::TwipsToPixelsX(60), Platform::TwipsToPixelsY(30));
    FFTStatsFreq = MakeLabel(client, "FFTStatsFreq", QStringLiteral("Cursor:"), arialBold, 0xFFFFFF);
    FFTStatsFreq->move(Platform::TwipsToPixelsX(3000), Platform::TwipsToPixelsY(30));
    FFTStatsMag = MakeLabel(client, "FFTStatsMag", QStringLiteral("Cursor:"), arialBold, 0xFFFFFF);
    FFTStatsMag->move(Platform::TwipsToPixelsX(1020), Platform::TwipsToPixelsY(2820));
    OtherInfoLabel = MakeLabel(client, "OtherInfoLabel", QStringLiteral("INFO"),
                               Platform::MakeFont(QStringLiteral("Arial"), 8.25), 0xFFFFFF);
    OtherInfoLabel->move(Platform::TwipsToPixelsX(1020), Platform::TwipsToPixelsY(2970));
    for (QLabel *l : {TitleLabel, FFTStatsFreq, FFTStatsMag, OtherInfoLabel})
        l->setToolTip(tip);

    ClipboardButton = new ButtonControl1(client);
    ClipboardButton->setObjectName(QStringLiteral("ClipboardButton"));
    ClipboardButton->setGeometry(0, Platform::TwipsToPixelsY(2820), Platform::TwipsToPixelsX(945),
                                 Platform::TwipsToPixelsY(330));
    ClipboardButton->setButtonFont(Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25));
    ClipboardButton->setButtonCaption(QStringLiteral("clipboard"));
    ClipboardButton->setButtonFillColor(0x008000);
    ClipboardButton->setButtonBackColor(0x000000);
    ClipboardButton->setButtonForeColor(0x00FF00);
    ClipboardButton->setButtonDepth(1);
    ClipboardButton->setButtonCaptionNudgeX(1);
    ClipboardButton->setToolTip(
        QStringLiteral("Copy this window to the clipboard to allow pasting into reports or for printing"));

    IdentFrame = new QFrame(client);
    IdentFrame->setObjectName(QStringLiteral("IdentFrame"));
    IdentFrame->setFrameShape(QFrame::NoFrame);
    IdentFrame->setGeometry(Platform::TwipsToPixelsX(4440), Platform::TwipsToPixelsY(2700),
                            Platform::TwipsToPixelsX(1065), Platform::TwipsToPixelsY(195));
    IdentFrame->setToolTip(tip);
    static const int lefts[7] = {0, 0, 150, 300, 450, 600, 810};
    static const int widths[7] = {0, 165, 165, 165, 165, 225, 255};
    static const char *const captions[7] = {"", "1", "2", "3", "4", "M1", "M2"};
    for (int i = 1; i <= 6; ++i) {
        auto *l = new QLabel(QString::fromLatin1(captions[i]), IdentFrame);
        l->setObjectName(QStringLiteral("Ch%1").arg(i));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setAutoFillBackground(true);
        l->setGeometry(Platform::TwipsToPixelsX(lefts[i]), 0, Platform::TwipsToPixelsX(widths[i]),
                       Platform::TwipsToPixelsY(330));
        Ch[size_t(i)] = l;
    }

    resize(FirstInnerWidth() + 2 * b, Platform::TwipsToPixelsY(3135) + 2 * b);

    new WindowDragger(Canvas, Qt::LeftButton, false, nullptr);
    connect(Canvas, &PlotCanvas::MouseDown, this, &Korvane_FFTForm::Canvas_MouseDown);
    connect(Canvas, &PlotCanvas::MouseMove, this, &Korvane_FFTForm::Canvas_MouseMove);
    connect(ClipboardButton, &ButtonControl1::Click, this, &Korvane_FFTForm::ClipboardButton_Click);
}

// The design's width (5895 twips) leaves the read-out cut off at the right edge, with
// a single spectrum on: its last value and unit lie past it, and the information line's
// date runs under the colour key. The window first opens wide enough for the read-out
// at its longest with all six spectra on (the four channels' and both math channels'),
// for the scale line of six, and for the information line beside the key; a stored
// size wins as ever. The longest frequency is a kilohertz one that rounds up to 1000.
int Korvane_FFTForm::FirstInnerWidth() const
{
    const QFontMetrics bold(FFTStatsFreq->font()), plain(OtherInfoLabel->font());
    QString readout = QStringLiteral("Cursor@ FREQ: 1000.00KHz MAG: -99.9dB,");
    QString scale = QStringLiteral("HORZ: 25000000Hz/div VERT: 3dB/div, Full-scale Ranges: ");
    for (int c = 1; c <= 4; ++c) {
        readout += QStringLiteral(" CH%1: <-54.0dB").arg(c);
        scale += QStringLiteral(" CH%1:±300V(bw)").arg(c);
    }
    for (int m = 1; m <= 2; ++m) {
        readout += QStringLiteral(" MATH%1: <-54.0dB").arg(m);
        scale += QStringLiteral("M%1:±300V").arg(m);
    }
    // The date and time of the information line vary in width with the digits: a tenth more.
    const int info = OtherInfoLabel->x() + plain.horizontalAdvance(GetAppInfoText()) * 11 / 10 +
                     Platform::TwipsToPixelsX(120) + IdentFrame->width();
    const int widest = std::max({FFTStatsFreq->x() + bold.horizontalAdvance(readout),
                                 FFTStatsMag->x() + bold.horizontalAdvance(scale), info});
    return std::max(Platform::TwipsToPixelsX(5895), widest + Platform::TwipsToPixelsX(60));
}

// ---------------------------------------------------------------- sizing border

void Korvane_FFTForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Platform::ToQColor(0xC0C0C0));
    p.setPen(Platform::ToQColor(0xFFFFFF));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Platform::ToQColor(0x404040));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

Qt::Edges Korvane_FFTForm::EdgesAt(QPoint p) const
{
    // The corners take a little more than the border, as sizing borders do.
    const int b = BorderPx(), corner = 4 * b;
    Qt::Edges e;
    if (p.x() < b || (p.x() < corner && (p.y() < b || p.y() >= height() - b)))
        e |= Qt::LeftEdge;
    if (p.x() >= width() - b || (p.x() >= width() - corner && (p.y() < b || p.y() >= height() - b)))
        e |= Qt::RightEdge;
    if (p.y() < b || (p.y() < corner && (p.x() < b || p.x() >= width() - b)))
        e |= Qt::TopEdge;
    if (p.y() >= height() - b || (p.y() >= height() - corner && (p.x() < b || p.x() >= width() - b)))
        e |= Qt::BottomEdge;
    return e;
}

void Korvane_FFTForm::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Qt::Edges edges = EdgesAt(e->position().toPoint());
    if (!edges)
        return;
    // The window manager's own sizing loop where it offers one; otherwise the border
    // follows the mouse here until the release.
    QWindow *handle = windowHandle();
    if (handle && handle->startSystemResize(edges))
        return;
    sizing = edges;
    sizingFrom = e->globalPosition().toPoint();
    sizingStart = geometry();
}

void Korvane_FFTForm::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        sizing = {};
}

void Korvane_FFTForm::mouseMoveEvent(QMouseEvent *e)
{
    if (sizing) {
        const QPoint d = e->globalPosition().toPoint() - sizingFrom;
        QRect g = sizingStart;
        const int least = 2 * BorderPx() + 1;
        if (sizing & Qt::LeftEdge)
            g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - least));
        if (sizing & Qt::RightEdge)
            g.setRight(std::max(g.right() + d.x(), g.left() - 1 + least));
        if (sizing & Qt::TopEdge)
            g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - least));
        if (sizing & Qt::BottomEdge)
            g.setBottom(std::max(g.bottom() + d.y(), g.top() - 1 + least));
        setGeometry(g);
        return;
    }
    const Qt::Edges edges = EdgesAt(e->position().toPoint());
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    setCursor(shape);
}

// ---------------------------------------------------------------- layout

void Korvane_FFTForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int b = BorderPx();
    client->setGeometry(b, b, std::max(1, width() - 2 * b), std::max(1, height() - 2 * b));
    Form_Resize();
}

// The canvas fills the inner area between a text line at the top and two below
// it (a window too short for that keeps the canvas's height), the read-outs and
// the button follow its lower edge, the key sits in the bottom right corner, and
// the new size is drawn at once.
void Korvane_FFTForm::Form_Resize()
{
    const int th = QFontMetrics(font()).height();
    const int sw = client->width(), sh = client->height();
    const int canvasHeight = 3 * th < sh ? sh - 3 * th : Canvas->height();
    Canvas->setGeometry(0, th, sw, canvasHeight);
    const int below = Canvas->y() + Canvas->height();
    ClipboardButton->move(ClipboardButton->x(), below);
    FFTStatsMag->move(FFTStatsMag->x(), below);
    OtherInfoLabel->move(OtherInfoLabel->x(), below + th);
    FFTStatsFreq->move(FFTStatsFreq->x(), 0);
    TitleLabel->move(TitleLabel->x(), 0);
    // The lines' far ends, as the window measures the canvas.
    FFTCursorLineVert.Y2 = Platform::PixelsToTwipsY(Canvas->height());
    FFTCursorLineHoriz.X2 = Platform::PixelsToTwipsX(Canvas->width());
    IdentFrame->move(Canvas->width() - IdentFrame->width(), sh - IdentFrame->height());
    for (int i = 1; i <= 6; ++i) {
        QPalette p = Ch[size_t(i)]->palette();
        p.setColor(QPalette::Window, Platform::ToQColor(uint32_t(ChannelColour[size_t(i)])));
        Ch[size_t(i)]->setPalette(p);
    }
    // The redraw shows this window, and showing it resizes it: a resize that arrives
    // while its own redraw runs lays the window out but does not draw again.
    if (!redrawingFromResize && MainForm) {
        redrawingFromResize = true;
        MainForm->PlotNow();
        redrawingFromResize = false;
    }
    RefreshAppInfo();
}

// ---------------------------------------------------------------- read-outs

void Korvane_FFTForm::RefreshAppInfo()
{
    SetCaption(OtherInfoLabel, GetAppInfoText());
}

void Korvane_FFTForm::Canvas_UpdateStats()
{
    double x = FFTCursorLineVert.X1;
    const double y = FFTCursorLineHoriz.Y1;
    if (x > 2048 / 2)
        x = 1024;
    int bin = x < 0 ? 0 : Platform::CLng(x / 1024 * 1024);
    if (bin > FFTDataLast)
        bin = FFTDataLast;

    const float period = Driver ? Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop)) : 0.0f;
    // Without a positive sample period there is no frequency scale to read.
    const bool scaled = period > 0;
    const float nyquist = scaled ? float(0.5 / double(period)) : 0.0f;
    const double f = x / 1024 * double(nyquist);
    const double magnitude = y - 24;
    const bool dB = DbPlot();

    QString freq = QStringLiteral("Cursor@ FREQ: ") +
                   (scaled ? FrequencyText(f) : QStringLiteral("!")) + QStringLiteral(" MAG: ") +
                   Platform::Format(magnitude, QStringLiteral("0.0dB"));
    QString mag = QStringLiteral("HORZ: ") +
                  (scaled ? Platform::SingleToText(float(double(nyquist) / 20)) : QStringLiteral("!")) +
                  QStringLiteral("Hz/div VERT: ");
    if (dB)
        mag += QStringLiteral("3dB/div, Full-scale Ranges: ");
    for (int c = 1; c <= 6; ++c) {
        if (!(ChannelOn[size_t(c)] && ChannelInUse[size_t(c)] && ChannelFFT[size_t(c)]))
            continue;
        if (c == Math1Channel)
            mag += QStringLiteral("M1");
        else if (c == Math2Channel)
            mag += QStringLiteral("M2");
        else
            mag += QStringLiteral(" CH") + QString::number(c);
        mag += QStringLiteral(":±") + Platform::SingleToText(float(10.0 * double(VoltsPerDiv(c)))) +
               QStringLiteral("V");
        if (ChannelBWLimit[size_t(c)])
            mag += QStringLiteral("(bw)");
    }
    freq += QLatin1Char(',');
    for (int c = 1; c <= 6; ++c) {
        if (!(ChannelFFT[size_t(c)] && ChannelOn[size_t(c)]))
            continue;
        if (c == Math1Channel)
            freq += QStringLiteral(" MATH1");
        else if (c == Math2Channel)
            freq += QStringLiteral(" MATH2");
        else
            freq += QStringLiteral(" CH") + QString::number(c);
        freq += QStringLiteral(": ");
        const double value = FFTData[c][bin];
        if (dB) {
            const double v = value - 24;
            const QString text = Platform::Format(v, QStringLiteral("0.0dB"));
            freq += v < -54 ? QLatin1Char('<') + text : text;
        } else {
            const double v = (value + 30) / 120 / 0.5 * 128 * double(VoltsPerADCStep(c));
            freq += Platform::Format(v, QStringLiteral("0.00V"));
        }
    }
    SetCaption(FFTStatsFreq, freq);
    SetCaption(FFTStatsMag, mag);
}

// ---------------------------------------------------------------- mouse and button

void Korvane_FFTForm::Canvas_MouseDown(int Button, int, float, float)
{
    // The left button drags the window (the canvas's dragger takes that press).
    if (Button == 2)
        CursorLocked = !CursorLocked;
}

void Korvane_FFTForm::Canvas_MouseMove(int, int, float X, float Y)
{
    if (!CursorLocked) {
        FFTCursorLineVert.X1 = FFTCursorLineVert.X2 = X;
        FFTCursorLineHoriz.Y1 = FFTCursorLineHoriz.Y2 = Y;
        Canvas->update();
    }
    Canvas_UpdateStats();
}

void Korvane_FFTForm::ClipboardButton_Click()
{
    SetCaption(OtherInfoLabel, GetAppInfoText());
    // The label is painted before the picture is taken.
    QApplication::processEvents();
    CopyFormToClipboard(this);
}
