#include "WindowParking.h"

#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace WindowParking {

namespace {

const char *const ParkedProperty = "korvaneParked";

void SetMinimised(QWidget *w, bool minimised)
{
    const Qt::WindowStates s = w->windowState();
    if (minimised != bool(s & Qt::WindowMinimized))
        w->setWindowState(minimised ? (s | Qt::WindowMinimized) : (s & ~Qt::WindowMinimized));
}

// Watches the show requests of windows that have been parked at least once: the
// show event arrives before the window reaches the screen, which is the moment to
// give it the state that matches its parking.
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
    }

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
};

} // namespace

void Park(QWidget *window)
{
    if (!window || IsParked(window))
        return;
    window->setProperty(ParkedProperty, true);
    ShowWatcher::Instance().Watch(window);
    if (window->isVisible())
        SetMinimised(window, true);
}

void Unpark(QWidget *window)
{
    if (!window || !IsParked(window))
        return;
    window->setProperty(ParkedProperty, false);
    if (window->isVisible())
        SetMinimised(window, false);
}

bool IsParked(const QWidget *window) { return window && window->property(ParkedProperty).toBool(); }

} // namespace WindowParking
