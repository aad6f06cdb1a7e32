#include "Korvane_Main.h"

#include "platform/Platform.h"

#include <QCloseEvent>
#include <QTimer>

Korvane_Main::Korvane_Main(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_Main"));
    setWindowTitle(Platform::ProgramName());
    setFixedSize(650, 451);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(0x00C0FFFF));
    setPalette(pal);
    setAutoFillBackground(true);
    RunTimer = new QTimer(this);
    IDTimer = new QTimer(this);
}

Korvane_Main::~Korvane_Main() = default;
void Korvane_Main::closeEvent(QCloseEvent *event) { QWidget::closeEvent(event); }
void Korvane_Main::Form_Initialize() {}
void Korvane_Main::SetDefaultLayering() {}
void Korvane_Main::SetKnobFillColorFromSkin(KnobControl1 *, int32_t) {}
