/*
 * Sets the starting values of the shared state and holds the helpers the windows have in common.
 * ResetState has to come before the driver and windows are made, because it sets their pointers to
 * null without deleting anything. The tab lookups read the slots of TabForms and check the class
 * of what they find. Number reading goes through LocaleStringToSingle to LeadingNumber, and the
 * colour helpers choose by a state flag before they set a property or palette.
 */
#include "Korvane_Global.h"

#include "platform/Platform.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabAbout.h"
#include "panels/Korvane_TabCurs.h"
#include "panels/Korvane_TabData.h"
#include "panels/Korvane_TabForm.h"
#include "panels/Korvane_TabHorz.h"
#include "panels/Korvane_TabMath.h"

#include <QLabel>
#include <QLocale>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace Korvane_Global {

void ResetState()
{
    Driver = nullptr;
    DriverHandle = 0;
    SampleDepth = 0;
    OSVersion = 0;
    IsWinXP = false;
    ForcedPort = -2;
    ForcedChannel = -2;
    MasterChannel = 1;
    SettingsAppName = Platform::ProgramName();
    SettingsSuffix.clear();
    NumInterfaces = 0;
    NumScopes = 0;
    DemoMode = false;
    // RunButton_Click uses both numbers as indexes into seven-element tables, so they must lie
    // within 0 to 6.
    Math1Channel = 5;
    Math2Channel = 6;
    for (int i = 0; i <= 4; ++i) {
        EnumProductName[i].clear();
        ScopeName[i].clear();
        ScopeSerial[i].clear();
    }
    ScopePort.fill(0);
    ScopeHWRev.fill(0);
    ScopeControllerRev.fill(0);
    RISBandA.fill(0);
    RISBandB.fill(0);
    TriggerDACOffset.fill(0);
    RawChannelOffset.fill(0);
    OffsetDACScale.fill(0);

    ChannelInUse.fill(false);
    ChannelInUse[5] = ChannelInUse[6] = true;
    ChannelOn.fill(false);
    ChannelInvert.fill(false);
    ChannelBWLimit.fill(false);
    ChannelFFT.fill(false);
    ChannelColour = {0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B, 0x4040C0, 0x8080F0};
    ChannelOffsetPct.fill(0);
    ChannelDCLevel.fill(0);
    DCLevelUpdated = false;
    for (auto &m : NullOffset)
        for (float &r : m)
            r = 0;
    CalSourceOn.fill(0);

    for (auto &row : WaveData)
        for (float &v : row)
            v = 0;
    for (auto &row : FFTData)
        for (float &v : row)
            v = 0;
    StoppedWaveData.clear();
    VoltsPerDivAtStop.fill(0);
    OffsetAtStop.fill(0);
    SamplePeriodAtStop = 1.0;

    Running = false;
    TriggerChannel = 1;
    TriggerMode = 0;
    TriggerType = 3;
    // Fits TriggerMode 0: RunButton_Click also sets -1 for every mode but 1.
    TrigStatus = -1;
    RISMode = false;
    RollMode = false;
    HorizStretch = 1.0;
    StopRescale = 1.0;
    SampleDots = false;
    DisplayStale = false;
    SuppressUpdates = true;
    IDActive = false;
    IDChannel = 0;
    TriggerDelay = 0;
    DelayActive = false;
    VertCursorPos.fill(0);
    HorizCursorPos.fill(0);
    VertCursorOn.fill(false);
    HorizCursorOn.fill(false);
    ViewXMin = ViewXMax = ViewYMin = ViewYMax = 0;

    TrigModeText = {QStringLiteral("auto"), QStringLiteral("norm"), QStringLiteral("free")};
    // Slots 0 to 14 stay at 0 here; only the five named tabs get a colour.
    TabColour.fill(0);
    TabColour[MathTabSlot] = 0xFF1B76;
    TabColour[DataTabSlot] = 0xFF1B8C;
    TabColour[CursTabSlot] = 0xFF1B56;
    TabColour[HorzTabSlot] = 0xFF1BA1;
    TabColour[AboutTabSlot] = 0x31FF1B;

    MainForm = nullptr;
    TabForms.fill(nullptr);
    TabSlidOut.fill(false);
}

Korvane_Tab1 *ChannelTab(int channel)
{
    // The range is checked before the table is read, as channel 20 would run past its end.
    // qobject_cast then gives null for an empty slot or a window of another class.
    return channel >= 1 && channel <= 4 ? qobject_cast<Korvane_Tab1 *>(TabForms[size_t(channel)]) : nullptr;
}
Korvane_TabMath *MathTab() { return qobject_cast<Korvane_TabMath *>(TabForms[MathTabSlot]); }
Korvane_TabData *DataTab() { return qobject_cast<Korvane_TabData *>(TabForms[DataTabSlot]); }
Korvane_TabCurs *CursTab() { return qobject_cast<Korvane_TabCurs *>(TabForms[CursTabSlot]); }
Korvane_TabHorz *HorzTab() { return qobject_cast<Korvane_TabHorz *>(TabForms[HorzTabSlot]); }
Korvane_TabAbout *AboutTab() { return qobject_cast<Korvane_TabAbout *>(TabForms[AboutTabSlot]); }

