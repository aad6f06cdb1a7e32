// Twips (1440 to the inch) and the screen's pixels.
#include "Platform.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace Platform {

// Falls back to 96 dots per inch when there is no primary screen or it reports no positive value,
// so the divisions below never meet zero.
static double LogicalDpiX()
{
    if (auto *s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchX() > 0 ? s->logicalDotsPerInchX() : 96.0;
    return 96.0;
}
static double LogicalDpiY()
{
    if (auto *s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchY() > 0 ? s->logicalDotsPerInchY() : 96.0;
    return 96.0;
}
// At 96 dots per inch a pixel is 1440 / 96 = 15 twips.
double TwipsPerPixelX() { return 1440.0 / LogicalDpiX(); }
double TwipsPerPixelY() { return 1440.0 / LogicalDpiY(); }
// Rounds to the nearest pixel, halves away from zero: at 15 twips a pixel, 22 twips give 1 and
// 22.5 give 2.
int TwipsToPixelsX(double twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int TwipsToPixelsY(double twips) { return int(std::lround(twips / TwipsPerPixelY())); }
double PixelsToTwipsX(double px) { return px * TwipsPerPixelX(); }
double PixelsToTwipsY(double px) { return px * TwipsPerPixelY(); }

} // namespace Platform
