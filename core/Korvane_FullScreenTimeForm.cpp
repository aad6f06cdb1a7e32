/*
 * Keeps one window with a plot of its own and lends that plot to the main window: the constructor
 * gives MainForm the canvas and a refresh hook, and the destructor takes them back. Size changes
 * end in Form_Resize, which measures in twips, has ComputeLayout place the controls, rewrites the
 * text lines and asks MainForm to draw. MainForm may be null; the steps that need it are then
 * skipped.
 */
#include "Korvane_FullScreenTimeForm.h"

#include "Clipboard.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "PlotCanvas.h"
#include "WindowDrag.h"
#include "WindowPlacement.h"
#include "panels/Korvane_Tab1.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace Korvane_Global;

namespace {

// Goes back to null by itself when the window is deleted, so Existing() cannot return a stale
// pointer and Instance() builds a new window.
QPointer<Korvane_FullScreenTimeForm> TheForm;

// The plot of this window also reports double clicks: the second press of a left
// double click arrives as DblClick, not as another press.
class FullScreenCanvas : public PlotCanvas {
    Q_OBJECT
public:
    using PlotCanvas::PlotCanvas;
signals:
    void DblClick();

protected:
    // Qt sends the second press of a quick pair as a double click only. For the right button it is
    // handed on as a plain press, so two quick right clicks count as two.
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            emit DblClick();
        else
            mousePressEvent(e);
    }
};

// Design rectangles, twips of the window's inner area.
constexpr double DesignClipboardLeft = 0, DesignClipboardWidth = 1080, DesignClipboardHeight = 330;
constexpr double DesignLabelsLeft = 1140;
constexpr double DesignFrameWidth = 1275, DesignFrameHeight = 255;

int Px(double twips) { return Platform::TwipsToPixelsX(twips); }
int Py(double twips) { return Platform::TwipsToPixelsY(twips); }

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &caption, double points)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setFont(Platform::MakeFont(QStringLiteral("Arial"), points));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

} // namespace

Korvane_FullScreenTimeForm *Korvane_FullScreenTimeForm::Instance()
{
    // TheForm is assigned only after the constructor has returned, so code run from the
    // constructor still sees no window through Existing().
    if (!TheForm)
        TheForm = new Korvane_FullScreenTimeForm();
    return TheForm;
}

Korvane_FullScreenTimeForm *Korvane_FullScreenTimeForm::Existing() { return TheForm; }

void Korvane_FullScreenTimeForm::RefreshExistingAppInfo()
{
    if (TheForm)
        TheForm->RefreshAppInfo();
}

// A plain window, not a tool window: on X11 a tool window is kept above the
// program's other windows, and this one must be able to lie behind them all.
// Sizable, with no caption bar and no buttons.
Korvane_FullScreenTimeForm::Korvane_FullScreenTimeForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Korvane_FullScreenTimeForm"));
    setWindowTitle(Platform::ProgramName());
    // Closing only hides the window, so the canvas pointer held by MainForm stays valid.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(Platform::MakeFont(QStringLiteral("Arial"), 14.25));
    // Qt holds back the resize event of a hidden widget until it is shown, so Form_Resize does not
    // run here, before the controls exist.
    resize(Px(7920), Py(5835));

    auto *canvas = new FullScreenCanvas(this);
    Canvas = canvas;
    Canvas->setObjectName(QStringLiteral("Canvas"));
    Canvas->SetBackColor(0x000000);
    Canvas->SetCanvasFont(Platform::MakeFont(QStringLiteral("Arial"), 9.75, true));
    Canvas->setGeometry(0, Py(270), Px(7905), Py(4545));
    Canvas->setToolTip(QStringLiteral(
        "Left click to move/bring to front, right click to bring back scope, double click to maximise"));
    for (int t = 1; t <= 6; ++t) {
        auto *label = new GroundMarkerLabel(Canvas);
        label->setObjectName(QStringLiteral("ChGroundLabel%1").arg(t));
        label->setFont(Platform::MakeFont(QStringLiteral("KorvaneX7"), 18));
        // Characters of the KorvaneX7 font: t = 3 gives 'A' + 2 = C, so 1 to 4 run from A to D,
        // with R and S for 5 and 6.
        label->setText(t < 5 ? QString(QChar('A' + t - 1)) : (t == 5 ? QStringLiteral("R") : QStringLiteral("S")));
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, Platform::ToQColor(0x0000FF));
        label->setPalette(lp);
        label->adjustSize();
        label->hide();
        ChGroundLabel[size_t(t)] = label;
        Canvas->AttachGroundLabel(t, label);
    }
    TriggerLine = new QWidget(Canvas);
    TriggerLine->setObjectName(QStringLiteral("TriggerLine"));
    TriggerLine->setAutoFillBackground(true);
    QPalette linePal = TriggerLine->palette();
    linePal.setColor(QPalette::Window, Qt::white);
    TriggerLine->setPalette(linePal);
    TriggerLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    TriggerLine->hide();
    Canvas->AttachTriggerLine(TriggerLine);

    ScopeSettingsLabel = MakeLabel(this, QStringLiteral("ScopeSettingsLabel"), QStringLiteral("Settings:"), 12);
    OtherInfoLabel = MakeLabel(this, QStringLiteral("OtherInfoLabel"), QStringLiteral("INFO"), 9.75);

    ClipboardButton = new ButtonControl1(this);
    ClipboardButton->setObjectName(QStringLiteral("ClipboardButton"));
    // Starts at the canvas's lower edge, 270 + 4545 = 4815. Form_Resize later moves it up or down
    // only, so the left edge and size set here last.
    ClipboardButton->setGeometry(Px(DesignClipboardLeft), Py(4815), Px(DesignClipboardWidth),
                                 Py(DesignClipboardHeight));
    ClipboardButton->setButtonFont(Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25));
    ClipboardButton->setButtonCaption(QStringLiteral("clipboard"));
    ClipboardButton->setButtonFillColor(0x008000);
    ClipboardButton->setButtonForeColor(0x00FF00);
    ClipboardButton->setButtonBackColor(0x000000);
    ClipboardButton->setToolTip(
        QStringLiteral("Copy this window to the clipboard to allow pasting into reports or for printing"));

    BuildIdentFrame();

    // Hosts connect once the design properties are in place.
    connect(Canvas, &PlotCanvas::MouseDown, this, &Korvane_FullScreenTimeForm::Canvas_MouseDown);
    connect(canvas, &FullScreenCanvas::DblClick, this, &Korvane_FullScreenTimeForm::Canvas_DblClick);
    connect(ClipboardButton, &ButtonControl1::Click, this, &Korvane_FullScreenTimeForm::ClipboardButton_Click);
    // A left press on the plot drags the window; the press still reaches the plot.
    new WindowDragger(Canvas, Qt::LeftButton, false, {});

    if (MainForm) {
        MainForm->FullScreenCanvas = Canvas;
        MainForm->FullScreenRefreshAppInfo = &Korvane_FullScreenTimeForm::RefreshExistingAppInfo;
    }
}

