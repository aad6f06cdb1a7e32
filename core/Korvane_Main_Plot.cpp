// Interim plot: replaced by the renderer's version of this file.
#include "Korvane_Main.h"

void Korvane_Main::CreatePlotControls() {}
void Korvane_Main::PlotNow() {}
