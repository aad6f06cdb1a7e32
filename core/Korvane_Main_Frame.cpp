// The main window's frame: it has no caption bar and no border, so it is dragged
// by its skin picture, minimised and restored by its own round buttons, kept on
// the screen, layered against the floating windows, and it carries the tab
// windows with it: every 50 ms the docking timer puts each of the nine tab
// windows at the anchor beside the main window, slid in or out.
//
// Floating windows (statistics, spectrum, full-screen) are reached by their
// object names, so the frame serves them whichever part of the program creates
// them. While the main window is minimised they and the tabs are parked (see
// WindowParking.h): out of view, and back when the main window is restored.
#include "Korvane_FullScreenTimeForm.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "WindowDrag.h"
#include "WindowParking.h"
#include "WindowPlacement.h"
#include "panels/Korvane_TabForm.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

using namespace Korvane_Global;

namespace {

QWidget *StatsForm() { return FindTopLevelWindow(QStringLiteral("Korvane_StatsForm")); }
QWidget *FFTForm() { return FindTopLevelWindow(QStringLiteral("Korvane_FFTForm")); }
QWidget *FullScreenForm() { return Korvane_FullScreenTimeForm::Existing(); }

// Parks or unparks the tab windows; true when any of them changed.
bool ParkTabs(bool parked)
{
    bool changed = false;
    for (size_t slot = 1; slot <= LastTabSlot; ++slot) {
        QWidget *tab = TabForms[slot];
        if (!tab || WindowParking::IsParked(tab) == parked)
            continue;
        parked ? WindowParking::Park(tab) : WindowParking::Unpark(tab);
        changed = true;
    }
    return changed;
}

// A parked floating window comes back at its old Left (its Top was never changed).
void ReturnParked(bool &parked, int32_t left, QWidget *window)
{
    if (!parked)
        return;
    if (window) {
        SetWindowLeft(window, left);
        WindowParking::Unpark(window);
    }
    parked = false;
}

} // namespace

// The main window's own activate, resize and minimise/restore events.
class Korvane_Main::FrameEvents : public QObject {
public:
    explicit FrameEvents(Korvane_Main *main) : QObject(main), m_main(main) { main->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_main) {
            switch (event->type()) {
            case QEvent::WindowActivate: m_main->Form_Activate(); break;
            case QEvent::Resize:
            case QEvent::WindowStateChange: m_main->Form_Resize(); break;
            default: break;
            }
        }
        return false;
    }

private:
    Korvane_Main *m_main;
};

// Both minimise buttons: each floating window's Left is kept, the main window is
// minimised, and the windows leave the view with it (the tabs, the statistics and
// spectrum windows, and the full-screen window unless it is to stay).
void Korvane_Main::MinimiseAndPark(bool fullScreenToo)
{
    QWidget *stats = StatsForm();
    QWidget *fft = FFTForm();
    QWidget *fullScreen = fullScreenToo ? FullScreenForm() : nullptr;
    StatsParkedLeft = Platform::CLng(WindowLeft(stats));
    FFTParkedLeft = Platform::CLng(WindowLeft(fft));
    if (fullScreenToo)
        FullScreenParkedLeft = Platform::CLng(WindowLeft(fullScreen));
    showMinimized();
    ParkTabs(true);
    WindowParking::Park(stats);
    WindowParking::Park(fft);
    StatsParked = true;
    FFTParked = true;
    if (fullScreenToo) {
        WindowParking::Park(fullScreen);
        FullScreenParked = true;
    }
}

void Korvane_Main::CreateFrameHandlers()
{
    connect(MinimiseButton, &ButtonControl1::Click, this, &Korvane_Main::MinimiseButton_Click);
    connect(MinimiseMostlyButton, &ButtonControl1::Click, this, &Korvane_Main::MinimiseMostlyButton_Click);
    connect(FullScreenButton, &ButtonControl1::Click, this, &Korvane_Main::FullScreenButton_Click);
    connect(UsersGuideButton, &ButtonControl1::Click, this, &Korvane_Main::UsersGuideButton_Click);
    connect(TabTimer, &QTimer::timeout, this, &Korvane_Main::TabTimer_Timer);
    // Any button on the skin picture drags the window; the statistics window comes
    // to the front when the drag is over.
    new WindowDragger(Image1, Qt::AllButtons, true, [this] { SetDefaultLayering(); });
    new FrameEvents(this);
}

// ---------------------------------------------------------------- layering

void Korvane_Main::SetDefaultLayering()
{
    if (QWidget *stats = StatsForm())
        stats->raise();
}

void Korvane_Main::Form_Activate()
{
    SetDefaultLayering();
    if (QWidget *fft = FFTForm())
        fft->lower();
    if (QWidget *fullScreen = FullScreenForm())
        fullScreen->lower();
}

void Korvane_Main::Form_Resize()
{
    if (QWidget *fullScreen = FullScreenForm())
        fullScreen->lower();
}

// ---------------------------------------------------------------- placement

