// Shaping a borderless window to its picture.
#pragma once

#include <QImage>
#include <cstdint>

class QWidget;
class cDIBSectionRegion;

namespace Korvane_Global {
// Gives the window that holds `pictureControl` the outline of its picture: the
// picture is stretched to the control's size into the shared SkinDIB, the region of
// its non-transparent pixels (the transparent colour being the picture's top-right
// pixel) is built in `region` (made on first use) and applied to the window.
// `transparentColour` is what callers pass as the window's back colour (0xC0FFFF).
void SetWindowEffects(QWidget *pictureControl, const QImage &picture, int32_t transparentColour,
                      cDIBSectionRegion *&region);
// The same with the control's own picture: a QLabel's pixmap, or else the control's
// "Picture" property (QImage or QPixmap).
void SetWindowEffects(QWidget *pictureControl, int32_t transparentColour, cDIBSectionRegion *&region);
// The picture a control shows, as SetWindowEffects finds it.
QImage PictureOfControl(const QWidget *pictureControl);
}
