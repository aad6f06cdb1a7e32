// Parking: taking the program's other windows out of view while the main window
// is minimised, and bringing them back when it is restored.
//
// On X11 a minimised window keeps its place on the screen, so a window cannot be
// sent out of view by moving it to where the minimised main window is reported.
// A parked window is handed to the window manager as minimised instead (its
// window state gains Qt::WindowMinimized). The program keeps seeing it as it was:
// a shown window stays shown (isVisible), a hidden one stays hidden, and either
// may be shown or hidden while parked. The invariant: a parked window is never on
// the screen, and an unparked window is on the screen exactly when it is shown.
//
// - Park: a shown window is minimised at once; a hidden one is minimised when the
//   program shows it, before it reaches the screen.
// - Unpark: a shown window is restored at once; a hidden one keeps its minimised
//   state until the program next shows it, when the state is cleared before it
//   reaches the screen (restoring a hidden window would map it behind the
//   program's back).
// Without a window manager nothing is ever minimised on X11: parking then changes
// only the windows' recorded state, and everything stays where it is.
#pragma once

class QWidget;

namespace WindowParking {

void Park(QWidget *window);
void Unpark(QWidget *window);
bool IsParked(const QWidget *window);

} // namespace WindowParking
