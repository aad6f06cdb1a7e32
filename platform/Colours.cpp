// Colours as the program writes them, 0x00BBGGRR, or 0x800000nn for system colour nn.
#include "Platform.h"

#include <QGuiApplication>
#include <QPalette>

namespace Platform {

QColor ToQColor(uint32_t colour)
{
    if (colour & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (colour & 0xFF) {
        case 5: return pal.color(QPalette::Base);          // window background
        case 8: return pal.color(QPalette::Text);          // window text
        case 15: return pal.color(QPalette::Button);       // button face
        case 18: return pal.color(QPalette::ButtonText);   // button text
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 16: return pal.color(QPalette::Dark);         // button shadow
        case 20: return pal.color(QPalette::Light);        // button highlight
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 4: return pal.color(QPalette::Window);        // menu
        case 24: return pal.color(QPalette::ToolTipBase);
        case 23: return pal.color(QPalette::ToolTipText);
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

} // namespace Platform
