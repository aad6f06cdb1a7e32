#include "Korvane_TabCurs.h"

#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "TabCheckBox.h"
#include "TabSettings.h"
#include "platform/Platform.h"

using namespace Korvane_Global;

namespace {

// The switches' fills, cursor 1..3: the same colours as the handles on the main window.
constexpr int32_t CursorColour[3] = {0x004080, 0x0000FF, 0x0080FF};
constexpr int32_t CaptionColour = 0xFFFFFF;
constexpr int SwitchLeft = 120, SwitchWidth = 1335, SwitchHeight = 285;
constexpr int HorizTop[3] = {210, 480, 750};
constexpr int VertTop[3] = {1140, 1410, 1680};

bool ValidIndex(int k) { return k >= 0 && k < 3; }

} // namespace

Korvane_TabCurs::Korvane_TabCurs(QWidget *parent) : Korvane_TabForm(parent)
{
    BuildTabFrame(CursTabSlot, PictureForSlot(CursTabSlot));
    CreateControls();
}

QString Korvane_TabCurs::SettingsSection()
{
    return QStringLiteral("CursTab") + QStringLiteral("Settings") + SettingsSuffix;
}

void Korvane_TabCurs::CreateControls()
{
    TabName->setFont(Platform::MakeFont(QStringLiteral("Arial"), 6.75));
    {
        QPalette pal = TabName->palette();
        pal.setColor(QPalette::WindowText, Platform::ToQColor(CaptionColour));
        TabName->setPalette(pal);
    }

    // The narrow face keeps "Volts Cursor 1" whole within the switch's 1335 twips.
    const QFont font = Platform::MakeFont(QStringLiteral("Arial"), 8.25);
    auto makeSwitch = [&](const QString &name, const QString &caption, int top, int k) {
        auto *box = new TabCheckBox(caption, this);
        box->setObjectName(name);
        box->setGeometry(TwipsRect(SwitchLeft, top, SwitchWidth, SwitchHeight));
        box->setFont(font);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, Platform::ToQColor(uint32_t(CursorColour[k])));
        pal.setColor(QPalette::WindowText, Platform::ToQColor(CaptionColour));
        box->setPalette(pal);
        box->setValue(1);   // checked at design; the restore sets the stored value
        return box;
    };
    for (int k = 0; k < 3; ++k)
        HorizCursorEn[size_t(k)] = makeSwitch(QStringLiteral("HorizCursorEn%1").arg(k),
                                              QStringLiteral("Volts Cursor %1").arg(k + 1), HorizTop[k], k);
    for (int k = 0; k < 3; ++k) {
        VertCursorEn[size_t(k)] = makeSwitch(QStringLiteral("VertCursorEn%1").arg(k),
                                             QStringLiteral("Time Cursor %1").arg(k + 1), VertTop[k], k);
        VertCursorEn[size_t(k)]->setToolTip(QStringLiteral("Enable this time axis cursor"));
    }

    // Hosts connect once the design values are in place.
    for (int k = 0; k < 3; ++k) {
        connect(VertCursorEn[size_t(k)], &TabCheckBox::Click, this, [this, k] { VertCursorEn_Click(k); });
        connect(HorizCursorEn[size_t(k)], &TabCheckBox::Click, this, [this, k] { HorizCursorEn_Click(k); });
    }
}

// ---------------------------------------------------------------- readers

bool Korvane_TabCurs::VertCursorEnabled(int k)
{
    const Korvane_TabCurs *tab = CursTab();
    return tab && ValidIndex(k) && tab->VertCursorEn[size_t(k)]->Value() > 0;
}

bool Korvane_TabCurs::HorizCursorEnabled(int k)
{
    const Korvane_TabCurs *tab = CursTab();
    return tab && ValidIndex(k) && tab->HorizCursorEn[size_t(k)]->Value() > 0;
}

// ---------------------------------------------------------------- switches

void Korvane_TabCurs::VertCursorEn_Click(int index)
{
    if (!ValidIndex(index) || !MainForm)
        return;
    const bool on = VertCursorEn[size_t(index)]->Value() != 0;
    if (CursorHandle *h = MainForm->VertCursorHandle[size_t(index)])
        h->setVisible(on);
    // A handle is only placed while its cursor is on, so one switched on now may
    // still stand where it was when the cursor went off, or where it was made.
    if (on)
        MainForm->MoveVertCursorHandle(index, VertCursorPos[size_t(index)]);
    MainForm->PlotNow();
}

void Korvane_TabCurs::HorizCursorEn_Click(int index)
{
    if (!ValidIndex(index) || !MainForm)
        return;
    const bool on = HorizCursorEn[size_t(index)]->Value() != 0;
    if (CursorHandle *h = MainForm->HorizCursorHandle[size_t(index)])
        h->setVisible(on);
    if (on)
        MainForm->MoveHorizCursorHandle(index, HorizCursorPos[size_t(index)]);
    MainForm->PlotNow();
}

// ---------------------------------------------------------------- settings

void Korvane_TabCurs::RestoreTabSettings()
{
    // A switch value outside 0..2, or one that is not a number, reads as off. A
    // changed value raises the switch's click, which shows or hides its handle.
    const TabSettings::Reader s(SettingsAppName, SettingsSection());
    for (int k = 0; k < 3; ++k)
        VertCursorEn[size_t(k)]->setValue(s.Long(QStringLiteral("VertCursorEn%1").arg(k), 0, 0, 2));
    // Positions come back in single precision, whatever decimal sign they were
    // written with, and also as whole numbers or exponent forms ("50", "1E-05").
    for (int k = 0; k < 3; ++k)
        VertCursorPos[size_t(k)] = double(s.Single(QStringLiteral("VertCursor%1").arg(k), 0.0f));
    for (int k = 0; k < 3; ++k)
        HorizCursorEn[size_t(k)]->setValue(s.Long(QStringLiteral("HorizCursorEn%1").arg(k), 0, 0, 2));
    for (int k = 0; k < 3; ++k)
        HorizCursorPos[size_t(k)] = double(s.Single(QStringLiteral("HorizCursor%1").arg(k), 0.0f));
}

void Korvane_TabCurs::Form_Unload()
{
    const QString app = SettingsAppName, sec = SettingsSection();
    for (int k = 0; k < 3; ++k)
        Platform::SaveSetting(app, sec, QStringLiteral("VertCursorEn%1").arg(k),
                              Platform::LongToText(VertCursorEn[size_t(k)]->Value()));
    for (int k = 0; k < 3; ++k)
        Platform::SaveSetting(app, sec, QStringLiteral("VertCursor%1").arg(k),
                              Platform::DoubleToText(VertCursorPos[size_t(k)]));
    for (int k = 0; k < 3; ++k)
        Platform::SaveSetting(app, sec, QStringLiteral("HorizCursorEn%1").arg(k),
                              Platform::LongToText(HorizCursorEn[size_t(k)]->Value()));
    for (int k = 0; k < 3; ++k)
        Platform::SaveSetting(app, sec, QStringLiteral("HorizCursor%1").arg(k),
                              Platform::DoubleToText(HorizCursorPos[size_t(k)]));
}
