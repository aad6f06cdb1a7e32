// Start-up: the program begins here, not in a window. The steps run once, in
// order: driver and modules first, then the windows, each window restoring its
// own settings, and the first capture last.
#include "Korvane_EmptyForm.h"
#include "Korvane_FullScreenTimeForm.h"
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "Korvane_SplashForm.h"
#include "ScopeDriver.h"
#include "StartupHelpers.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_StatsForm.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabAbout.h"
#include "panels/Korvane_TabCurs.h"
#include "panels/Korvane_TabData.h"
#include "panels/Korvane_TabHorz.h"
#include "panels/Korvane_TabMath.h"
#include "platform/Platform.h"
#include "platform/ScriptRunner.h"
#include "toolkit/ButtonControl1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScreen>
#include <QSocketNotifier>
#include <csignal>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace Korvane_Global {

namespace {

int g_signalPipe[2] = {-1, -1};
// A close asked for by a signal while start-up is still running waits for its end:
// before that there may be no main window to close, and the tabs that have not restored
// their settings yet would save their defaults over the stored ones.
bool g_startupDone = false;
bool g_closePending = false;

void OnTerminationSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here: the close itself runs on the event loop.
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM close the program the way its close button does.
void InstallTerminationHandlers(QObject *owner)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        notifier->setEnabled(false);
        if (g_startupDone && MainForm)
            MainForm->CloseButton_Click();
        else
            g_closePending = true;
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void EventPass() { QCoreApplication::processEvents(); }

} // namespace

