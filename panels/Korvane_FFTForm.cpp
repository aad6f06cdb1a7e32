#include "Korvane_FFTForm.h"

#include "../core/Korvane_Global.h"
#include "../core/Korvane_Main.h"
#include "../core/PlotCanvas.h"
#include "platform/Platform.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>

namespace {
Korvane_FFTForm *TheForm = nullptr;
}

Korvane_FFTForm *Korvane_FFTForm::Instance()
{
    if (!TheForm)
        TheForm = new Korvane_FFTForm();
    return TheForm;
}

Korvane_FFTForm *Korvane_FFTForm::Existing()
{
    return TheForm;
}

Korvane_FFTForm::Korvane_FFTForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_FFTForm"));
    setWindowTitle(Platform::ProgramName());
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(Platform::MakeFont(QStringLiteral("MS Sans Serif"), 8.25));
    resize(Platform::TwipsToPixelsX(5895), Platform::TwipsToPixelsY(3135));

    Canvas = new PlotCanvas(this);
    Canvas->setObjectName(QStringLiteral("Canvas"));
    Canvas->SetBackColor(0x000000);
    Canvas->setGeometry(Platform::TwipsToPixelsX(270), Platform::TwipsToPixelsY(270), Platform::TwipsToPixelsX(5295),
                        Platform::TwipsToPixelsY(2475));

    OtherInfoLabel = new QLabel(QStringLiteral("INFO"), this);
    OtherInfoLabel->setObjectName(QStringLiteral("OtherInfoLabel"));
    OtherInfoLabel->setFont(Platform::MakeFont(QStringLiteral("Arial"), 8.25));
    QPalette lp = OtherInfoLabel->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    OtherInfoLabel->setPalette(lp);
    OtherInfoLabel->move(Platform::TwipsToPixelsX(1020), Platform::TwipsToPixelsY(2970));
    OtherInfoLabel->resize(width() - OtherInfoLabel->x(), OtherInfoLabel->sizeHint().height());
}

// The canvas fills the window between a text line at the top and two below it,
// and the new size is drawn at once.
void Korvane_FFTForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (!Canvas || !OtherInfoLabel)   // a resize while the constructor is still building the window
        return;
    const int th = QFontMetrics(font()).height();   // one line of text: a blank in the window's font
    const int sw = width(), sh = height();
    const int canvasHeight = 3 * th < sh ? sh - 3 * th : Canvas->height();
    Canvas->setGeometry(0, th, sw, canvasHeight);
    OtherInfoLabel->move(OtherInfoLabel->x(), Canvas->y() + Canvas->height() + th);
    if (Korvane_Global::MainForm)
        Korvane_Global::MainForm->PlotNow();
    RefreshAppInfo();
}

void Korvane_FFTForm::RefreshAppInfo()
{
    OtherInfoLabel->setText(Korvane_Global::GetAppInfoText());
}

void Korvane_FFTForm::Canvas_UpdateStats()
{
    // The crosshair read-out belongs to the window's own controls, which are not built yet.
}
