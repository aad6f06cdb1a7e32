/*
 * Cuts a window to the outline of a picture shown by one of its controls. The short overload looks
 * the picture up with PictureOfControl and passes it to the long one, which scales it into the
 * shared SkinDIB, builds the region from that and applies it to the enclosing window.
 */
#include "WindowEffects.h"

#include "Korvane_Global.h"
#include "cDIBSection.h"
#include "cDIBSectionRegion.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

namespace Korvane_Global {

QImage PictureOfControl(const QWidget *pictureControl)
{
    if (!pictureControl)
        return QImage();
    // A label without a pixmap falls through to the "Picture" property. If that holds neither
    // image type either, the result is a null image.
    if (const auto *label = qobject_cast<const QLabel *>(pictureControl)) {
        const QPixmap pm = label->pixmap();
        if (!pm.isNull())
            return pm.toImage();
    }
    const QVariant v = pictureControl->property("Picture");
    if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.typeId() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    return QImage();
}

void SetWindowEffects(QWidget *pictureControl, int32_t transparentColour, cDIBSectionRegion *&region)
{
    SetWindowEffects(pictureControl, PictureOfControl(pictureControl), transparentColour, region);
}

void SetWindowEffects(QWidget *pictureControl, const QImage &picture, int32_t transparentColour,
                      cDIBSectionRegion *&region)
{
    // A null control is tolerated: the log then shows empty names and no region is created or
    // changed.
    QWidget *window = pictureControl ? pictureControl->window() : nullptr;
    const QString windowName = window ? window->objectName() : QString();
    const QString controlName = pictureControl ? pictureControl->objectName() : QString();
    Log.PrintLog(QStringLiteral(">>> SetWindowEffects(i:") + windowName + QLatin1Char('.') + controlName +
                 QLatin1Char(')'));
    Log.IncIndent();
    if (pictureControl) {
        // The control's size in twips back to whole pixels, halves to even.
        const double twipsW = Platform::PixelsToTwipsX(pictureControl->width());
        const double twipsH = Platform::PixelsToTwipsY(pictureControl->height());
        const int32_t w = Platform::CLng(twipsW / Platform::TwipsPerPixelX());
        const int32_t h = Platform::CLng(twipsH / Platform::TwipsPerPixelY());
        if (!SkinDIB)
            SkinDIB = new cDIBSection();
        // SkinDIB is overwritten at each call, so the region has to be built from it before
        // another window is shaped.
        SkinDIB->CreateFromPictureStretchBlt(picture, w, h);
        // `region` refers to the caller's own pointer, so the object made here is kept there and
        // refilled on the next call.
        if (!region)
            region = new cDIBSectionRegion();
        region->Create(*SkinDIB, transparentColour);
        region->SetApplied(window, true);
    }
    // Matches the IncIndent above on both paths, with or without a control.
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< SetWindowEffects"));
}

} // namespace Korvane_Global
