// The one door the main window opens to tests (Korvane_Main names this class its
// friend): the state a test must observe or set that no other window may reach
// (the acquisition state machine, the parked and full-screen windows, the skin in
// use, the drawn-frame count), the events of its private timers, which nothing
// outside the window can raise, and a few private steps tested on their own.
// Everything else is reached as a user or another window reaches it: a control by
// its object name, as the automation script addresses it (FindControl), and its
// handler by raising the control's own event.
#pragma once

#include "Korvane_Main.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

class MainWindowProbe {
public:
    explicit MainWindowProbe(Korvane_Main *main)
        : RunTimerBusy(main->RunTimerBusy), TabTimerBusy(main->TabTimerBusy), CaptureActive(main->CaptureActive),
          TriggerSeen(main->TriggerSeen), AutoTryDone(main->AutoTryDone), AutoArm(main->AutoArm),
          AutoTicks(main->AutoTicks), WaitingForTrigger(main->WaitingForTrigger), RollPos(main->RollPos),
          FrameCount(main->FrameCount), PassCount(main->PassCount), OncePending(main->OncePending),
          LastFrameRate(main->LastFrameRate), PlotCount(main->PlotCount), FullScreenOn(main->FullScreenOn),
          SkinIndex(main->SkinIndex), VertCursorDrag(main->VertCursorDrag), HorizCursorDrag(main->HorizCursorDrag),
          StatsParked(main->StatsParked), FFTParked(main->FFTParked), FullScreenParked(main->FullScreenParked),
          StatsParkedLeft(main->StatsParkedLeft), FFTParkedLeft(main->FFTParkedLeft),
          FullScreenParkedLeft(main->FullScreenParkedLeft), CursTimer(main->CursTimer),
          TriggerLineTimer(main->TriggerLineTimer), m(main)
    {
    }

    // The acquisition state machine and the busy flags of the two ticks.
    bool &RunTimerBusy;
    bool &TabTimerBusy;
    bool &CaptureActive;
    bool &TriggerSeen;
    bool &AutoTryDone;
    int32_t &AutoArm;
    int32_t &AutoTicks;
    bool &WaitingForTrigger;
    int32_t &RollPos;
    int32_t &FrameCount;
    int32_t &PassCount;
    static constexpr int32_t PassCountLimit = Korvane_Main::PassCountLimit;
    bool &OncePending;
    int32_t &LastFrameRate;
    // Completed redraws of the main plot.
    int64_t &PlotCount;

    // The window's own state.
    bool &FullScreenOn;
    int32_t &SkinIndex;
    int32_t &VertCursorDrag;
    int32_t &HorizCursorDrag;
    bool &StatsParked;
    bool &FFTParked;
    bool &FullScreenParked;
    int32_t &StatsParkedLeft;
    int32_t &FFTParkedLeft;
    int32_t &FullScreenParkedLeft;

    // The private timers, and the events of those a test steps by hand.
    QTimer *const CursTimer;
    QTimer *const TriggerLineTimer;
    void AutoTriggerTimer_Timer() const { m->AutoTriggerTimer_Timer(); }
    void TriggerLineTimer_Timer() const { m->TriggerLineTimer_Timer(); }

    // Private steps tested on their own.
    void SetTriggerStatus(const QString &text) const { m->SetTriggerStatus(text); }
    void SetTriggerLinesVisible(bool visible) const { m->SetTriggerLinesVisible(visible); }
    void PositionWorldLines(double xMin, double xMax, double yTop, double yBottom) const
    {
        m->PositionWorldLines(xMin, xMax, yTop, yBottom);
    }
    void KeepOnScreen(QWidget *window) const { m->KeepOnScreen(window); }
    void SaveScopeSettings() const { m->SaveScopeSettings(); }

private:
    Korvane_Main *m;
};

// A control of a window found by its object name, as the automation script finds
// it; a name that finds no control of that class ends the test program, naming it.
template <class T>
T *FindControl(const QObject *window, const char *name)
{
    T *control = window->findChild<T *>(QString::fromLatin1(name));
    if (!control)
        qFatal("%s has no control %s of the class asked for", qPrintable(window->objectName()), name);
    return control;
}
