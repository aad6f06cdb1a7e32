#include "Korvane_TabForm.h"

#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/Pictures.h"

#include <QMouseEvent>
#include <QPixmap>

// ---------------------------------------------------------------- the grip strip

Korvane_TabGrip::Korvane_TabGrip(QWidget *parent) : QLabel(parent) {}

static int VbButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

static int VbShift(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
}

void Korvane_TabGrip::mousePressEvent(QMouseEvent *event)
{
    // The pressed tab comes above the other tabs, as a clicked window does under any
    // window manager; its handler then brings the main window back above it.
    window()->raise();
    const QPointF p = event->position();
    emit MouseDown(VbButton(event->button()), VbShift(event->modifiers()), float(Platform::PixelsToTwipsX(p.x())),
                   float(Platform::PixelsToTwipsY(p.y())));
    event->accept();
}

void Korvane_TabGrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here, not as another press. Only
    // the left button double-clicks: the second press of any other button is a
    // plain press of that button, so that it keeps that button's meaning (on a
    // channel tab a right press switches the channel, it never slides the tab).
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    emit DblClick();
    event->accept();
}

// ---------------------------------------------------------------- the tab window

// Plain top-level windows: a tool window would be kept above the main window by
// the window manager, while a docked tab must slide in behind it.
Korvane_TabForm::Korvane_TabForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {}

Korvane_TabForm::SlotFrame Korvane_TabForm::FrameForSlot(int slot)
{
    if (slot >= 1 && slot <= 4) {
        const QString n = QString::number(slot);
        return {n, QStringLiteral("CH") + n, 90 + 435 * (slot - 1),
                QStringLiteral("Scope channel ") + n + QStringLiteral(" settings")};
    }
    switch (slot) {
    case Korvane_Global::MathTabSlot: return {QStringLiteral("5"), QStringLiteral("MATH"), 1875, QStringLiteral("Math & FFT settings")};
    case Korvane_Global::DataTabSlot: return {QStringLiteral("6"), QStringLiteral("DATA"), 2295, QStringLiteral("Data export settings")};
    case Korvane_Global::CursTabSlot: return {QStringLiteral("7"), QStringLiteral("CUR"), 2730, QStringLiteral("Cursor settings")};
    case Korvane_Global::HorzTabSlot: return {QStringLiteral("8"), QStringLiteral("HORZ"), 3165, QStringLiteral("General horizontal settings")};
    case Korvane_Global::AboutTabSlot:
        return {QStringLiteral("9"), QStringLiteral("About"), 3570,
                QStringLiteral("Info about KorvaneX7 & attached devices")};
    default: return {};
    }
}

QString Korvane_TabForm::PictureForSlot(int slot)
{
    switch (slot) {
    case 1: case 2: case 3: case 4: return Pictures::TabChannel(slot);
    case Korvane_Global::MathTabSlot: return Pictures::TabMath;
    case Korvane_Global::DataTabSlot: return Pictures::TabData;
    case Korvane_Global::CursTabSlot: return Pictures::TabCurs;
    case Korvane_Global::HorzTabSlot: return Pictures::TabHorz;
    case Korvane_Global::AboutTabSlot: return Pictures::TabAbout;
    default: return QString();
    }
}

int Korvane_TabForm::Px(double twipsX) { return Platform::TwipsToPixelsX(twipsX); }
int Korvane_TabForm::Py(double twipsY) { return Platform::TwipsToPixelsY(twipsY); }

QRect Korvane_TabForm::TwipsRect(double left, double top, double width, double height)
{
    const int x = Px(left), y = Py(top);
    return QRect(x, y, Px(left + width) - x, Py(top + height) - y);
}

QRect Korvane_TabForm::At(int x, int y, int w, int h)
{
    return QRect(Px(x * 15), Py(y * 15), Px(w * 15), Py(h * 15));
}

void Korvane_TabForm::StyleTabKnob(KnobControl1 *knob, const QFont &font)
{
    knob->setKnobFillColor(KnobFillColour);
    knob->setKnobBorderColor(PanelColour);
    knob->setKnobMarkerColor(Colour::Black);
    knob->setKnobFont(font);
    knob->setKnobValueQuantized(true);
    knob->setKnobApplyLimit(false);
    knob->setKnobZeroButton(true);
}

void Korvane_TabForm::StyleTabButton(ButtonControl1 *button, const QString &caption, const QString &tip)
{
    button->setButtonCaption(caption);
    button->setToolTip(tip);
    button->setButtonFillColor(Colour::Grey);
    button->setButtonBackColor(PanelColour);
    button->setButtonForeColor(Colour::White);
    button->setButtonDepth(1);
    button->setButtonCaptionNudgeX(1);
    button->setButtonCaptionNudgeY(-1);
    button->setButtonFont(Platform::MakeFont(QStringLiteral("Arial Narrow"), 8.25, true));
}

void Korvane_TabForm::SetBackColor(int32_t colour)
{
    backColour = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(uint32_t(colour)));
    setPalette(pal);
    setAutoFillBackground(true);
}

void Korvane_TabForm::BuildTabFrame(int slot, const QString &picture)
{
    const SlotFrame f = FrameForSlot(slot);
    Slot = slot;
    Tag = f.Tag;
    setObjectName(metaObject()->className());
    setWindowTitle(Platform::ProgramName());
    setFixedSize(Px(WidthTwips), Py(HeightTwips));
    // The design back colour is the system window colour; start-up replaces it.
    SetBackColor(int32_t(0x80000005));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, width(), height());
    Image2->setScaledContents(true);
    if (!picture.isEmpty()) {
        const QPixmap pm(picture);
        if (!pm.isNull())
            Image2->setPixmap(pm);
    }

    Image1 = new Korvane_TabGrip(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(TwipsRect(GripLeftTwips, 0, GripWidthTwips, HeightTwips));
    Image1->setToolTip(f.GripToolTip);
    connect(Image1, &Korvane_TabGrip::MouseDown, this,
            [this](int button, int shift, float x, float y) { Image1_MouseDown(button, shift, x, y); });
    connect(Image1, &Korvane_TabGrip::DblClick, this, [this] { Image1_DblClick(); });

    // The name sits on the strip; presses on it belong to the strip.
    TabName = new QLabel(f.Caption, this);
    TabName->setObjectName(QStringLiteral("TabName"));
    TabName->setAlignment(Qt::AlignCenter);
    TabName->setGeometry(TwipsRect(GripLeftTwips, f.NameTopTwips, GripWidthTwips, 195));
    TabName->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Korvane_TabForm::Image1_MouseDown(int, int, float, float)
{
    using namespace Korvane_Global;
    if (Slot >= 1 && Slot < int(TabSlidOut.size()))
        TabSlidOut[size_t(Slot)] = !TabSlidOut[size_t(Slot)];
    if (MainForm) {
        MainForm->raise();
        MainForm->SetDefaultLayering();
    }
}
