#include "WindowParking.h"

#include <QEvent>
#include <QObject>
#include <QSet>
#include <QWidget>

namespace WindowParking {

namespace {

void SetMinimised(QWidget *w, bool minimised)
{
    const Qt::WindowStates s = w->windowState();
    if (minimised != bool(s & Qt::WindowMinimized))
        w->setWindowState(minimised ? (s | Qt::WindowMinimized) : (s & ~Qt::WindowMinimized));
}

// Watches the show requests of windows that have been parked at least once: the
// show event arrives before the window reaches the screen, which is the moment to
// give it the state that matches its parking. It also holds which windows are
// parked: the docking timer asks that of every tab twenty times a second, and a
// set answers without the name look-up of a dynamic property.
class ShowWatcher : public QObject {
public:
    static ShowWatcher &Instance()
    {
        static ShowWatcher watcher;
        return watcher;
    }
    void Watch(QWidget *w)
    {
        w->removeEventFilter(this);
        w->installEventFilter(this);
        // A window destroyed while parked leaves the set, so that a later window
        // at the same address does not start out parked.
        connect(w, &QObject::destroyed, this, &ShowWatcher::Forget, Qt::UniqueConnection);
    }
    void SetParked(const QWidget *w, bool parked)
    {
        if (parked)
            m_parked.insert(w);
        else
            m_parked.remove(w);
    }
    bool Parked(const QWidget *w) const { return m_parked.contains(w); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow())
                SetMinimised(w, IsParked(w));
        }
        return false;
    }

private:
    void Forget(QObject *o) { m_parked.remove(o); }

    // Kept as objects: a destroyed window is forgotten once only its QObject is left.
    QSet<const QObject *> m_parked;
};

} // namespace

void Park(QWidget *window)
{
    if (!window || IsParked(window))
        return;
    ShowWatcher::Instance().SetParked(window, true);
    ShowWatcher::Instance().Watch(window);
    if (window->isVisible())
        SetMinimised(window, true);
}

void Unpark(QWidget *window)
{
    if (!window || !IsParked(window))
        return;
    ShowWatcher::Instance().SetParked(window, false);
    if (window->isVisible())
        SetMinimised(window, false);
}

bool IsParked(const QWidget *window) { return window && ShowWatcher::Instance().Parked(window); }

} // namespace WindowParking
