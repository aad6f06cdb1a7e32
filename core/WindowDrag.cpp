/*
 * Moves a window by filtering the mouse events of one of its surfaces. A press arms the dragger
 * and records where pointer and window were, moves beyond the drag distance either hand over to
 * the window manager or shift the window directly, and Finish ends the press. The armed and manual
 * flags carry this state between events.
 */
#include "WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowDragger::WindowDragger(QWidget *surface, Qt::MouseButtons buttons, bool consume,
                             std::function<void()> finished)
    : QObject(surface), m_surface(surface), m_buttons(buttons), m_consume(consume), m_finished(std::move(finished))
{
    if (surface)
        surface->installEventFilter(this);
}

void WindowDragger::Finish()
{
    // The flags are cleared before the callback, so code run from it already sees the drag as
    // over.
    m_armed = false;
    m_manual = false;
    if (m_finished)
        m_finished();
}

bool WindowDragger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_surface)
        return false;
    QWidget *window = m_surface->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A second watched button during a press does not restart it, which keeps the recorded
        // start positions valid.
        if (!(m_buttons & e->button()) || m_armed)
            return m_consume && (m_buttons & e->button());
        m_armed = true;
        m_manual = false;
        m_button = e->button();
        // Global coordinates are needed because local ones would shift as the window itself moves.
        m_pressGlobal = e->globalPosition().toPoint();
        m_windowStart = window->pos();
        return m_consume;
    }
    case QEvent::MouseMove: {
        if (!m_armed)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        if (!(e->buttons() & m_button)) {
            // The release went elsewhere (a grab was lost): the press is over.
            Finish();
            return false;
        }
        const QPoint delta = e->globalPosition().toPoint() - m_pressGlobal;
        if (!m_manual) {
            if (delta.manhattanLength() < QApplication::startDragDistance())
                return m_consume;
            QWindow *handle = window->windowHandle();
            if (m_button == Qt::LeftButton && handle && handle->startSystemMove()) {
                // The window manager moves the window from here and keeps the release.
                Finish();
                return true;
            }
            // Once set, neither the distance test nor the window manager is tried again during
            // this press.
            m_manual = true;
        }
        // The total distance is added to the start position, so no error builds up: a window at
        // (40,30) with the pointer moved by (30,10) goes to (70,40).
        window->move(m_windowStart + delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_armed || e->button() != m_button)
            return false;
        // Read before Finish, which clears the flag.
        const bool dragged = m_manual;
        Finish();
        return m_consume || dragged;
    }
    default:
        return false;
    }
}
