// Copying a window to the clipboard as a picture, for pasting a trace or a
// spectrum into a report.
#pragma once

class QWidget;

// Puts the screen's pixels under the window's rectangle (frame included, and
// whatever lies on top of it) on the clipboard as an image; where the screen
// cannot be read, the window's own drawing stands in.
void CopyFormToClipboard(QWidget *form);
