#include "Korvane_Main.h"

#include "platform/Platform.h"

Korvane_Main::Korvane_Main(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_Main"));
    setWindowTitle(Platform::ProgramName());
    setFixedSize(650, 451);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(0x00C0FFFF));
    setPalette(pal);
    setAutoFillBackground(true);
}

void Korvane_Main::Form_Initialize() {}
