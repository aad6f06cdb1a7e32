/*
 * Turns a window into an image and hands it to the clipboard. CopyFormToClipboard takes the image
 * from GrabFormPicture, which reads the screen inside the rectangle given by FormPixelRect and
 * falls back to rendering the widget itself. Nothing is kept between calls; a null form gives an
 * empty rectangle and a null image, and a null image leaves the clipboard's contents as they were.
 */
#include "Clipboard.h"

#include "WindowPlacement.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

using namespace Korvane_Global;

QRect FormPixelRect(const QWidget *form)
{
    if (!form)
        return QRect();
    // The window's twips over whole twips per pixel, as the screen counts them.
    const int32_t tx = std::max<int32_t>(1, Platform::CLng(Platform::TwipsPerPixelX()));
    const int32_t ty = std::max<int32_t>(1, Platform::CLng(Platform::TwipsPerPixelY()));
    return QRect(Platform::CLng(WindowLeft(form) / tx), Platform::CLng(WindowTop(form) / ty),
                 Platform::CLng(WindowWidth(form) / tx), Platform::CLng(WindowHeight(form) / ty));
}

QImage GrabFormPicture(QWidget *form)
{
    if (!form)
        return QImage();
    const QRect r = FormPixelRect(form);
    if (r.width() > 0 && r.height() > 0) {
        // The window's centre picks the screen, so a window lying across two is read through the
        // one that holds its middle.
        QScreen *screen = QGuiApplication::screenAt(r.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // The screen's own coordinates: the whole display, whatever lies on top.
            const QPoint at = r.topLeft() - screen->geometry().topLeft();
            const QPixmap shot = screen->grabWindow(0, at.x(), at.y(), r.width(), r.height());
            if (!shot.isNull())
                return shot.toImage();
        }
    }
    return form->grab().toImage();
}

void CopyFormToClipboard(QWidget *form)
{
    const QImage picture = GrabFormPicture(form);
    if (picture.isNull())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture);
}
