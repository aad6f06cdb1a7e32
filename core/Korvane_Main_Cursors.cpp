// The main window's cursors: three time cursors on the bar under the plot and three
// level cursors on the bar at its left. A drag writes the cursor's position into
// VertCursorPos (seconds from the record start) or HorizCursorPos (counts) and
// moves the handle at every step; the plot is redrawn once, by CursTimer, 10 ms
// after the last step, so a fast drag costs one redraw and not one per mouse move.
// With the left button alone the cursor follows the pointer; with any other button
// it follows one hundredth of the pointer's movement from the press point.
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "ScopeDriver.h"
#include "platform/Platform.h"

#include "../panels/Korvane_TabCurs.h"

#include <QTimer>

using namespace Korvane_Global;

namespace {

// Handle size and colours, cursor 1..3.
constexpr double HandleSizeTwips = 105;
constexpr int32_t HandleBorder = 0xFFFFFF;
constexpr int32_t HandleFill[3] = {0x004080, 0x0000FF, 0x0080FF};

bool ValidIndex(int32_t k) { return k >= 0 && k < 3; }

// The period of the record on show.
double RecordPeriod()
{
    return Driver ? double(Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop))) : 0.0;
}

} // namespace

void Korvane_Main::CreateCursorHandles()
{
    if (VertCursorHandle[0] || !VertCursorBar || !HorizCursorBar)
        return;
    for (int k = 0; k < 3; ++k) {
        auto *v = new CursorHandle(VertCursorBar, HandleSizeTwips, HandleSizeTwips, HandleFill[k], HandleBorder);
        v->setObjectName(QStringLiteral("VertCursorHandle%1").arg(k));
        v->setTop(0);
        VertCursorHandle[size_t(k)] = v;
        auto *h = new CursorHandle(HorizCursorBar, HandleSizeTwips, HandleSizeTwips, HandleFill[k], HandleBorder);
        h->setObjectName(QStringLiteral("HorizCursorHandle%1").arg(k));
        h->setLeft(0);
        HorizCursorHandle[size_t(k)] = h;
    }
    CursTimer->setInterval(10);
    connect(CursTimer, &QTimer::timeout, this, &Korvane_Main::CursTimer_Timer);
    connect(VertCursorBar, &CursorBar::MouseDown, this, &Korvane_Main::VertCursorBar_MouseDown);
    connect(VertCursorBar, &CursorBar::MouseMove, this, &Korvane_Main::VertCursorBar_MouseMove);
    connect(VertCursorBar, &CursorBar::MouseUp, this, &Korvane_Main::VertCursorBar_MouseUp);
    connect(HorizCursorBar, &CursorBar::MouseDown, this, &Korvane_Main::HorizCursorBar_MouseDown);
    connect(HorizCursorBar, &CursorBar::MouseMove, this, &Korvane_Main::HorizCursorBar_MouseMove);
    connect(HorizCursorBar, &CursorBar::MouseUp, this, &Korvane_Main::HorizCursorBar_MouseUp);
}

// ---------------------------------------------------------------- placing the handles

void Korvane_Main::MoveVertCursorHandle(int32_t index, double time)
{
    if (!ValidIndex(index) || !VertCursorHandle[size_t(index)] || !Korvane_TabCurs::VertCursorEnabled(index))
        return;
    CursorHandle *h = VertCursorHandle[size_t(index)];
    const double f = CursorMath::TimeFraction(time, SampleDepth, RecordPeriod());
    h->setLeft(CursorMath::HandleEdge(f, VertCursorBar->WidthTwips(), Platform::TwipsPerPixelX(), h->Width()));
}

void Korvane_Main::MoveHorizCursorHandle(int32_t index, double level)
{
    if (!ValidIndex(index) || !HorizCursorHandle[size_t(index)] || !Korvane_TabCurs::HorizCursorEnabled(index))
        return;
    CursorHandle *h = HorizCursorHandle[size_t(index)];
    const double f = CursorMath::LevelFraction(level);
    h->setTop(CursorMath::HandleEdge(f, HorizCursorBar->HeightTwips(), Platform::TwipsPerPixelY(), h->Height()));
}

// ---------------------------------------------------------------- time cursors

void Korvane_Main::VertCursorBar_MouseDown(int, int, float X, float)
{
    // A press during a drag is ignored; otherwise the lowest-numbered enabled cursor
    // whose handle spans the pointer is taken.
    if (VertCursorDrag != -1)
        return;
    for (int k = 0; k < 3; ++k) {
        const CursorHandle *h = VertCursorHandle[size_t(k)];
        if (h && h->Left() <= X && X <= h->Left() + h->Width() && Korvane_TabCurs::VertCursorEnabled(k)) {
            VertCursorDrag = k;
            VertDragStartX = X;
            return;
        }
    }
}

void Korvane_Main::VertCursorBar_MouseMove(int Button, int, float X, float)
{
    const double f = CursorMath::DragFraction(Button, X, VertDragStartX, VertCursorBar->WidthTwips());
    if (!ValidIndex(VertCursorDrag))
        return;
    const size_t k = size_t(VertCursorDrag);
    VertCursorPos[k] = CursorMath::TimeAtFraction(f, SampleDepth, RecordPeriod());
    MoveVertCursorHandle(VertCursorDrag, VertCursorPos[k]);
    // Restart the count: the redraw follows the last step by 10 ms.
    CursTimer->stop();
    CursTimer->start();
}

void Korvane_Main::VertCursorBar_MouseUp(int, int, float, float)
{
    VertCursorDrag = -1;
    SetDefaultLayering();
}

// ---------------------------------------------------------------- level cursors

void Korvane_Main::HorizCursorBar_MouseDown(int, int, float, float Y)
{
    if (HorizCursorDrag != -1)
        return;
    for (int k = 0; k < 3; ++k) {
        const CursorHandle *h = HorizCursorHandle[size_t(k)];
        if (h && h->Top() <= Y && Y <= h->Top() + h->Height() && Korvane_TabCurs::HorizCursorEnabled(k)) {
            HorizCursorDrag = k;
            HorizDragStartY = Y;
            return;
        }
    }
}

void Korvane_Main::HorizCursorBar_MouseMove(int Button, int, float, float Y)
{
    const double f = CursorMath::DragFraction(Button, Y, HorizDragStartY, HorizCursorBar->HeightTwips());
    if (!ValidIndex(HorizCursorDrag))
        return;
    const size_t k = size_t(HorizCursorDrag);
    HorizCursorPos[k] = CursorMath::LevelAtFraction(f);
    MoveHorizCursorHandle(HorizCursorDrag, HorizCursorPos[k]);
    CursTimer->stop();
    CursTimer->start();
}

void Korvane_Main::HorizCursorBar_MouseUp(int, int, float, float)
{
    HorizCursorDrag = -1;
    SetDefaultLayering();
}

// ---------------------------------------------------------------- the deferred redraw

void Korvane_Main::CursTimer_Timer()
{
    CursTimer->stop();
    PlotNow();
}