int Main(int argc, char **argv)
{
    Platform::SelectWindowSystem();
    // The command line belongs to the program: it is read as given, before the toolkit
    // could take its own options out of it, and the toolkit is given none of it.
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    static int toolkitArgc = 1;
    static char *toolkitArgv[] = {argv[0], nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    app.setApplicationName(Platform::ProgramName());
    app.setQuitOnLastWindowClosed(false);
    Platform::InstallFontSubstitutes();
    Platform::LoadIconFont();
    ResetState();
    InstallTerminationHandlers(&app);

    // Locals: the name buffers and the issue-text buffer.
    char nameBuffer[101] = {};
    char idBuffer[101] = {};
    uint16_t issueBuffer[50] = {};
    int32_t length = 0;
    int16_t channelsStarted = 0;

    // The whole command line; "DEBUG" alone turns on debug mode.
    CommandLineText = rawArguments.join(QLatin1Char(' '));
    DebugMode = CommandLineText == QLatin1String("DEBUG");
    // The log opens first, so every later step can be traced.
    Log.OpenLog(QStringLiteral("KorvaneX7log.txt"), DebugMode);
    // Banner line with the version.
    Log.PrintLog(QStringLiteral("Starting KorvaneX7 application ") + VersionText());
    // The driver connection and its record length.
    Log.PrintLog(QStringLiteral("Opening driver"));
    Driver = ProductionScopeDriver();
    DriverHandle = Driver->OpenDrvr();
    SampleDepth = ClampSampleDepth(Driver->GetSampleDepth());
    SettingsSuffix.clear();
    // Redraws stay off until the first plot; math rows are always in use.
    SuppressUpdates = true;
    ChannelInUse[5] = ChannelInUse[6] = true;
    Math1Channel = 5;
    Math2Channel = 6;
    for (int c = 1; c <= 4; ++c) {
        ChannelOn[c] = ChannelInvert[c] = ChannelFFT[c] = false;
        CalSourceOn[c] = 0;
    }
    // The driver's issue text, for the log.
    Driver->DrvrIssue(issueBuffer);
    Log.PrintLog(QStringLiteral("Driver issue ") + DriverIssueText(issueBuffer));
    // The platform's own product name stands where a version word would be decoded.
    auto *splash = new Korvane_SplashForm;
    const QString osText = QStringLiteral("Detected O.S.: ") + Platform::OSProductName();
    splash->Label1[4]->setText(osText);
    Log.PrintLog(QStringLiteral("Windows ver ") + osText);
    splash->show();
    EventPass();
    // Fixed colours and tables.
    ChannelColour[5] = 0x4040C0;
    ChannelColour[6] = 0x8080F0;
    TabColour[MathTabSlot] = 0xFF1B76;
    TabColour[DataTabSlot] = 0xFF1B8C;
    TabColour[CursTabSlot] = 0xFF1B56;
    TabColour[HorzTabSlot] = 0xFF1BA1;
    TabColour[AboutTabSlot] = 0x31FF1B;
    TrigModeText = {QStringLiteral("auto"), QStringLiteral("norm"), QStringLiteral("free")};
    IDActive = false;
    TriggerChannel = 1;

    // Tab slots and the main window.
    auto *placeholder = new Korvane_EmptyForm;
    for (int t = 1; t <= LastTabSlot; ++t)
        TabForms[t] = placeholder;
    MainForm = new Korvane_Main;
    MainForm->Form_Initialize();
    {
        QPalette pal = MainForm->palette();
        pal.setColor(QPalette::Window, Platform::ToQColor(0xC0FFFF));
        MainForm->setPalette(pal);
    }

    // Tab windows.
    Log.PrintLog(QStringLiteral("Creating tab forms"));
    static const int32_t channelColours[5] = {0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B};
    for (int n = 1; n <= 4; ++n) {
        auto *tab = new Korvane_Tab1(QString::number(n));
        TabForms[n] = tab;
        ChannelColour[n] = channelColours[n];
        SetTabBackColour(tab);
    }
    auto *math = new Korvane_TabMath;
    TabForms[MathTabSlot] = math;
    SetTabBackColour(math);
    auto *data = new Korvane_TabData;
    TabForms[DataTabSlot] = data;
    SetTabBackColour(data);
    auto *curs = new Korvane_TabCurs;
    TabForms[CursTabSlot] = curs;
    SetTabBackColour(curs);
    auto *horz = new Korvane_TabHorz;
    TabForms[HorzTabSlot] = horz;
    SetTabBackColour(horz);
    auto *about = new Korvane_TabAbout;
    TabForms[AboutTabSlot] = about;
    SetTabBackColour(about);

    // Skin list.
    MainForm->ListSkins(Platform::ProgramFolder() + QStringLiteral("/skins/"));

    // Version text on the about tab and the splash window.
    about->VersionText->setText(VersionText());
    splash->Label1[5]->setText(about->VersionText->text());
    EventPass();

    // Command line.
    ParseCommandLine();

    // Enumeration and product count.
    NumInterfaces = Driver->Enumerate(&ForcedPort, &ForcedChannel);
    Log.PrintLog(QStringLiteral("NumIntsFound is ") + QString::number(NumInterfaces));
    NumScopes = 0;
    for (int i = 1; i <= 4; ++i) {
        length = 0;
        Driver->GetProductName(i, nameBuffer, &length);
        EnumProductName[i] = DriverNameText(nameBuffer, length);
        if (EnumProductName[i] == QLatin1String("KorvaneX7"))
            ++NumScopes;
    }
    Log.PrintLog(QStringLiteral("NumScopesFound is ") + QString::number(NumScopes));

    // Modules exist but none is of the product.
    if (NumScopes == 0 && NumInterfaces > 0)
        Platform::MsgBox(QStringLiteral("This application can only run with KorvaneX7's.") + CRLF +
                         QStringLiteral("Please close this application and replace instrument with KorvaneX7.") +
                         CRLF + QStringLiteral("Starting Application in DEMO Mode..."));

    // The option is checked again: the driver may have changed the values.
    CheckCommandLine();

    // Demonstration fallback.
    DemoMode = NumScopes == 0;
    if (DemoMode)
        Driver->SetDemoMode(1);
    if (DebugMode)
        MainForm->DemoLabel->setText(QStringLiteral("DEBUG MODE !"));
    MainForm->DemoLabel->setVisible(DebugMode || DemoMode);
    if (DemoMode)
        NumScopes = 4;
    Log.PrintLog(QStringLiteral("Getting scope details"));

    // Identity, open and reset.
    channelsStarted = 0;
    for (int n = 1; n <= 4; ++n) {
        if (auto *tab = ChannelTab(n); tab && tab->TrigChanButton)
            tab->TrigChanButton->setButtonFillColor(0xFFFFFF);
        length = 0;
        Driver->GetProductName(n, idBuffer, &length);
        ScopeName[n] = DriverNameText(idBuffer, length);
        length = 0;
        Driver->GetSerialNumber(n, idBuffer, &length);
        ScopeSerial[n] = DriverNameText(idBuffer, length);
        Driver->GetHWRev(n, &ScopeHWRev[n]);
        Driver->GetPortNumber(n, &ScopePort[n]);
        // Joined, not substituted: a name or serial holding "%4" must stay as it is.
        Log.PrintLog(QString::number(n) + QStringLiteral(": Scope data NAME:") + ScopeName[n] +
                     QStringLiteral(" S/N:") + ScopeSerial[n] + QStringLiteral(" REV:") +
                     QString::number(ScopeHWRev[n]) + QStringLiteral(" COM") + QString::number(ScopePort[n]));
        const bool isProduct = ScopeName[n] == QLatin1String("KorvaneX7");
        if (ForcedChannel >= 0 && !DemoMode)
            ChannelInUse[n] = isProduct && n == ForcedChannel && NumScopes > 0;
        else
            ChannelInUse[n] = (isProduct && n <= NumScopes && NumScopes > 0) || DemoMode;
        if (ChannelInUse[n]) {
            ++channelsStarted;
            ChannelInUse[n] = Driver->OpenAndReset(n) != 0;
            Driver->SetTrigMaster(n, 0);
            Driver->SetDetectLine(n, 0, 1);
        }
    }

    // Module count line, then the statistics rows of the channels in use so far.
    if (!DemoMode)
        splash->Label1[2]->setText(QStringLiteral("found %1 x KorvaneX7s").arg(channelsStarted));
    else
        splash->Label1[2]->setText(MainForm->DemoLabel->text() + QStringLiteral(" (4 channels)"));
    Korvane_StatsForm::Instance()->Build();

    // Stack check and channel panel entries.
    CheckStack();

    // Math operators, then the first choice of every math list (only with the master in use).
    math->AddOperatorItems();
    if (ChannelInUse[MasterChannel] && NumScopes > 0)
        math->SelectFirstChoices();
    if (!ChannelInUse[MasterChannel] && !DemoMode) {
        MainForm->DemoLabel->setText(QStringLiteral("No Scopes In Use !"));
        MainForm->DemoLabel->show();
    }
    // The about tab's device list.
    about->KorvaneList->clear();
    for (int n = 1; n <= 4; ++n) {
        if (!ChannelInUse[n])
            continue;
        Driver->GetControllerRev(n, &ScopeControllerRev[n]);
        about->KorvaneList->addItem(Korvane_TabAbout::DeviceLine(n));
    }

    // Module initialisation and calibration values.
    for (int n = 1; n <= 4; ++n) {
        if (!ChannelInUse[n])
            continue;
        splash->Label1[3]->setText(QStringLiteral("starting channel %1...").arg(n));
        EventPass();
        Driver->InitScope(n, n == MasterChannel ? -1 : 0);
        Driver->GetRISBand(n, &RISBandA[n], &RISBandB[n]);
        Driver->GetTriggerDACOffset(n, &TriggerDACOffset[n]);
        Driver->GetRawChannelOffset(n, &RawChannelOffset[n]);
        Driver->GetOffsetDACScale(n, &OffsetDACScale[n]);
        TabForms[n]->RestoreTabSettings();
    }

    // The master module becomes the trigger master and the first trigger channel.
    Driver->SetTrigMaster(MasterChannel, -1);
    horz->TrigChanButton_Click(int16_t(MasterChannel));
    // The about tab's calibration list.
    about->DebugList->clear();
    for (int n = 1; n <= 4; ++n)
        if (ChannelInUse[n])
            about->DebugList->addItem(Korvane_TabAbout::DiagnosticsLine(n));

    // Last line of the splash window.
    splash->Label1[3]->setText(QStringLiteral("starting application..."));
    EventPass();

    // Shaping the tab windows and the main window to their pictures.
    for (int t = 1; t <= LastTabSlot; ++t) {
        TabSlidOut[t] = false;
        if (TabForms[t] != placeholder) {
            Log.PrintLog(QStringLiteral("About to skin ") + TabForms[t]->objectName());
            ShapeTabWindow(t);
        }
    }
    Log.PrintLog(QStringLiteral("About to skin ") + MainForm->objectName());
    ShapeMainWindow();

    // The docking timer keeps the tabs beside the main window from now on; its first
    // tick places them before the main window is shown.
    MainForm->TabTimer->start();
    MainForm->TabTimer_Timer();
    // The data tab's save button takes the data tab's colour.
    data->SaveDataButton->setButtonFillColor(TabColour[DataTabSlot]);

    // The main window appears and takes back its stored settings.
    splash->hide();
    Log.PrintLog(QStringLiteral("Showing main panel & restoring settings from registry"));
    if (QScreen *s = QGuiApplication::primaryScreen())
        MainForm->move(s->availableGeometry().center() - QPoint(MainForm->width() / 2, MainForm->height() / 2));
    MainForm->show();
    MainForm->RestoreScopeSettings();

    // Only the tabs of channels in use are shown.
    Log.PrintLog(QStringLiteral("Showing channel tabs"));
    for (int n = 1; n <= 4; ++n)
        TabForms[n]->setVisible(ChannelInUse[n]);
    Korvane_StatsForm::Instance()->show();
    math->FFTWindowCombo->setCurrentIndex(0);

    // Restore and show the other tabs.
    Log.PrintLog(QStringLiteral("Showing other tabs"));
    math->RestoreTabSettings();
    math->show();
    data->RestoreTabSettings();
    data->show();
    curs->RestoreTabSettings();
    curs->show();
    horz->RestoreTabSettings();
    horz->show();
    about->RestoreTabSettings();
    about->show();

    // The spectrum window's crosshair spans its canvas. Then brought to the front in
    // turn, each above the one before: the full-screen window (created, not shown),
    // the main window, the statistics window and the spectrum window.
    {
        Korvane_FFTForm *fft = Korvane_FFTForm::Instance();
        fft->FFTCursorLineVert.Y1 = 0;
        fft->FFTCursorLineVert.Y2 = Platform::PixelsToTwipsY(fft->height());
        fft->FFTCursorLineHoriz.X1 = 0;
        fft->FFTCursorLineHoriz.X2 = Platform::PixelsToTwipsX(fft->width());
    }
    Korvane_FullScreenTimeForm::Instance()->raise();
    MainForm->raise();
    Korvane_StatsForm::Instance()->raise();
    Korvane_FFTForm::Instance()->raise();
    // Each cursor handle shows exactly when its cursor is switched on.
    for (int k = 0; k < 3; ++k) {
        MainForm->VertCursorHandle[size_t(k)]->setVisible(Korvane_TabCurs::VertCursorEnabled(k));
        MainForm->HorizCursorHandle[size_t(k)]->setVisible(Korvane_TabCurs::HorizCursorEnabled(k));
    }

    // Let the windows settle, then start acquiring.
    EventPass();
    MainForm->RunButton_Click();
    // The handles go to the restored positions, now that the record's period is known.
    for (int k = 0; k < 3; ++k)
        MainForm->MoveVertCursorHandle(k, VertCursorPos[size_t(k)]);
    for (int k = 0; k < 3; ++k)
        MainForm->MoveHorizCursorHandle(k, HorizCursorPos[size_t(k)]);

    // First plot: redraws are allowed from here on.
    SuppressUpdates = false;
    DisplayStale = false;
    MainForm->PlotNow();
    MainForm->Form_Activate();

    // The 250 ms timer and the trigger settings go live.
    MainForm->AutoTriggerTimer->start();
    MainForm->TriggerKnob_Done();
    Log.PrintLog(QStringLiteral("Running scope timer"));
    delete splash;
    g_startupDone = true;
    if (g_closePending)
        MainForm->CloseButton_Click();
    // Automation mode's script, if any, drives the program from here on.
    Platform::StartScript([] { MainForm->CloseButton_Click(); }, [] { return quint64(MainForm->FramesDrawn()); });

    const int rc = app.exec();
    // The close ends the process itself; reaching here means the event loop was left
    // some other way, so the modules and the driver are still closed in order.
    MainForm->CloseButton_Click();
    return rc;
}

} // namespace Korvane_Global