void Korvane_Main::KeepOnScreen(QWidget *window)
{
    if (!window)
        return;
    const float left = float(WindowLeft(window));
    const float top = float(WindowTop(window));
    const WindowSpot spot = KeepOnScreenSpot(left, top, float(WindowWidth(window)), float(WindowHeight(window)),
                                             float(ScreenWidth()), float(ScreenHeight()));
    if (spot.Left != left || spot.Top != top)
        MoveWindowTo(window, spot.Left, spot.Top);
}

void Korvane_Main::PlaceBeside(QWidget *window, const QList<Side> &sides, const QList<const QWidget *> &avoid) const
{
    if (!window)
        return;
    // The tabs dock at the anchor and slide out by its width: their band reaches that
    // far to the right of it whether a tab is out now or not.
    QRect area = frameGeometry();
    QSize tab;
    for (int slot : {1, 2, 3, 4, MathTabSlot, DataTabSlot, CursTabSlot, HorzTabSlot, AboutTabSlot})
        if (const QWidget *t = TabForms[size_t(slot)])
            tab = tab.expandedTo(t->frameGeometry().size());
    const QRect anchor(mapToGlobal(TabSliderAnchorImage->pos()), TabSliderAnchorImage->size());
    area |= QRect(anchor.left(), anchor.top(), anchor.width() + tab.width(), tab.height());

    const QScreen *s = QGuiApplication::screenAt(area.center());
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    QList<QRect> taken;
    for (const QWidget *w : avoid)
        if (w && w != window)
            taken << w->frameGeometry();
    window->move(Korvane_Global::PlaceBeside(area, window->frameGeometry().size(), s->availableGeometry(), taken,
                                             sides, Platform::TwipsToPixelsX(120)));
}

void Korvane_Main::PlaceFloatingWindows()
{
    QWidget *stats = StatsForm(), *fft = FFTForm();
    PlaceBeside(stats, {Side::Left, Side::Right, Side::Below, Side::Above}, {});
    PlaceBeside(fft, {Side::Below, Side::Right, Side::Left, Side::Above}, {stats});
}

// ---------------------------------------------------------------- frame buttons

void Korvane_Main::MinimiseButton_Click() { MinimiseAndPark(true); }

void Korvane_Main::MinimiseMostlyButton_Click() { MinimiseAndPark(false); }

void Korvane_Main::FullScreenButton_Click()
{
    FullScreenOn = !FullScreenOn;
    Korvane_FullScreenTimeForm *form = Korvane_FullScreenTimeForm::Instance();
    FullScreenCanvas = form->Canvas;
    FullScreenRefreshAppInfo = &Korvane_FullScreenTimeForm::RefreshExistingAppInfo;
    if (!FullScreenOn) {
        form->hide();
        return;
    }
    form->show();
    // It opens behind every other window; a click on it brings it forward.
    form->lower();
    PlotNow();
}

void Korvane_Main::UsersGuideButton_Click()
{
    const QString guide = Platform::ProgramFolder() + QStringLiteral("/UsersGuide/KorvaneX7ug.pdf");
    if (!QFileInfo(guide).isFile()) {
        Platform::MsgBox(QStringLiteral("The User's Guide was not found.") + CRLF +
                         QStringLiteral("It should be the file ") + guide);
        return;
    }
    if (!Platform::OpenDocument(guide))
        Platform::MsgBox(QStringLiteral("The User's Guide could not be opened.") + CRLF +
                         QStringLiteral("Please open it with a PDF viewer: ") + guide);
}

// ---------------------------------------------------------------- docking

void Korvane_Main::TabTimer_Timer()
{
    TabTimerBusy = true;
    const bool minimised = isMinimized();
    if (!minimised) {
        ReturnParked(StatsParked, StatsParkedLeft, StatsForm());
        ReturnParked(FFTParked, FFTParkedLeft, FFTForm());
        ReturnParked(FullScreenParked, FullScreenParkedLeft, FullScreenForm());
    }
    // The tabs leave the view with the main window and come back with it. Windows
    // that come back are put on top by the window manager: the main window goes
    // above its tabs again, and the statistics window above it.
    if (ParkTabs(minimised) && !minimised) {
        raise();
        SetDefaultLayering();
    }

    const float mainLeft = float(WindowLeft(this));
    const float mainTop = float(WindowTop(this));
    const float anchorLeft = float(Platform::PixelsToTwipsX(TabSliderAnchorImage->x()));
    const float anchorTop = float(Platform::PixelsToTwipsY(TabSliderAnchorImage->y()));
    const float anchorWidth = float(Platform::PixelsToTwipsX(TabSliderAnchorImage->width()));
    for (size_t slot = 1; slot <= LastTabSlot; ++slot) {
        QWidget *tab = TabForms[slot];
        if (!tab)
            continue;
        const WindowSpot spot = DockingSpot(mainLeft, mainTop, anchorLeft, anchorTop, anchorWidth, TabSlidOut[slot]);
        // Only a tab that is not where it belongs is moved: nothing moves while idle.
        if (float(WindowLeft(tab)) != spot.Left || float(WindowTop(tab)) != spot.Top)
            MoveWindowTo(tab, spot.Left, spot.Top);
    }
    TabTimerBusy = false;
}
