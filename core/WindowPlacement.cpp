/*
 * Converts between widget geometry in pixels and the twips that callers work in, and works out
 * where windows may go. KeepOnScreenSpot, DockingSpot and PlaceBeside compute from their arguments
 * alone and move nothing, so the caller has to apply what they return. FindTopLevelWindow is the
 * one function that keeps state between calls: a static cache of windows by name, used without a
 * lock and so meant for the GUI thread, like the widgets themselves.
 */
#include "WindowPlacement.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace Korvane_Global {

double WindowLeft(const QWidget *w) { return w ? Platform::PixelsToTwipsX(w->frameGeometry().x()) : 0.0; }
double WindowTop(const QWidget *w) { return w ? Platform::PixelsToTwipsY(w->frameGeometry().y()) : 0.0; }
double WindowWidth(const QWidget *w) { return w ? Platform::PixelsToTwipsX(w->frameGeometry().width()) : 0.0; }
double WindowHeight(const QWidget *w) { return w ? Platform::PixelsToTwipsY(w->frameGeometry().height()) : 0.0; }

void MoveWindowTo(QWidget *w, double left, double top)
{
    // A top-level window's position is that of its frame.
    if (w)
        w->move(Platform::TwipsToPixelsX(left), Platform::TwipsToPixelsY(top));
}

void SetWindowLeft(QWidget *w, double left)
{
    // The present top goes back in as pixels, without a trip through twips, so rounding cannot
    // shift the window vertically.
    if (w)
        w->move(Platform::TwipsToPixelsX(left), w->frameGeometry().y());
}

void SetWindowSize(QWidget *w, double width, double height)
{
    if (!w)
        return;
    // QWidget::resize sets the area inside the frame, so the frame's share is measured and taken
    // off. An outer width of 800 pixels with 8 pixels of frame leaves 792. The floor of 1 holds
    // when the request is smaller than the frame.
    const QRect frame = w->frameGeometry();
    const int frameW = frame.width() - w->width();
    const int frameH = frame.height() - w->height();
    w->resize(std::max(1, Platform::TwipsToPixelsX(width) - frameW),
              std::max(1, Platform::TwipsToPixelsY(height) - frameH));
}

static QRect PrimaryScreenRect()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Without a primary screen the empty rectangle makes ScreenWidth and ScreenHeight come out as
    // 0.
    return s ? s->geometry() : QRect();
}

double ScreenWidth() { return Platform::PixelsToTwipsX(PrimaryScreenRect().width()); }
double ScreenHeight() { return Platform::PixelsToTwipsY(PrimaryScreenRect().height()); }

WindowSpot KeepOnScreenSpot(float left, float top, float width, float height, float screenWidth,
                            float screenHeight)
{
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    // Touching the right edge is still allowed: with a screen of 15000 and a width of 4000, a left
    // of 11000 stays and 11001 becomes 0.
    if (screenWidth - width < left)
        left = 0;
    if (screenHeight - height < top)
        top = 0;
    return {left, top};
}

WindowSpot DockingSpot(float mainLeft, float mainTop, float anchorLeft, float anchorTop, float anchorWidth,
                       bool slidOut)
{
    const float xIn = mainLeft + anchorLeft;
    return {slidOut ? xIn + anchorWidth : xIn, mainTop + anchorTop};
}

QPoint PlaceBeside(const QRect &area, const QSize &size, const QRect &screen, const QList<QRect> &taken,
                   const QList<Side> &sides, int gap)
{
    // A value brought within [lo, hi], or to lo when the range is empty.
    const auto within = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. An area with left 100
    // and width 200 has right() 299, so a gap of 10 starts the window at 310.
    const auto start = [&](Side side) {
        switch (side) {
        case Side::Left: return QPoint(area.left() - gap - size.width(), area.top());
        case Side::Right: return QPoint(area.right() + 1 + gap, area.top());
        case Side::Below: return QPoint(area.left(), area.bottom() + 1 + gap);
        case Side::Above: break;
        }
        return QPoint(area.left(), area.top() - gap - size.height());
    };
    // Growing each taken rectangle by the gap lets a plain intersection test enforce the
    // clearance.
    QList<QRect> keepClear;
    for (const QRect &t : taken)
        keepClear << t.adjusted(-gap, -gap, gap, gap);
    for (Side side : sides) {
        // Only the coordinate along the side is ever adjusted; the other one keeps the gap to the
        // area and is judged by the final test.
        const bool upAndDown = side == Side::Left || side == Side::Right;
        QPoint p = start(side);
        if (upAndDown)
            p.setY(within(p.y(), screen.top(), screen.bottom() + 1 - size.height()));
        else
            p.setX(within(p.x(), screen.left(), screen.right() + 1 - size.width()));
        // On past what is taken; each step moves beyond one rectangle, so this ends.
        for (qsizetype step = 0; step <= keepClear.size(); ++step) {
            const QRect r(p, size);
            const auto hit = std::find_if(keepClear.begin(), keepClear.end(),
                                          [&](const QRect &t) { return t.intersects(r); });
            if (hit == keepClear.end())
                break;
            // The rectangle already includes the gap, so one pixel past it is far enough. The
            // position only grows, so a rectangle once passed is not met again.
            if (upAndDown)
                p.setY(hit->bottom() + 1);
            else
                p.setX(hit->right() + 1);
        }
        // Stepping past taken rectangles may have pushed the window off the screen, so the final
        // place is tested afresh before the side is accepted.
        const QRect r(p, size);
        const bool clear = std::none_of(keepClear.begin(), keepClear.end(), [&](const QRect &t) { return t.intersects(r); });
        if (clear && screen.contains(r) && !r.intersects(area))
            return p;
    }
    // The fallback ignores the taken rectangles, and an empty list of sides counts as Right.
    const QPoint first = start(sides.isEmpty() ? Side::Right : sides.first());
    return QPoint(within(first.x(), screen.left(), screen.right() + 1 - size.width()),
                  within(first.y(), screen.top(), screen.bottom() + 1 - size.height()));
}

QWidget *FindTopLevelWindow(const QString &objectName)
{
    // Asked after almost every user action: a window once found is kept until it goes.
    static QHash<QString, QPointer<QWidget>> found;
    // A reference into the hash: nothing may insert into it before the function returns. An
    // unknown name gets an empty entry, which a later call fills once the window exists.
    QPointer<QWidget> &known = found[objectName];
    // QPointer turns null when the widget is destroyed; the other two tests catch a widget that
    // has since been embedded in another or renamed.
    if (known && known->isWindow() && known->objectName() == objectName)
        return known;
    known = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->objectName() == objectName) {
            known = w;
            break;
        }
    return known;
}

} // namespace Korvane_Global
