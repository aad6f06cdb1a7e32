// Copying a window to the clipboard as a picture, so that a trace or a spectrum
// can be pasted into a report.
#pragma once

#include <QImage>
#include <QRect>

class QWidget;

// Puts on the clipboard the screen pixels under the window's whole rectangle (its
// frame included) at this moment, exactly as they appear: anything lying on top of
// the window is part of the picture. When the screen cannot be read (no screen, or
// a platform that cannot grab it) the window's own picture is used instead.
// Nothing is reported: a copy that the clipboard refuses is lost.
void CopyFormToClipboard(QWidget *form);

// The picture CopyFormToClipboard puts on the clipboard.
QImage GrabFormPicture(QWidget *form);
// The screen rectangle, in pixels, that is read for the window.
QRect FormPixelRect(const QWidget *form);

namespace Korvane_Global {
using ::CopyFormToClipboard;
}
