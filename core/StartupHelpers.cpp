/*
 * Turns the command line into a forced port and channel, lists skin files, tests the modules
 * through their detect lines and shapes the windows, with results kept in variables of
 * Korvane_Global. ParseCommandLine reads its numbers through OptionNumber and leaves the verdict
 * to CheckCommandLine, where -1 means refused and -2 means there was no command line text.
 * MasterChannel is set during parsing and decides which channel CheckStack treats as master, so
 * parsing has to come before the stack check. The shaping functions pass a stored region by
 * reference, which lets SetWindowEffects create it once and reuse it.
 */
#include "StartupHelpers.h"

#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "ScopeDriver.h"
#include "WindowEffects.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabData.h"
#include "panels/Korvane_TabHorz.h"
#include "panels/Korvane_TabMath.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"

#include <QCheckBox>
#include <QDir>
#include <QScreen>
#include <algorithm>
#include <vector>
#include <QLocale>
#include <cmath>
#include <limits>

namespace Korvane_Global {

// A numeric option text as the locale reads numbers, blanks around allowed; only a
// whole number that fits 32 bits is taken.
bool OptionNumber(const QString &text, int32_t &out)
{
    // `out` is written only on success, so a caller's default survives every rejected text.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The user's locale is tried first and the C locale second, so a plain number is still read
    // when the locale's own rules refuse it.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    const double r = std::nearbyint(v);
    // Rounding serves only as a test: 5.5 rounds to 6, differs from itself and is refused, while
    // 12.0 passes. The range is compared as doubles because converting an out-of-range double to
    // int32_t is undefined.
    if (r != v || r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        return false;
    out = int32_t(r);
    return true;
}

void ParseCommandLine()
{
    // The value -2 stays only when the text is empty. That path returns before CheckCommandLine,
    // so starting without options shows no message.
    ForcedPort = -2;
    ForcedChannel = -2;
    MasterChannel = 1;
    Log.PrintLog(QStringLiteral("Command line checking"));
    if (CommandLineText.isEmpty())
        return;
    // From here on there is text, so anything short of a full valid option leaves a -1 behind for
    // CheckCommandLine to report, including text without "/MIS" at all.
    ForcedPort = -1;
    ForcedChannel = -1;
    const int at = CommandLineText.indexOf(QLatin1String("/MIS"));
    if (at >= 0) {
        // For "/MIS12:3" the rest is "12:3" and the colon is at 2, giving "12" and "3". The
        // channel part runs to the end of the text, so anything but blanks after the number makes
        // it fail.
        const QString rest = CommandLineText.mid(at + 4);
        const int colon = rest.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            // A COM port number and a channel of the stack, both whole numbers. A rejected
            // option changes nothing: the port -1 or 0 must not pass for a port, nor
            // 5.5 be taken for 6.
            int32_t port = 0, channel = 0;
            const bool portOk = OptionNumber(rest.left(colon), port) && port >= 1 && port <= 256;
            const bool channelOk = OptionNumber(rest.mid(colon + 1), channel) && channel >= 1 && channel <= 4;
            if (portOk && channelOk) {
                ForcedPort = port;
                ForcedChannel = channel;
                // The forced channel also becomes the master. After a refusal MasterChannel keeps
                // the default 1 and SettingsSuffix is left as it was.
                MasterChannel = ForcedChannel;
                SettingsSuffix = QStringLiteral("_%1:%2").arg(port).arg(channel);
                if (MainForm)
                    MainForm->setWindowTitle(Platform::ProgramName() + SettingsSuffix);
            } else if (portOk) {
                // The port keeps its number; the channel is refused.
                ForcedPort = port;
            }
        }
    }
    CheckCommandLine();
}

void CheckCommandLine()
{
    // One -1 is enough to reject the pair, whereas -2 in both passes.
    if (ForcedPort != -1 && ForcedChannel != -1)
        return;
    if (DebugMode)
        return;
    // Both values are reset together so that no half-accepted option remains in force.
    ForcedPort = -1;
    ForcedChannel = -1;
    const QChar bt(0x60);
    Platform::MsgBox(QStringLiteral("Command line error !") + CRLF + QStringLiteral("Detected: ") + bt + CommandLineText +
                     bt + QStringLiteral(" on the command line.") + CRLF +
                     QStringLiteral("The correct format is `/MISp:c` where p=valid com port# and c=channel# (1..") +
                     QString::number(4) + QStringLiteral(").") + CRLF +
                     QStringLiteral("Example: `KorvaneX7 /MIS5:1` to force com5 on Ch1") + CRLF +
                     QStringLiteral("Example: `KorvaneX7 /MIS12:3` to force com12 on Ch3"));
}

QStringList ListSkinNames(const QString &skinsFolder, QStringList *files)
{
    const QStringList found =
        QDir(skinsFolder).entryList({QStringLiteral("KorvaneX7_skin_*.bmp")}, QDir::Files, QDir::Name);
    // The file list has the same order and length as the returned names, so one index serves both.
    if (files)
        *files = found;
    QStringList names;
    for (const QString &f : found) {
        // "KorvaneX7_skin_Blue.bmp" becomes "Blue": the prefix is cut by its length, then the
        // extension is removed.
        QString n = f.mid(QStringLiteral("KorvaneX7_skin_").size());
        n.remove(QStringLiteral(".bmp"), Qt::CaseSensitive);
        names << n;
    }
    return names;
}

void CheckStack()
{
    auto *horz = HorzTab();
    auto *math = MathTab();
    const QString detachedText =
        QStringLiteral("WARNING:  There may be one or more KorvaneX7s in the stack") + CRLF +
        QStringLiteral("that are not connected to a USB port.  The stack cannot work") + CRLF +
        QStringLiteral("like this.  Please connect all stacked KorvaneX7s to USB ports") + CRLF +
        QStringLiteral("and check the power LED on each is illuminated");
    const QString outsideText =
        QStringLiteral("WARNING:  There may be one or more KorvaneX7s that are not") + CRLF +
        QStringLiteral("in the main stack.  The stack cannot work like this.  Please") + CRLF +
        QStringLiteral("either stack all connected KorvaneX7s or unplug any non-stacked") + CRLF +
        QStringLiteral("scopes from their USB port");
    // All channels get the same detect call, but the reading counts in opposite ways: the master
    // stays in use on a nonzero value, any other channel on zero.
    for (int n = 1; n <= 4; ++n) {
        if (n == MasterChannel) {
            // Channels listed before the master's turn are dropped with the lists.
            if (math)
                math->ClearMathLists();
            if (ChannelInUse[n] && !DemoMode) {
                Driver->SetDetectLine(n, 0, 1);
                // The flag is overwritten with the reading, so the code further down hides the
                // controls of a master that failed.
                ChannelInUse[n] = Driver->GetDetectLine(n) != 0;
                if (!ChannelInUse[n]) {
                    Platform::MsgBox(detachedText);
                    Driver->Close(n);
                }
                Driver->SetDetectLine(n, -1, 0);
            }
        } else if (ChannelInUse[n]) {
            Driver->SetDetectLine(n, 0, 1);
            if (Driver->GetDetectLine(n) != 0) {
                Platform::MsgBox(outsideText);
                // One module outside the stack ends the whole check: all four channels are closed
                // and marked unused, even those that had already passed.
                for (int k = 1; k <= 4; ++k) {
                    Driver->Close(k);
                    ChannelInUse[k] = false;
                }
                return;
            }
        }
        // This runs for unused channels as well, because a button or box shown earlier must
        // disappear.
        if (horz && horz->TrigChanButton[size_t(n)])
            horz->TrigChanButton[size_t(n)]->setButtonVisible(ChannelInUse[n]);
        if (auto *data = DataTab()) {
            QCheckBox *box = data->SaveCh[size_t(n)];
            box->setVisible(ChannelInUse[n]);
            QPalette pal = box->palette();
            pal.setColor(QPalette::Window, Platform::ToQColor(uint32_t(ChannelColour[n])));
            box->setPalette(pal);
        }
        // Entries are added in channel order, and only for channels that are still in use after
        // their own test.
        if (math && ChannelInUse[n])
            math->AddChannelItem(n);
    }
}

void SetTabBackColour(QWidget *tab)
{
    // A widget of another type, or null, fails the cast and is left alone.
    if (auto *t = qobject_cast<Korvane_TabForm *>(tab))
        t->SetBackColor(0xC0FFFF);
}

void ShapeTabWindow(int slot)
{
    // `slot` must be a valid index of both TabForms and TabRegions, since each tab keeps its own
    // region.
    if (auto *tab = qobject_cast<Korvane_TabForm *>(TabForms[size_t(slot)]); tab && tab->Image2)
        SetWindowEffects(tab->Image2, 0xC0FFFF, TabRegions[size_t(slot)]);
}

void ShapeMainWindow()
{
    if (MainForm && MainForm->Image1)
        SetWindowEffects(MainForm->Image1, 0xC0FFFF, MainRegion);
}

} // namespace Korvane_Global
