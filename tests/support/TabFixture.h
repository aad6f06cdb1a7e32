// For the tests of one tab window: the main window with the four channel tabs and the
// horizontal tab over a recording fake driver, in a settings folder of the test's own.
// The test class derives from it (after QObject) and calls beginTest() from init()
// and endTest() from cleanup(). ChannelTab lets a test stand its own subclass of the
// channel tab in for the four.
#pragma once

#include "FakeScopeDriver.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "Korvane_Tab1.h"
#include "Korvane_TabHorz.h"
#include "TestSupport.h"

#include <QString>
#include <array>
#include <memory>

namespace TestSupport {

template <class ChannelTab = Korvane_Tab1>
class TabFixture {
protected:
    std::unique_ptr<PrivateConfig> config;
    FakeScopeDriver fake;
    std::array<ChannelTab *, 5> tabs{};
    Korvane_TabHorz *horz = nullptr;

    // A fresh program state over a fresh fake, records of 3000 samples; no windows yet.
    void beginTest()
    {
        config = std::make_unique<PrivateConfig>();
        Korvane_Global::ResetState();
        fake = FakeScopeDriver();
        Korvane_Global::Driver = &fake;
        Korvane_Global::SampleDepth = 3000;
    }

    // The windows as they stand before any restore: the main window first, then the
    // tabs, each in its place in TabForms.
    void buildWindows()
    {
        using namespace Korvane_Global;
        MainForm = new Korvane_Main;
        for (int n = 1; n <= 4; ++n) {
            tabs[size_t(n)] = new ChannelTab(QString::number(n));
            TabForms[size_t(n)] = tabs[size_t(n)];
        }
        horz = new Korvane_TabHorz;
        TabForms[HorzTabSlot] = horz;
    }

    void destroyWindows()
    {
        using namespace Korvane_Global;
        for (auto *&t : tabs) {
            delete t;
            t = nullptr;
        }
        delete horz;
        horz = nullptr;
        delete MainForm;
        MainForm = nullptr;
        TabForms.fill(nullptr);
    }

    void endTest()
    {
        destroyWindows();
        Korvane_Global::Driver = nullptr;
        config.reset();
    }
};

} // namespace TestSupport
