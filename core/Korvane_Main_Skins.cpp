// Skins of the main window: the skin list, the picker, and the colouring of the
// window's own controls from the skin picture.
//
// A skin is a bitmap drawn stretched over the whole window (Image1). Its top-right
// pixel's colour is transparent and cuts the window's outline; every skinned
// control takes its colours from the skin pixel under its centre, read from
// SkinDIB, which holds the picture at the window's size in pixels once the window
// has been shaped. Applying a skin hides the controls while the picture changes,
// so that they never show the old colours over the new picture, and pauses the
// acquisition timer meanwhile: the work processes window events, and a tick must
// not start in the middle of it.
//
// The list keeps each skin's real file name as the entry's data next to the name
// it shows, so a file is always loaded by the name it has on disk.
#include "Korvane_Main.h"

#include "Korvane_Global.h"
#include "StartupHelpers.h"
#include "WindowEffects.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"
#include "toolkit/cDIBSection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <array>

using namespace Korvane_Global;

namespace {

// The picker is a plain picture: a left press and release on it is its click. The
// second press of a double click arrives as a double-click event and does not step
// again, and no press on it falls through to the window underneath.
class SkinPickerClick : public QObject {
public:
    SkinPickerClick(QWidget *picker, Korvane_Main *main) : QObject(picker), m_main(main) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return true;
        case QEvent::MouseButtonDblClick:
            m_pressed = false;
            return true;
        case QEvent::MouseButtonRelease: {
            const auto *e = static_cast<QMouseEvent *>(event);
            const bool click = m_pressed && e->button() == Qt::LeftButton &&
                               static_cast<QWidget *>(watched)->rect().contains(e->position().toPoint());
            m_pressed = false;
            if (click)
                m_main->SkinColourImage_Click();
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    Korvane_Main *m_main;
    bool m_pressed = false;
};

// Each colour component of c raised by that of offset, at most 255.
int32_t Brighten(int32_t c, int32_t offset)
{
    int32_t result = 0;
    for (int shift : {0, 8, 16}) {
        const int part = std::min(255, int((uint32_t(c) >> shift) & 0xFF) + int((uint32_t(offset) >> shift) & 0xFF));
        result |= part << shift;
    }
    return result;
}

// A plain widget's back colour is its palette's window colour; a control of the
// program's own has a BackColor property.
void SetBackColor(QWidget *w, int32_t colour)
{
    if (w->property("BackColor").isValid()) {
        w->setProperty("BackColor", QVariant::fromValue<int>(colour));
        return;
    }
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(uint32_t(colour)));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

void Korvane_Main::ConnectSkinPicker()
{
    SkinColourImage->installEventFilter(new SkinPickerClick(SkinColourImage, this));
}

void Korvane_Main::ListSkins(const QString &folder)
{
    SkinFolder = folder;
    const QStringList names = ListSkinNames(folder, &SkinFiles);
    SkinColourList->clear();
    Log.PrintLog(QStringLiteral("Listing skins"));
    for (int i = 0; i < names.size(); ++i)
        SkinColourList->addItem(names[i], SkinFiles[i]);
    if (!names.isEmpty())
        SkinColourList->setCurrentIndex(0);
    else
        SkinColourImage->hide();
}

void Korvane_Main::SkinColourImage_Click()
{
    const int count = SkinColourList->count();
    if (count < 1)
        return;
    // A stored index may lie anywhere: whatever does not name the next entry starts
    // over at the first skin.
    const int64_t next = int64_t(SkinIndex) + 1;
    SkinIndex = next >= count || next < 0 ? 0 : int32_t(next);
    SetControlColorsToMatchSkin();
}

int32_t Korvane_Main::GetDIBPixel(double x, double y) const
{
    if (!SkinDIB)
        return -1;
    const uint32_t c = SkinDIB->GetPixel(Platform::CLng(x), Platform::CLng(y));
    return c == 0xFFFFFFFFu ? -1 : int32_t(c);
}

int32_t Korvane_Main::SkinSample(const QWidget *control) const
{
    // The control's centre in twips of the client area, back to whole pixels.
    const QPoint at = control->mapTo(this, QPoint(0, 0));
    const double tx = Platform::TwipsPerPixelX();
    const double ty = Platform::TwipsPerPixelY();
    const double left = Platform::PixelsToTwipsX(at.x());
    const double top = Platform::PixelsToTwipsY(at.y());
    const double width = Platform::PixelsToTwipsX(control->width());
    const double height = Platform::PixelsToTwipsY(control->height());
    return GetDIBPixel((left + width * 0.5) / tx, (top + height * 0.5) / ty);
}

// A control outside the picture (no sample) keeps the colour it has.

void Korvane_Main::SetBackColorFromSkin(QWidget *control)
{
    if (!control)
        return;
    if (const int32_t c = SkinSample(control); c != -1)
        SetBackColor(control, c);
}

void Korvane_Main::SetButtonBackColorFromSkin(ButtonControl1 *button)
{
    if (!button)
        return;
    if (const int32_t c = SkinSample(button); c != -1)
        button->setButtonBackColor(c);
}

void Korvane_Main::SetButtonFillColorFromSkin(ButtonControl1 *button)
{
    if (!button)
        return;
    if (const int32_t c = SkinSample(button); c != -1)
        button->setButtonFillColor(c);
}

void Korvane_Main::SetKnobBorderColorFromSkin(KnobControl1 *knob)
{
    if (!knob)
        return;
    if (const int32_t c = SkinSample(knob); c != -1)
        knob->setKnobBorderColor(c);
}

void Korvane_Main::SetKnobFillColorFromSkin(KnobControl1 *knob, int32_t offset)
{
    if (!knob)
        return;
    if (const int32_t c = SkinSample(knob); c != -1)
        knob->setKnobFillColor(Brighten(c, offset));
}

void Korvane_Main::SetSliderFillColorFromSkin(SliderControl1 *slider)
{
    if (!slider)
        return;
    if (const int32_t c = SkinSample(slider); c != -1)
        slider->setSliderFillColor(c);
}

bool Korvane_Main::LoadSkinPicture(int32_t index)
{
    if (index >= SkinColourList->count()) {
        Log.PrintLog(QStringLiteral("Skin ") + QString::number(index) + QStringLiteral(" is not in the skin list"));
        return false;
    }
    if (SkinFolder.isEmpty())
        SkinFolder = Platform::ProgramFolder() + QStringLiteral("/skins/");
    const QString path = SkinFolder + SkinColourList->itemData(index).toString();
    QImage picture;
    if (SkinColourList->itemData(index).toString().isEmpty() || !picture.load(path)) {
        Log.PrintLog(QStringLiteral("Skin could not be loaded: ") + path);
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
    SetWindowEffects(Image1, 0xC0FFFF, MainRegion);
    return true;
}

void Korvane_Main::SetControlColorsToMatchSkin()
{
    Log.PrintLog(QStringLiteral(">>> main.SetControlColorsToMatchSkin()"));
    Log.IncIndent();
    if (SkinColourList->count() > 0) {
        if (Running)
            RunTimer->stop();
        const std::array<ButtonControl1 *, 9> buttons{
            TrigModeButton,   TrigTypeButton,  CloseButton,     MinimiseButton,  MinimiseMostlyButton,
            UsersGuideButton, FullScreenButton, NormaliseButton, SampleDotsButton};
        const std::array<KnobControl1 *, 4> knobs{HorizZoomKnob, TimeBaseKnob, TriggerKnob, VertZoomKnob};
        const std::array<SliderControl1 *, 3> sliders{HorizPanSlider, VertPanSlider, PretriggerSlider};
        const auto showBars = [this](bool on) {
            for (QWidget *bar : {VertCursorBar, HorizCursorBar})
                if (bar)
                    bar->setVisible(on);
        };
        const auto showButtons = [&buttons](bool on) {
            for (ButtonControl1 *b : buttons)
                if (b)
                    b->setButtonVisible(on);
        };
        const auto showKnobsAndSliders = [&knobs, &sliders](bool on) {
            for (KnobControl1 *k : knobs)
                if (k)
                    k->setKnobVisible(on);
            for (SliderControl1 *s : sliders)
                if (s)
                    s->setSliderVisible(on);
        };
        // RunButton and OnceButton stay in view: they tell whether acquisition runs.
        showBars(false);
        showButtons(false);
        showKnobsAndSliders(false);
        QCoreApplication::processEvents();
        // A skin that cannot be loaded leaves the picture, the outline and SkinDIB as
        // they are; the controls are coloured from that picture and shown again, and
        // the acquisition goes on, so a bad file costs nothing but the log line.
        if (SkinIndex >= 0)
            LoadSkinPicture(SkinIndex);
        QCoreApplication::processEvents();

        SetBackColorFromSkin(VertCursorBar);
        SetBackColorFromSkin(HorizCursorBar);
        for (ButtonControl1 *b : {RunButton, OnceButton, TrigModeButton, TrigTypeButton, CloseButton, MinimiseButton,
                                  MinimiseMostlyButton, UsersGuideButton, FullScreenButton, NormaliseButton,
                                  SampleDotsButton})
            SetButtonBackColorFromSkin(b);
        SetButtonFillColorFromSkin(TrigModeButton);
        SetButtonFillColorFromSkin(TrigTypeButton);
        for (KnobControl1 *k : {HorizZoomKnob, TimeBaseKnob, TriggerKnob, VertZoomKnob})
            SetKnobBorderColorFromSkin(k);
        for (KnobControl1 *k : {TimeBaseKnob, TriggerKnob, VertZoomKnob, HorizZoomKnob})
            SetKnobFillColorFromSkin(k, 0x202020);
        for (SliderControl1 *s : {HorizPanSlider, VertPanSlider, PretriggerSlider})
            SetSliderFillColorFromSkin(s);

        showBars(true);
        showButtons(true);
        QCoreApplication::processEvents();
        showKnobsAndSliders(true);
        Platform::Sleep(100);
        // Running is read again: a click during the event passes may have stopped or
        // started acquisition, and the run button's handler has set the timer for it.
        if (Running)
            StartRunTimer();
    }
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< main.SetControlColorsToMatchSkin"));
}
