/*
 * Paints the cursor handles on a bar, turns Qt mouse events into signals in twips, and does the
 * arithmetic between bar positions, times and levels. A handle joins its bar's list when
 * constructed and asks the bar to repaint when its position or visibility changes; painting then
 * walks that list. A mouse event moves no handle here, it only goes out as a signal. The
 * CursorMath functions hold no state, and those that return a fraction pin it to 0..1.
 */
#include "CursorBar.h"

#include "platform/Platform.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

int VbButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int VbButtons(Qt::MouseButtons b)
{
    return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0);
}

int VbShift(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
}

double Pinned(double f)
{
    if (!std::isfinite(f))
        return f > 0 ? 1.0 : 0.0;   // +inf pins to the far end, -inf and NaN to the near one
    return std::clamp(f, 0.0, 1.0);
}

// A pixel position for a length in twips that may be anything.
int ToPixels(double twips, double twipsPerPixel)
{
    const double p = twips / twipsPerPixel;
    if (!std::isfinite(p))
        return p < 0 ? -10000 : 10000;
    // Clamping comes before rounding, so that a huge length cannot overflow the int.
    return int(std::lround(std::clamp(p, -10000.0, 10000.0)));
}

} // namespace

// ---------------------------------------------------------------- arithmetic

namespace CursorMath {

double DragFraction(int buttonMask, double pointer, double dragStart, double length)
{
    // Written as a negated comparison so that a length that is not a number is turned away along
    // with zero and negative ones.
    if (!(length > 0) || !std::isfinite(pointer))
        return 0.0;
    // With length 2000, a press at 1000 and the pointer at 1500, mask 1 gives 0.75 and any other
    // mask 0.5 + 5 / 2000 = 0.5025. Left and right held together make mask 3, which is slow too.
    const double f = buttonMask == 1 ? pointer / length
                                     : dragStart / length + (pointer - dragStart) * SlowMotion / length;
    return Pinned(f);
}

double TimeAtFraction(double fraction, int32_t depth, double period) { return double(depth) * period * fraction; }

double LevelAtFraction(double fraction) { return (0.5 - fraction) * LevelSpan; }

double TimeFraction(double time, int32_t depth, double period)
{
    const double span = double(depth) * period;
    if (!(span > 0) || std::isnan(time))
        return 0.0;
    return Pinned(time / span);
}

double LevelFraction(double level)
{
    if (std::isnan(level))
        return 0.5;
    // The inverse of LevelAtFraction within the bar: level 63 gives 0.5 - 0.25 = 0.25, and 0.25
    // gives 63 again. Levels beyond 126 either way stay at the ends.
    return Pinned(0.5 - level / LevelSpan);
}

double HandleEdge(double fraction, double barLength, double twipsPerPixel, double handleSize)
{
    // For a bar of 3000 twips at 15 twips a pixel and a handle of 150, the centre runs from 0 to
    // 2955 and the edge from -75 to 2880.
    return (barLength - 3 * twipsPerPixel) * fraction - handleSize / 2;
}

} // namespace CursorMath

// ---------------------------------------------------------------- handle

CursorHandle::CursorHandle(CursorBar *bar, double widthTwips, double heightTwips, int32_t fillColour,
                           int32_t borderColour)
    : QObject(bar), m_bar(bar), m_width(widthTwips), m_height(heightTwips), m_fill(fillColour), m_border(borderColour)
{
    // The bar is the handle's QObject parent and deletes it, but this list holds a plain pointer
    // that painting follows, so a handle has to live as long as its bar.
    bar->m_handles.push_back(this);
}

void CursorHandle::setLeft(double twips)
{
    if (twips == m_left)
        return;
    m_left = twips;
    m_bar->update();
}

void CursorHandle::setTop(double twips)
{
    if (twips == m_top)
        return;
    m_top = twips;
    m_bar->update();
}

void CursorHandle::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_bar->update();
}

QRect CursorHandle::PixelRect() const
{
    const double tx = Platform::TwipsPerPixelX(), ty = Platform::TwipsPerPixelY();
    // A handle narrower than half a pixel would round to nothing, so each side is at least one
    // pixel.
    return QRect(ToPixels(m_left, tx), ToPixels(m_top, ty), std::max(1, ToPixels(m_width, tx)),
                 std::max(1, ToPixels(m_height, ty)));
}

// ---------------------------------------------------------------- bar

CursorBar::CursorBar(QWidget *parent) : QWidget(parent) {}

double CursorBar::WidthTwips() const { return width() * Platform::TwipsPerPixelX(); }
double CursorBar::HeightTwips() const { return height() * Platform::TwipsPerPixelY(); }

void CursorBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Later handles lie above earlier ones, as shapes placed in that order would.
    for (const CursorHandle *h : m_handles) {
        if (!h->isVisible())
            continue;
        // The inset of half a pixel keeps the one-pixel outline, which is centred on the ellipse's
        // edge, inside the handle's rectangle.
        const QRectF r = QRectF(h->PixelRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Platform::ToQColor(uint32_t(h->BorderColor())), 1.0));
        p.setBrush(Platform::ToQColor(uint32_t(h->FillColor())));
        p.drawEllipse(r);
    }
}

void CursorBar::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    emit MouseDown(VbButton(event->button()), VbShift(event->modifiers()), float(Platform::PixelsToTwipsX(pos.x())),
                   float(Platform::PixelsToTwipsY(pos.y())));
    event->accept();
}

void CursorBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // Qt names no single button for a move, so the held ones go out as a mask.
    emit MouseMove(VbButtons(event->buttons()), VbShift(event->modifiers()), float(Platform::PixelsToTwipsX(pos.x())),
                   float(Platform::PixelsToTwipsY(pos.y())));
    event->accept();
}

void CursorBar::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // By the release, buttons() no longer holds the button let go, so it is taken from button().
    emit MouseUp(VbButton(event->button()), VbShift(event->modifiers()), float(Platform::PixelsToTwipsX(pos.x())),
                 float(Platform::PixelsToTwipsY(pos.y())));
    event->accept();
}

void CursorBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a quick double press is a press like the first: the user
    // is grabbing a handle again, not double-clicking the bar.
    mousePressEvent(event);
}
