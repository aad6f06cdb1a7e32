// The main window with its channel and horizontal tabs over a recording driver,
// with the timers held still so that each test drives the tick itself.
#pragma once

#include "AcqRecordingDriver.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "MainWindowProbe.h"
#include "StartUpWindows.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabHorz.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"
#include "TestSupport.h"

#include <QTimer>
#include <memory>

struct AcqRig {
    TestSupport::PrivateConfig config;
    AcqRecordingDriver drv;
    Korvane_Main *main = nullptr;
    MainWindowProbe probe() const { return MainWindowProbe(main); }
    // The main window's controls by their object names.
    ButtonControl1 *button(const char *name) const { return FindControl<ButtonControl1>(main, name); }
    KnobControl1 *knob(const char *name) const { return FindControl<KnobControl1>(main, name); }
    SliderControl1 *slider(const char *name) const { return FindControl<SliderControl1>(main, name); }

    // inUse / on: bit n-1 for channel n.
    explicit AcqRig(int inUse = 0xF, int on = 0xF)
    {
        using namespace Korvane_Global;
        ResetState();
        Driver = &drv;
        SampleDepth = 3000;
        main = TestSupport::MakeStartUpWindows();
        for (int n = 1; n <= 4; ++n) {
            ChannelInUse[size_t(n)] = (inUse >> (n - 1)) & 1;
            ChannelOn[size_t(n)] = (on >> (n - 1)) & 1;
        }
        SuppressUpdates = false;
        hold();
        drv.calls.clear();
    }
    ~AcqRig() { TestSupport::DeleteStartUpWindows(main); }
    // The timers only tick when a test calls their handlers.
    void hold()
    {
        const MainWindowProbe p = probe();
        for (QTimer *t : {main->RunTimer, main->AutoTriggerTimer, main->TabTimer, p.TriggerLineTimer, main->IDTimer,
                          p.CursTimer})
            t->stop();
    }
    // A running acquisition in the given trigger mode, timers held.
    void running(int mode)
    {
        Korvane_Global::Running = true;
        Korvane_Global::TriggerMode = mode;
        Korvane_Global::TrigStatus = mode == 1 ? 1 : -1;
        main->RunTimer->start();
        probe().WaitingForTrigger = true;
    }
    void tick()
    {
        const bool wasActive = main->RunTimer->isActive();
        main->RunTimer_Timer();
        // The timer state is part of what the tick decides; the other timers stay still.
        const MainWindowProbe p = probe();
        for (QTimer *t : {main->AutoTriggerTimer, main->TabTimer, p.TriggerLineTimer, main->IDTimer, p.CursTimer})
            t->stop();
        Q_UNUSED(wasActive);
    }
};
