// Moving a caption-less window by a press on its surface, as a press on a caption
// bar would: the window system takes over the move where it offers that (a window
// manager with a move request), otherwise the window follows the mouse itself
// until the button comes up. The floating windows (statistics, spectrum, the
// offset-null dialog) start it from their mouse-down handlers.
#pragma once

#include <QPointF>
#include <Qt>

class QWidget;

namespace WindowDrag {

// Starts moving `window` (a top-level window) from a press at `globalPos`, then
// brings the window to the front.
void Begin(QWidget *window, const QPointF &globalPos);

// Starts resizing `window` by the given edges from a press at `globalPos`, the way
// a press on a sizing border does; the window never shrinks below its minimum size.
void BeginResize(QWidget *window, Qt::Edges edges, const QPointF &globalPos);

} // namespace WindowDrag
