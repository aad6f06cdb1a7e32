// Dragging a window by a press on its surface, for windows without a caption bar
// (the main window by its skin picture, the full-screen window by its plot).
//
// The press itself moves nothing: the drag begins only once the pointer has gone
// past the platform's drag distance with the button held, so a click or a double
// click on the surface still arrives as one. The drag is then handed to the window
// manager's own move loop when it offers one (left button, _NET_WM_MOVERESIZE),
// which keeps its snapping and edge rules; otherwise, and for the other buttons,
// the window follows the pointer here until the button is released. Either way the
// `finished` callback runs once per press: when the window manager has taken the
// move over, or at the release.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QWidget;

class WindowDragger : public QObject {
    Q_OBJECT
public:
    // Watches presses of `buttons` on `surface` (a control of the window to drag, or
    // the window itself). With `consume`, the watched presses go no further: the
    // surface is only a handle. The dragger belongs to the surface.
    WindowDragger(QWidget *surface, Qt::MouseButtons buttons, bool consume, std::function<void()> finished);

    // True while this dragger moves the window itself.
    bool Dragging() const { return m_manual; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Finish();

    QPointer<QWidget> m_surface;
    Qt::MouseButtons m_buttons;
    bool m_consume = false;
    std::function<void()> m_finished;
    bool m_armed = false;       // a watched button is down and the drag has not been handed over
    bool m_manual = false;      // the window follows the pointer here
    Qt::MouseButton m_button = Qt::NoButton;
    QPoint m_pressGlobal;
    QPoint m_windowStart;
};