Korvane_FullScreenTimeForm::~Korvane_FullScreenTimeForm()
{
    // The child canvas is deleted after this body, in the base destructor, so MainForm must let go
    // of it first. A different canvas put in its place is left alone.
    if (MainForm && MainForm->FullScreenCanvas == Canvas) {
        MainForm->FullScreenCanvas = nullptr;
        MainForm->FullScreenRefreshAppInfo = nullptr;
    }
}

// The key: one label per trace in its colour. The frame keeps its design size
// unless the captions need more room in the fonts at hand.
void Korvane_FullScreenTimeForm::BuildIdentFrame()
{
    IdentFrame = new QFrame(this);
    IdentFrame->setObjectName(QStringLiteral("IdentFrame"));
    static const char *const captions[7] = {"", "1", "2", "3", "4", "M1", "M2"};
    const QFont font = Platform::MakeFont(QStringLiteral("Arial"), 12);
    const QFontMetrics fm(font);
    const int designCell = Px(DesignFrameWidth / 6);
    int x = 0;
    const int h = std::max(Py(DesignFrameHeight), fm.height());
    for (int i = 1; i <= 6; ++i) {
        auto *label = new QLabel(QString::fromLatin1(captions[i]), IdentFrame);
        label->setObjectName(QStringLiteral("Ch%1").arg(i));
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        // Lets the palette colour set in Form_Resize show; a label otherwise paints no background.
        label->setAutoFillBackground(true);
        // A caption too wide for the design cell gets its own width plus 4 pixels. Cells can
        // therefore differ, which is why x adds up the real widths.
        const int w = std::max(designCell, fm.horizontalAdvance(label->text()) + 4);
        label->setGeometry(x, 0, w, h);
        x += w;
        Ch[size_t(i)] = label;
    }
    // Six cells in whole pixels can fall short of the frame: 6 * 14 = 84 against 85 for 1275 twips
    // at 15 per pixel.
    IdentFrame->resize(std::max(x, Px(DesignFrameWidth)), h);
}

// ---------------------------------------------------------------- rules

QString Korvane_FullScreenTimeForm::SettingsLineText(const QString &timeBaseText,
                                                     const std::array<ChannelEntry, 5> &channels)
{
    // With timebase "1ms" and only channel 1 on and in use, at "2V" with BWLimit set, the result
    // is "HORZ:1ms VERT: CH1:2V(bw)".
    QString text = QStringLiteral("HORZ:") + timeBaseText + QStringLiteral(" VERT:");
    for (int c = 1; c <= 4; ++c) {
        const ChannelEntry &e = channels[size_t(c)];
        if (!e.On || !e.InUse)
            continue;
        text += QStringLiteral(" CH") + QString::number(c) + QLatin1Char(':') + e.VoltsText;
        if (e.BWLimit)
            text += QStringLiteral("(bw)");
    }
    return text;
}

