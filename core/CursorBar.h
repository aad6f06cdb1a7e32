// The two thin strips beside the main plot that carry the cursor handles.
//
// A handle is a shape, not a window: the bar paints its handles itself, so a press
// on a handle is a press on the bar, and the bar alone decides (by the handles'
// positions) which cursor the press takes. Handle positions and sizes are kept in
// twips of the bar, as the cursor code computes them; painting converts to pixels.
// The view marks (world lines) are separate line elements on the bar that let
// every mouse event through to it.
//
// The pure arithmetic of the cursors (bar position to time or level, the slow
// motion, the limits, where a handle sits) is in namespace CursorMath, so it can be
// checked without a window.
#pragma once

#include <QObject>
#include <QWidget>
#include <cstdint>
#include <vector>

class CursorBar;

// One round cursor handle on a cursor bar.
class CursorHandle : public QObject {
    Q_OBJECT
public:
    CursorHandle(CursorBar *bar, double widthTwips, double heightTwips, int32_t fillColour, int32_t borderColour);

    // Geometry in twips of the bar.
    double Left() const { return m_left; }
    double Top() const { return m_top; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    void setLeft(double twips);
    void setTop(double twips);

    int32_t FillColor() const { return m_fill; }
    int32_t BorderColor() const { return m_border; }

    // Visibility as a control's: a hidden handle is not painted.
    bool isVisible() const { return m_visible; }
    bool isHidden() const { return !m_visible; }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    // Where the handle is painted, in pixels of the bar.
    QRect PixelRect() const;

private:
    CursorBar *m_bar;
    double m_left = 0, m_top = 0, m_width, m_height;
    int32_t m_fill, m_border;
    bool m_visible = true;
};

// A cursor bar. Mouse events arrive as MouseDown / MouseMove / MouseUp with the
// button (down and up: 1 left, 2 right, 4 middle; move: the mask of the buttons
// held), the shift mask (1 shift, 2 ctrl, 4 alt) and the pointer in twips of the bar.
class CursorBar : public QWidget {
    Q_OBJECT
public:
    explicit CursorBar(QWidget *parent = nullptr);

    // Size in twips.
    double WidthTwips() const;
    double HeightTwips() const;

    const std::vector<CursorHandle *> &Handles() const { return m_handles; }

signals:
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class CursorHandle;
    std::vector<CursorHandle *> m_handles;
};

namespace CursorMath {

// The slow-motion factor: with any button but the left one alone, the cursor
// follows one hundredth of the pointer's movement from the press point.
inline constexpr double SlowMotion = 0.01;
// Half the level range the level bar spans: +126 counts at its top, -126 at its bottom.
inline constexpr double LevelSpan = 252.0;

// The fraction 0..1 along a bar of `length` (twips) that a drag step gives:
// the pointer itself with the left button alone (mask 1), otherwise the press
// point plus one hundredth of the movement since. Pinned to 0..1; a bar without
// length or a pointer that is not a number gives 0.
double DragFraction(int buttonMask, double pointer, double dragStart, double length);

// Seconds from the record start at a fraction of the time bar: 0 at its left end,
// depth x period (one period past the last sample) at its right end.
double TimeAtFraction(double fraction, int32_t depth, double period);
// Counts at a fraction of the level bar: +126 at its top, -126 at its bottom.
double LevelAtFraction(double fraction);

// Where a cursor's handle belongs along its bar, as a fraction pinned to 0..1. A
// record without length (no depth or no period) or a position that is not a
// number puts it at the bar's start (a level at 0 counts, the bar's middle).
double TimeFraction(double time, int32_t depth, double period);
double LevelFraction(double level);

// The handle's leading edge (Left or Top, twips) for its centre at `fraction` of
// the bar's usable length (the bar's length less three pixels).
double HandleEdge(double fraction, double barLength, double twipsPerPixel, double handleSize);

} // namespace CursorMath
