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
    if (w)
        w->move(Platform::TwipsToPixelsX(left), w->frameGeometry().y());
}

void SetWindowSize(QWidget *w, double width, double height)
{
    if (!w)
        return;
    const QRect frame = w->frameGeometry();
    const int frameW = frame.width() - w->width();
    const int frameH = frame.height() - w->height();
    w->resize(std::max(1, Platform::TwipsToPixelsX(width) - frameW),
              std::max(1, Platform::TwipsToPixelsY(height) - frameH));
}

static QRect PrimaryScreenRect()
{
    const QScreen *s = QGuiApplication::primaryScreen();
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

QWidget *FindTopLevelWindow(const QString &objectName)
{
    // Asked after almost every user action: a window once found is kept until it goes.
    static QHash<QString, QPointer<QWidget>> found;
    QPointer<QWidget> &known = found[objectName];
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
