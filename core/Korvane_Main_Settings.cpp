// The main window's settings between runs: one section of the settings store,
// "ScopeSettings" followed by the forced-port suffix, holding the skin, the
// timebase, the trigger threshold, pretrigger, mode and type, the sample dots,
// whether the full-screen window is open, and the places (and sizes) of the main,
// spectrum, statistics and full-screen windows, in twips.
//
// The restore applies each value the way a user's action would: knobs and the
// slider are given their values and raise their own events, the switches are set
// one step back and their click handlers advance them, so every handler that
// applies a setting runs exactly as it does for the user. Start-up keeps redraws
// suppressed meanwhile.
//
// Two habits of the stored section are kept on purpose: a stored norm trigger
// mode comes back as auto, so the scope never starts waiting for a trigger that
// may not come, and the trigger type is written with bit 7 set ("131" for a
// rising edge) and read with it cleared, so files with and without it read alike.
//
// Stored values are outside input. A text that does not read as its type gives
// the key's default; a trigger mode or type outside its range gives auto or the
// rising edge; a window size that is not positive leaves the window's size as it
// is, one larger than the whole desktop is cut to it; and every window place is
// pulled back onto the screen by KeepOnScreen.
#include "Korvane_FullScreenTimeForm.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "WindowPlacement.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_StatsForm.h"
#include "platform/Platform.h"
#include "platform/SettingsValues.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSizeF>
#include <algorithm>
#include <cmath>

using namespace Korvane_Global;

namespace {

QString Section() { return QStringLiteral("ScopeSettings") + SettingsSuffix; }

int32_t ReadLong(const char *key, int32_t defaultValue)
{
    return Platform::GetSettingLong(SettingsAppName, Section(), QString::fromLatin1(key), defaultValue);
}

float ReadSingle(const char *key, float defaultValue)
{
    return Platform::GetSettingSingle(SettingsAppName, Section(), QString::fromLatin1(key), defaultValue);
}

bool ReadBool(const char *key, bool defaultValue)
{
    return Platform::GetSettingBool(SettingsAppName, Section(), QString::fromLatin1(key), defaultValue);
}

// A fraction goes through LocaleStringToSingle, which reads it whatever decimal sign
// it was written with; a text that is no number at all gives the default instead of
// the 0 that helper would make of it.
float ReadFraction(const char *key, float defaultValue)
{
    const QString text = Platform::GetSetting(SettingsAppName, Section(), QString::fromLatin1(key), QString());
    if (text.isNull())
        return defaultValue;
    double check = 0;
    if (!Platform::SettingTextToDouble(text, check)) {
        Log.PrintLog(QStringLiteral("Setting %1 [%2] %3: unreadable value \"%4\", default used")
                         .arg(SettingsAppName, Section(), QString::fromLatin1(key), text));
        return defaultValue;
    }
    return LocaleStringToSingle(text);
}

void Write(const char *key, const QString &value)
{
    Platform::SaveSetting(SettingsAppName, Section(), QString::fromLatin1(key), value);
}

void WriteLength(const char *key, double twips) { Write(key, Platform::SingleToText(float(twips))); }

// A place read from a damaged file can be any finite number. Far beyond every screen
// it is as good as any other place there, and KeepOnScreen brings it back either way;
// held within this bound it stays a sane number of pixels.
double Bounded(float twips)
{
    constexpr double farAway = 1.0e7;
    return std::clamp(double(twips), -farAway, farAway);
}

// The whole desktop (every screen), twips.
QSizeF DesktopSize()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    const QRect desktop = s ? s->virtualGeometry() : QRect();
    return QSizeF(Platform::PixelsToTwipsX(desktop.width()), Platform::PixelsToTwipsY(desktop.height()));
}

// A stored length of a window's side: one that is not positive keeps the side as it
// is; one beyond the whole desktop is cut to it, since the window system and the
// window's back buffer would otherwise be asked for a picture of that size.
double SideLength(float stored, double current, double desktop)
{
    if (!(stored > 0))
        return current;
    return desktop > 0 ? std::min(double(stored), desktop) : double(stored);
}

// Stored sizes are outer sizes, border included. A window that has not been shown
// yet has no border, so its size is set as though it had none; when the window
// system then adds the border, this sets the same outer size once more. Without it
// a bordered window would grow by its border at every start.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget *window, double width, double height)
        : QObject(window), m_window(window), m_width(width), m_height(height)
    {
        setObjectName(QStringLiteral("OuterSizeKeeper"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The border shows in the window's geometry after the window system has framed
        // the window, which comes with one of these events after the first show.
        const QEvent::Type t = event->type();
        const bool mayHaveBorder = t == QEvent::Show || t == QEvent::Move || t == QEvent::Resize ||
                                   t == QEvent::Paint || t == QEvent::WindowActivate;
        if (watched == m_window && !m_done && mayHaveBorder && m_window->isVisible() &&
            m_window->frameGeometry().size() != m_window->size()) {
            m_done = true;
            m_window->removeEventFilter(this);
            SetWindowSize(m_window, m_width, m_height);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
    double m_width, m_height;
    bool m_done = false;
};

void SizeWindow(QWidget *window, float height, float width)
{
    const QSizeF desktop = DesktopSize();
    const double w = SideLength(width, WindowWidth(window), desktop.width());
    const double h = SideLength(height, WindowHeight(window), desktop.height());
    delete window->findChild<OuterSizeKeeper *>(QStringLiteral("OuterSizeKeeper"), Qt::FindDirectChildrenOnly);
    SetWindowSize(window, w, h);
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint) && window->frameGeometry().size() == window->size())
        new OuterSizeKeeper(window, w, h);
}

} // namespace

