#include "WindowDrag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// Follows the mouse with the window while the window holds the mouse, and lets
// go at the release. It lives only as long as the drag.
class Follower : public QObject {
public:
    Follower(QWidget *window, const QPointF &globalPos, Qt::Edges resizeEdges = {})
        : QObject(window), w(window), edges(resizeEdges), startMouse(globalPos.toPoint()),
          startGeometry(window->geometry())
    {
        setObjectName(QStringLiteral("WindowDragFollower"));
        window->installEventFilter(this);
        window->grabMouse();
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
            if (w)
                follow(static_cast<QMouseEvent *>(e)->globalPosition().toPoint() - startMouse);
            return true;
        case QEvent::MouseButtonRelease:
            end();
            return true;
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            end();
            return false;
        default:
            return false;
        }
    }

private:
    void follow(QPoint d)
    {
        if (!edges) {
            w->move(startGeometry.topLeft() + d);
            return;
        }
        QRect g = startGeometry;
        const QSize least = w->minimumSize().expandedTo(QSize(1, 1));
        if (edges & Qt::LeftEdge)
            g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - least.width()));
        if (edges & Qt::RightEdge)
            g.setRight(std::max(g.right() + d.x(), g.left() - 1 + least.width()));
        if (edges & Qt::TopEdge)
            g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - least.height()));
        if (edges & Qt::BottomEdge)
            g.setBottom(std::max(g.bottom() + d.y(), g.top() - 1 + least.height()));
        w->setGeometry(g);
    }

    void end()
    {
        if (w) {
            w->removeEventFilter(this);
            w->releaseMouse();
        }
        setObjectName(QString());
        deleteLater();
    }

    QPointer<QWidget> w;
    Qt::Edges edges;
    QPoint startMouse;
    QRect startGeometry;
};

} // namespace

namespace {
// A second press while the window already follows the mouse changes nothing.
bool Following(QWidget *window)
{
    return window->findChild<QObject *>(QStringLiteral("WindowDragFollower"), Qt::FindDirectChildrenOnly) != nullptr;
}
} // namespace

void WindowDrag::Begin(QWidget *window, const QPointF &globalPos)
{
    if (!window)
        return;
    window = window->window();
    QWindow *handle = window->windowHandle();
    if (!Following(window) && !(handle && handle->startSystemMove()))
        new Follower(window, globalPos);
    window->raise();
}

void WindowDrag::BeginResize(QWidget *window, Qt::Edges edges, const QPointF &globalPos)
{
    if (!window || !edges)
        return;
    window = window->window();
    QWindow *handle = window->windowHandle();
    if (!Following(window) && !(handle && handle->startSystemResize(edges)))
        new Follower(window, globalPos, edges);
}
