#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

void CopyFormToClipboard(QWidget *form)
{
    if (!form)
        return;
    QWidget *window = form->window();
    const QRect r = window->frameGeometry();
    QPixmap picture;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen && window->isVisible()) {
        const QPoint origin = screen->geometry().topLeft();
        picture = screen->grabWindow(0, r.x() - origin.x(), r.y() - origin.y(), r.width(), r.height());
    }
    if (picture.isNull())
        picture = window->grab();
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture.toImage());
}