// Reads the leading number of a text written with '.' as the decimal sign:
// leading blanks skipped, reading stops at the first character that cannot
// continue a number, 0 when there is none.
static double LeadingNumber(const QString &text)
{
    // The loops need no length check because the array ends in a zero byte, which matches none of
    // their characters. " -1.5e3ms" yields -1500, "2.5V" yields 2.5.
    const QByteArray a = text.toLatin1();
    const char *p = a.constData();
    while (*p == ' ' || *p == '\t')
        ++p;
    const char *start = p;
    if (*p == '+' || *p == '-')
        ++p;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        ++p;
        digits = true;
    }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            ++p;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    const char *mantEnd = p;
    // The exponent counts only if a digit follows: "5E-05" is taken whole, while "3em" stops at 3.
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9')
                ++q;
            mantEnd = q;
        }
    }
    // Copied so that the converter sees the text end right after the number.
    const std::string num(start, size_t(mantEnd - start));
    return Platform::CStrToDouble(num.c_str());
}

float LocaleStringToSingle(const QString &text)
{
    const QChar d = Platform::DecimalSign();
    if (text.contains(d)) {
        bool ok = false;
        // The whole text must parse here, group separators included: "1,234.5" is 1234.5 where '.'
        // is the decimal sign. A trailing unit makes it fail, and the leading number is read
        // instead.
        const double v = QLocale().toDouble(text.trimmed(), &ok);
        if (ok)
            return float(v);
        return float(LeadingNumber(QString(text).replace(d, QLatin1Char('.'))));
    }
    if (text.contains(QLatin1Char('.')))
        return float(LeadingNumber(text));
    // Reached only when ',' is not the local decimal sign, so "1,5" saved under another locale
    // still reads 1.5; by the same rule "1,234" reads 1.234.
    if (text.contains(QLatin1Char(',')))
        return float(LeadingNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.'))));
    // A stored whole number or exponent form without a decimal sign ("25", "5E-05")
    // is still that number; reading it as 0 would lose whole-number positions.
    return float(LeadingNumber(text));
}

QString FormatTimeValue(double t)
{
    // The unit is chosen by size without the sign, so -0.0025 becomes -2.5 in ms, and 0 is shown
    // in ns. The limits belong to the larger unit: 0.001 is 1 ms.
    const double a = std::fabs(t);
    if (a < 0.000001)
        return Platform::Format(t * 1e9, QStringLiteral("0.0ns"));
    if (a < 0.001)
        return Platform::Format(t * 1e6, QStringLiteral("0.000us"));
    if (a < 1)
        return Platform::Format(t * 1000, QStringLiteral("0.000ms"));
    return Platform::Format(t, QStringLiteral("0.000s"));
}

static void SetColourProperty(QObject *control, const char *name, int32_t colour)
{
    if (!control)
        return;
    // setProperty on a widget that lacks the property would merely attach a new one and change
    // nothing on screen; hence the palette below.
    if (control->property(name).isValid()) {
        control->setProperty(name, QVariant::fromValue<int>(colour));
        return;
    }
    if (auto *w = qobject_cast<QWidget *>(control)) {
        QPalette pal = w->palette();
        const QColor c = Platform::ToQColor(uint32_t(colour));
        if (qstrcmp(name, "ForeColor") == 0) {
            pal.setColor(QPalette::WindowText, c);
            pal.setColor(QPalette::Text, c);
            pal.setColor(QPalette::ButtonText, c);
        } else {
            pal.setColor(QPalette::Window, c);
            pal.setColor(QPalette::Base, c);
            pal.setColor(QPalette::Button, c);
            // A label paints no background without this. Korvane_Main turns it off again for
            // AcqModeLabel, after its SetColorsByState call; the other order would undo that.
            w->setAutoFillBackground(true);
        }
        w->setPalette(pal);
    }
}

void SetButtonFillColorByState(QObject *control, bool state, int32_t colourTrue, int32_t colourFalse)
{
    if (control)
        control->setProperty("ButtonFillColor", QVariant::fromValue<int>(state ? colourTrue : colourFalse));
}

void SetButtonCaptionByState(QObject *control, bool state, const QString &captionTrue, const QString &captionFalse)
{
    if (control)
        control->setProperty("ButtonCaption", state ? captionTrue : captionFalse);
}

void SetColorsByState(QObject *control, bool state, int32_t foreTrue, int32_t backTrue, int32_t foreFalse,
                      int32_t backFalse)
{
    SetColourProperty(control, "ForeColor", state ? foreTrue : foreFalse);
    SetColourProperty(control, "BackColor", state ? backTrue : backFalse);
}

QString VersionText() { return QStringLiteral("Ver2.0.6"); }

QString GetAppInfoText()
{
    // The about tab's VersionText caption, which start-up sets to the same text.
    QString version = VersionText();
    if (Korvane_TabAbout *about = AboutTab(); about && about->VersionText)
        version = about->VersionText->text();
    // The time is taken at each call, so callers must ask again to bring it up to date.
    return SettingsAppName + QLatin1Char(' ') + version + QStringLiteral(".  DATA ACQUIRED AT: ") + GeneralDateTimeText();
}

} // namespace Korvane_Global