Korvane_FullScreenTimeForm::Layout Korvane_FullScreenTimeForm::ComputeLayout(double innerWidth, double innerHeight,
                                                                             double t, double canvasHeight,
                                                                             double frameWidth, double frameHeight)
{
    // Example: 8000 by 6000 with t = 300 and a frame of 1275 by 255 gives a canvas height of 5400,
    // the settings line and button at 5400, the information line at 5700 and the frame at 6725,
    // 5745. With a height of 500, 2 * 300 is not below 500, so canvasHeight is kept instead of a
    // negative result.
    Layout l;
    l.CanvasWidth = innerWidth;
    // A window shorter than two lines keeps its canvas height; the lines then overlap it.
    l.CanvasHeight = 2 * t < innerHeight ? innerHeight - 2 * t : canvasHeight;
    l.SettingsTop = l.CanvasHeight;
    l.InfoTop = l.CanvasHeight + t;
    l.ClipboardTop = l.SettingsTop;
    l.FrameLeft = l.CanvasWidth - frameWidth;
    // Measured up from the window's bottom edge, not from the text lines, so the key stays at the
    // bottom even when the canvas keeps its height.
    l.FrameTop = innerHeight - frameHeight;
    return l;
}

// ---------------------------------------------------------------- operations

void Korvane_FullScreenTimeForm::RefreshAppInfo() { OtherInfoLabel->setText(GetAppInfoText()); }

void Korvane_FullScreenTimeForm::RedrawSettings()
{
    // Stays empty without a main window or knob, and the line then reads "HORZ: VERT:".
    QString timeBase;
    if (MainForm && MainForm->TimeBaseKnob)
        timeBase = MainForm->TimeBaseKnob->KnobXlatedValue();
    std::array<ChannelEntry, 5> channels{};
    for (int c = 1; c <= 4; ++c) {
        ChannelEntry &e = channels[size_t(c)];
        e.On = ChannelOn[size_t(c)];
        e.InUse = ChannelInUse[size_t(c)];
        e.BWLimit = ChannelBWLimit[size_t(c)];
        // Without a channel tab the text stays empty; a channel on and in use still appears, as
        // "CH1:" with nothing after it.
        if (auto *tab = ChannelTab(c); tab && tab->VoltsKnob)
            e.VoltsText = tab->VoltsKnob->KnobXlatedValue();
    }
    ScopeSettingsLabel->setText(SettingsLineText(timeBase, channels));
    RefreshAppInfo();
}

// ---------------------------------------------------------------- handlers

void Korvane_FullScreenTimeForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Korvane_FullScreenTimeForm::Form_Resize()
{
    const double tx = Platform::TwipsPerPixelX(), ty = Platform::TwipsPerPixelY();
    const double t = QFontMetrics(font()).height() * ty;   // one line of the window's font
    // The canvas height and frame size are read before anything is moved: ComputeLayout may hand
    // that height straight back.
    const Layout l = ComputeLayout(width() * tx, height() * ty, t, Canvas->height() * ty, IdentFrame->width() * tx,
                                   IdentFrame->height() * ty);
    Canvas->setGeometry(0, 0, Px(l.CanvasWidth), Py(l.CanvasHeight));
    const int labelsLeft = Px(DesignLabelsLeft);
    const int lineHeight = Py(t);
    ScopeSettingsLabel->setGeometry(labelsLeft, Py(l.SettingsTop), std::max(0, Px(l.CanvasWidth) - labelsLeft),
                                    lineHeight);
    OtherInfoLabel->setGeometry(labelsLeft, Py(l.InfoTop), std::max(0, Px(l.FrameLeft) - labelsLeft), lineHeight);
    ClipboardButton->move(ClipboardButton->x(), Py(l.ClipboardTop));
    IdentFrame->move(Px(l.FrameLeft), Py(l.FrameTop));
    for (int i = 1; i <= 6; ++i) {
        QPalette pal = Ch[size_t(i)]->palette();
        // Colours are read from ChannelColour at each layout, so a changed table shows in the key
        // after the next Form_Resize.
        pal.setColor(QPalette::Window, Platform::ToQColor(uint32_t(ChannelColour[size_t(i)])));
        Ch[size_t(i)]->setPalette(pal);
    }
    RedrawSettings();
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_FullScreenTimeForm::Canvas_MouseDown(int Button, int, float, float)
{
    if (Button == 2) {
        // Behind everything, so the main window shows again; the window stays open.
        lower();
    } else if (Button == 1) {
        // The drag itself starts once the pointer moves (WindowDragger).
        raise();
    }
}

void Korvane_FullScreenTimeForm::Canvas_DblClick()
{
    MoveWindowTo(this, 0, 0);
    // A ScreenHeight of 1080 gives 1026: the product is rounded in single precision, where double
    // precision would leave 1025.99999.
    SetWindowSize(this, ScreenWidth(), double(float(ScreenHeight()) * 0.95f));
    // Qt sends no resize event when the size does not change, as on a second double click; the
    // direct call still lays out and redraws.
    Form_Resize();
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_FullScreenTimeForm::ClipboardButton_Click()
{
    if (MainForm)
        MainForm->SetDefaultLayering();
    // The information line shows the time of the copy, painted before the screen is read.
    RefreshAppInfo();
    // setText only queues the repaint; handling the pending events here carries it out before the
    // copy.
    QApplication::processEvents();
    CopyFormToClipboard(this);
}

#include "Korvane_FullScreenTimeForm.moc"