// A window's stored place, and its size when given, then back onto the screen.
void Korvane_Main::PlaceWindow(QWidget *window, float left, float top, bool sized, float height, float width)
{
    MoveWindowTo(window, Bounded(left), Bounded(top));
    if (sized)
        SizeWindow(window, height, width);
    KeepOnScreen(window);
}

void Korvane_Main::RestoreScopeSettings()
{
    // The skin first: the controls take their colours from it.
    SkinIndex = ReadLong("SkinColour", -1);
    SetControlColorsToMatchSkin();

    // The floating windows' places; each read defaults to the window's present value.
    if (QWidget *fft = Korvane_FFTForm::Instance()) {
        const float left = ReadSingle("FFTWindowLeft", float(WindowLeft(fft)));
        const float top = ReadSingle("FFTWindowTop", float(WindowTop(fft)));
        const float height = ReadSingle("FFTWindowHeight", float(WindowHeight(fft)));
        const float width = ReadSingle("FFTWindowWidth", float(WindowWidth(fft)));
        PlaceWindow(fft, left, top, true, height, width);
    }
    // The statistics window's size follows its rows: only its place is taken back.
    if (QWidget *stats = Korvane_StatsForm::Instance()) {
        const float left = ReadSingle("StatsWindowLeft", float(WindowLeft(stats)));
        const float top = ReadSingle("StatsWindowTop", float(WindowTop(stats)));
        PlaceWindow(stats, left, top);
    }
    if (QWidget *fullScreen = Korvane_FullScreenTimeForm::Instance()) {
        const float left = ReadSingle("FullScreenTimeWindowLeft", float(WindowLeft(fullScreen)));
        const float top = ReadSingle("FullScreenTimeWindowTop", float(WindowTop(fullScreen)));
        const float height = ReadSingle("FullScreenTimeWindowHeight", float(ScreenHeight() * 0.95));
        const float width = ReadSingle("FullScreenTimeWindowWidth", float(ScreenWidth()));
        PlaceWindow(fullScreen, left, top, true, height, width);
    }

    // The two switches, set one step back: their handlers advance and apply them.
    SampleDots = !ReadBool("SampleDots", false);
    SampleDotsButton_Click();
    FullScreenOn = !ReadBool("FullScreenTimeWindowOn", false);
    FullScreenButton_Click();

    {
        const float left = ReadSingle("MainWindowLeft", float(WindowLeft(this)));
        const float top = ReadSingle("MainWindowTop", float(WindowTop(this)));
        PlaceWindow(this, left, top);
    }

    // The controls ignore values outside their ranges and keep what they show.
    TimeBaseKnob->setKnobValue(ReadLong("TimeBase", 7));
    TriggerKnob->setKnobValue(ReadLong("TriggerThreshold", 0));
    PretriggerSlider->setSliderValue(ReadFraction("PreTrigger", 0.5f));

    QCoreApplication::processEvents();

    // The trigger mode one step back, then its button's handler; norm comes back as auto.
    int32_t mode = ReadLong("TriggerMode", 0);
    if (mode == 1 || mode < 0 || mode > 2)
        mode = 0;
    TriggerMode = (mode + 2) % 3;
    TrigModeButton_Click();

    // The trigger type likewise. Free running has no type to advance, so there the
    // stored type is set as it is and sent to no module.
    int32_t type = ReadLong("TriggerType", 3) & ~int32_t(128);
    if (type < 0 || type > 3)
        type = 3;
    TriggerType = (type + 3) % 4;
    TrigTypeButton_Click();
    if (TriggerMode == 2)
        TriggerType = type;

    // The timebase in force, applied once more: setting the knob to the row it already
    // showed raised no event.
    QString text;
    TimeBaseKnob_KnobXlateValue(float(TimeBaseKnob->KnobValue()), text);
}

void Korvane_Main::SaveScopeSettings()
{
    Write("SkinColour", Platform::LongToText(SkinIndex));
    Write("TimeBase", Platform::LongToText(TimeBaseKnob->KnobValue()));
    Write("TriggerThreshold", Platform::LongToText(TriggerKnob->KnobValue()));
    Write("PreTrigger", Platform::SingleToText(PretriggerSlider->SliderValue()));
    Write("TriggerMode", Platform::LongToText(TriggerMode));
    Write("TriggerType", Platform::LongToText(int64_t(TriggerType) + 128));
    Write("SampleDots", Platform::BoolText(SampleDots));
    if (QWidget *fft = Korvane_FFTForm::Existing()) {
        WriteLength("FFTWindowLeft", WindowLeft(fft));
        WriteLength("FFTWindowTop", WindowTop(fft));
        WriteLength("FFTWindowHeight", WindowHeight(fft));
        WriteLength("FFTWindowWidth", WindowWidth(fft));
    }
    QWidget *stats = Korvane_StatsForm::Existing();
    if (stats) {
        WriteLength("StatsWindowLeft", WindowLeft(stats));
        WriteLength("StatsWindowTop", WindowTop(stats));
    }
    if (QWidget *fullScreen = Korvane_FullScreenTimeForm::Existing()) {
        WriteLength("FullScreenTimeWindowLeft", WindowLeft(fullScreen));
        WriteLength("FullScreenTimeWindowTop", WindowTop(fullScreen));
        WriteLength("FullScreenTimeWindowHeight", WindowHeight(fullScreen));
        WriteLength("FullScreenTimeWindowWidth", WindowWidth(fullScreen));
    }
    Write("FullScreenTimeWindowOn", Platform::BoolText(FullScreenOn));
    if (stats) {
        WriteLength("StatsWindowHeight", WindowHeight(stats));
        WriteLength("StatsWindowWidth", WindowWidth(stats));
    }
    WriteLength("MainWindowLeft", WindowLeft(this));
    WriteLength("MainWindowTop", WindowTop(this));
}
