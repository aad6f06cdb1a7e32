/*
 * Creates the tab and main windows on the heap, registers them in the shared globals and later
 * takes the same set down.
 */
#include "StartUpWindows.h"

#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabHorz.h"

#include <QString>

namespace TestSupport {

using namespace Korvane_Global;

Korvane_Main *MakeStartUpWindows()
{
    for (int n = 1; n <= 4; ++n)
        TabForms[size_t(n)] = new Korvane_Tab1(QString::number(n));
    TabForms[HorzTabSlot] = new Korvane_TabHorz;
    auto *main = new Korvane_Main;
    MainForm = main;
    main->Form_Initialize();
    return main;
}

void DeleteStartUpWindows(Korvane_Main *main)
{
    delete main;
    for (int n = 1; n <= 4; ++n)
        delete TabForms[size_t(n)];
    delete TabForms[HorzTabSlot];
    TabForms.fill(nullptr);
    MainForm = nullptr;
    // Only the pointer is cleared; the driver object itself is not deleted here.
    Driver = nullptr;
}

} // namespace TestSupport
