// Places of the main window's controls whose design positions come with the
// skin layout; used until that layout is in the tree.
#pragma once

#include "platform/Platform.h"

#include <QRect>
#include <QString>

namespace MainLayoutFallback {
inline QRect TwipsRect(double l, double t, double w, double h)
{
    return QRect(Platform::TwipsToPixelsX(l), Platform::TwipsToPixelsY(t), Platform::TwipsToPixelsX(w),
                 Platform::TwipsToPixelsY(h));
}
inline QRect AcqModeLabel() { return TwipsRect(1770, 5370, 5175, 150); }
inline QRect TriggerStatusLabel() { return TwipsRect(8520, 5430, 600, 210); }
inline QRect DemoLabel() { return TwipsRect(1770, 1200, 5175, 300); }
inline QRect SkinColourImage() { return TwipsRect(7200, 6150, 420, 405); }
inline QString SkinPicture() { return QString(); }
} // namespace MainLayoutFallback
