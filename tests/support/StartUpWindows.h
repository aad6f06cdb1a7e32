// The program's windows made as start-up makes them: the four channel tabs and the
// horizontal tab first, then the main window, which finds them as it initialises.
#pragma once

class Korvane_Main;

namespace TestSupport {

// Makes the windows, leaves them in TabForms and MainForm and returns the main window.
Korvane_Main *MakeStartUpWindows();

// Deletes the main window, then the tabs; clears TabForms and MainForm and forgets the
// driver, so that nothing a later test reaches points at a window that is gone.
void DeleteStartUpWindows(Korvane_Main *main);

} // namespace TestSupport
