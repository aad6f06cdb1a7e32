// Window positions and sizes in twips, as the rest of the program reasons about
// them, and the two placement rules of the window frame: pulling a window back
// onto the screen, and the docking place of a tab beside the main window.
//
// A window's Left, Top, Width and Height are those of its outer rectangle (frame
// included) in screen twips; the screen is the whole primary screen, not its work
// area. The rules themselves are pure functions of numbers so that they can be
// checked without any window.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace Korvane_Global {

// ---- Reading and setting a top-level window's rectangle (twips) ----
double WindowLeft(const QWidget *w);
double WindowTop(const QWidget *w);
double WindowWidth(const QWidget *w);
double WindowHeight(const QWidget *w);
// Moves the outer rectangle; the size stays.
void MoveWindowTo(QWidget *w, double left, double top);
void SetWindowLeft(QWidget *w, double left);
// Sizes the outer rectangle (the frame the window system draws is taken off).
void SetWindowSize(QWidget *w, double width, double height);

// ---- The whole primary screen (twips) ----
double ScreenWidth();
double ScreenHeight();

// ---- Keeping a window on the screen ----
// Four tests in order on single-precision twips: Left below 0 -> 0; Top below 0
// -> 0; a window reaching past the right edge goes to Left 0 (not shifted by the
// overlap); one reaching past the bottom edge goes to Top 0. A window wider than
// the screen thus always ends at Left 0.
struct WindowSpot {
    float Left = 0;
    float Top = 0;
};
WindowSpot KeepOnScreenSpot(float left, float top, float width, float height, float screenWidth,
                            float screenHeight);

// ---- Docking ----
// Where a tab window lies beside the main window: at the anchor's left edge, or
// one anchor width further right when slid out; all tabs share the anchor's top.
// Single-precision twips, read afresh at every docking tick.
WindowSpot DockingSpot(float mainLeft, float mainTop, float anchorLeft, float anchorTop, float anchorWidth,
                       bool slidOut);

// ---- First places of the floating windows ----
// The sides of the main window where a floating window may open.
enum class Side { Left, Right, Below, Above };

// Where a floating window of `size` first opens, in pixels of the desktop: beside
// `area` (what the main window covers with its docked tabs) and `gap` pixels off it,
// wholly within `screen` (the work area of the main window's screen), and at least
// `gap` pixels clear of the `taken` rectangles (the other floating windows). The sides
// are tried in the order given. Along a side the window starts level with the area's
// top (left and right) or left edge (below and above), slides back onto the screen,
// then on past each taken rectangle it meets (down, or to the right). When no side has
// room, the first side's place pulled onto the screen: a window over part of the main
// window is better than one off the screen.
QPoint PlaceBeside(const QRect &area, const QSize &size, const QRect &screen, const QList<QRect> &taken,
                   const QList<Side> &sides, int gap);

// ---- Finding the program's floating windows ----
// The top-level window with this object name (the window's class name), or nullptr
// while it has not been created. Windows that other parts of the program create on
// first use are reached this way without depending on their classes.
QWidget *FindTopLevelWindow(const QString &objectName);

} // namespace Korvane_Global
