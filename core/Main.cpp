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

// The command line belongs to the program: it is read as given, before the toolkit
// could take its own options out of it.
QString CommandLineOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.join(QLatin1Char(' '));
}

void PrepareApplication(QApplication &app)
{
    app.setApplicationName(Platform::ProgramName());
    app.setQuitOnLastWindowClosed(false);
    Platform::InstallFontSubstitutes();
    Platform::LoadIconFont();
    ResetState();
    InstallTerminationHandlers(&app);
}

// The log opens first, so every later step can be traced; then the driver connection
// and its record length.
void OpenLogAndDriver()
{
    // "DEBUG" alone turns on debug mode.
    DebugMode = CommandLineText == QLatin1String("DEBUG");
    Log.OpenLog(QStringLiteral("KorvaneX7log.txt"), DebugMode);
    Log.PrintLog(QStringLiteral("Starting KorvaneX7 application ") + VersionText());
    Log.PrintLog(QStringLiteral("Opening driver"));
    Driver = ProductionScopeDriver();
    DriverHandle = Driver->OpenDrvr();
    SampleDepth = ClampSampleDepth(Driver->GetSampleDepth());
    SettingsSuffix.clear();
}

// Redraws stay off until the first plot; math rows are always in use.
void ClearChannelSwitches()
{
    SuppressUpdates = true;
    ChannelInUse[5] = ChannelInUse[6] = true;
    Math1Channel = 5;
    Math2Channel = 6;
    for (int c = 1; c <= 4; ++c) {
        ChannelOn[c] = ChannelInvert[c] = ChannelFFT[c] = false;
        CalSourceOn[c] = 0;
    }
}

void LogDriverIssue()
{
    uint16_t issueBuffer[50] = {};
    Driver->DrvrIssue(issueBuffer);
    Log.PrintLog(QStringLiteral("Driver issue ") + DriverIssueText(issueBuffer));
}

// The platform's own product name stands where a version word would be decoded.
Korvane_SplashForm *ShowSplash()
{
    auto *splash = new Korvane_SplashForm;
    const QString osText = QStringLiteral("Detected O.S.: ") + Platform::OSProductName();
    splash->Label1[4]->setText(osText);
    Log.PrintLog(QStringLiteral("Windows ver ") + osText);
    splash->show();
    EventPass();
    return splash;
}

void FillConstantTables()
{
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
}

// Every tab slot holds the placeholder until its tab is made; then the main window.
Korvane_EmptyForm *CreateMainWindow()
{
    auto *placeholder = new Korvane_EmptyForm;
    for (int t = 1; t <= LastTabSlot; ++t)
        TabForms[t] = placeholder;
    MainForm = new Korvane_Main;
    MainForm->Form_Initialize();
    QPalette pal = MainForm->palette();
    pal.setColor(QPalette::Window, Platform::ToQColor(0xC0FFFF));
    MainForm->setPalette(pal);
    return placeholder;
}

template <class Tab>
void CreateTab(int slot, Tab *tab)
{
    TabForms[size_t(slot)] = tab;
    SetTabBackColour(tab);
}

// The four channel tabs with their trace colours, then the other tabs; none is shown yet.
void CreateTabWindows()
{
    Log.PrintLog(QStringLiteral("Creating tab forms"));
    static const int32_t channelColours[5] = {0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B};
    for (int n = 1; n <= 4; ++n) {
        auto *tab = new Korvane_Tab1(QString::number(n));
        TabForms[n] = tab;
        ChannelColour[n] = channelColours[n];
        SetTabBackColour(tab);
    }
    CreateTab(MathTabSlot, new Korvane_TabMath);
    CreateTab(DataTabSlot, new Korvane_TabData);
    CreateTab(CursTabSlot, new Korvane_TabCurs);
    CreateTab(HorzTabSlot, new Korvane_TabHorz);
    CreateTab(AboutTabSlot, new Korvane_TabAbout);
}

// The version text on the about tab and the splash window.
void ShowVersion(Korvane_SplashForm *splash)
{
    Korvane_TabAbout *about = AboutTab();
    about->VersionText->setText(VersionText());
    splash->Label1[5]->setText(about->VersionText->text());
    EventPass();
}

// Counts the modules whose product name is the program's own; modules of another
// product make the program say so before it falls back to demonstration mode.
void CountProductModules()
{
    NumInterfaces = Driver->Enumerate(&ForcedPort, &ForcedChannel);
    Log.PrintLog(QStringLiteral("NumIntsFound is ") + QString::number(NumInterfaces));
    char nameBuffer[101] = {};
    NumScopes = 0;
    for (int i = 1; i <= 4; ++i) {
        int32_t length = 0;
        Driver->GetProductName(i, nameBuffer, &length);
        EnumProductName[i] = DriverNameText(nameBuffer, length);
        if (EnumProductName[i] == QLatin1String("KorvaneX7"))
            ++NumScopes;
    }
    Log.PrintLog(QStringLiteral("NumScopesFound is ") + QString::number(NumScopes));
    if (NumScopes == 0 && NumInterfaces > 0)
        Platform::MsgBox(QStringLiteral("This application can only run with KorvaneX7's.") + CRLF +
                         QStringLiteral("Please close this application and replace instrument with KorvaneX7.") +
                         CRLF + QStringLiteral("Starting Application in DEMO Mode..."));
}

void FallBackToDemonstration()
{
    DemoMode = NumScopes == 0;
    if (DemoMode)
        Driver->SetDemoMode(1);
    if (DebugMode)
        MainForm->DemoLabel->setText(QStringLiteral("DEBUG MODE !"));
    MainForm->DemoLabel->setVisible(DebugMode || DemoMode);
    if (DemoMode)
        NumScopes = 4;
    Log.PrintLog(QStringLiteral("Getting scope details"));
}

// Reads each module's identity, decides which channels to use and opens and resets
// those; returns how many it tried to open.
int16_t IdentifyAndOpenModules()
{
    char idBuffer[101] = {};
    int16_t channelsStarted = 0;
    for (int n = 1; n <= 4; ++n) {
        if (auto *tab = ChannelTab(n); tab && tab->TrigChanButton)
            tab->TrigChanButton->setButtonFillColor(0xFFFFFF);
        int32_t length = 0;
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
    return channelsStarted;
}

// The module count line, then the statistics rows of the channels in use so far.
void ShowModuleCount(Korvane_SplashForm *splash, int16_t channelsStarted)
{
    if (!DemoMode)
        splash->Label1[2]->setText(QStringLiteral("found %1 x KorvaneX7s").arg(channelsStarted));
    else
        splash->Label1[2]->setText(MainForm->DemoLabel->text() + QStringLiteral(" (4 channels)"));
    Korvane_StatsForm::Instance()->Build();
}

// The math operators, then the first choice of every math list (only with the master
// in use); with the master out of the stack the banner says no scope is in use.
void FillMathChoices()
{
    Korvane_TabMath *math = MathTab();
    math->AddOperatorItems();
    if (ChannelInUse[MasterChannel] && NumScopes > 0)
        math->SelectFirstChoices();
    if (!ChannelInUse[MasterChannel] && !DemoMode) {
        MainForm->DemoLabel->setText(QStringLiteral("No Scopes In Use !"));
        MainForm->DemoLabel->show();
    }
}

void FillDeviceList()
{
    Korvane_TabAbout *about = AboutTab();
    about->KorvaneList->clear();
    for (int n = 1; n <= 4; ++n) {
        if (!ChannelInUse[n])
            continue;
        Driver->GetControllerRev(n, &ScopeControllerRev[n]);
        about->KorvaneList->addItem(Korvane_TabAbout::DeviceLine(n));
    }
}

// Each module in use is initialised and gives its calibration values; then its
// channel tab takes back its settings.
void InitialiseModules(Korvane_SplashForm *splash)
{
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
}

// The master module becomes the trigger master and the first trigger channel.
void MakeMasterTheTriggerChannel()
{
    Driver->SetTrigMaster(MasterChannel, -1);
    HorzTab()->TrigChanButton_Click(int16_t(MasterChannel));
}

void FillDiagnosticsList()
{
    Korvane_TabAbout *about = AboutTab();
    about->DebugList->clear();
    for (int n = 1; n <= 4; ++n)
        if (ChannelInUse[n])
            about->DebugList->addItem(Korvane_TabAbout::DiagnosticsLine(n));
}

// The tab windows (not the placeholder) and then the main window take the shapes of
// their pictures; the main window last, so that its skin stays for the colour sampling.
void ShapeWindows(const Korvane_EmptyForm *placeholder)
{
    for (int t = 1; t <= LastTabSlot; ++t) {
        TabSlidOut[t] = false;
        if (TabForms[t] != placeholder) {
            Log.PrintLog(QStringLiteral("About to skin ") + TabForms[t]->objectName());
            ShapeTabWindow(t);
        }
    }
    Log.PrintLog(QStringLiteral("About to skin ") + MainForm->objectName());
    ShapeMainWindow();
}

// The docking timer keeps the tabs beside the main window from now on; its first tick
// places them before the main window is shown.
void StartDocking()
{
    MainForm->TabTimer->start();
    MainForm->TabTimer_Timer();
    // The data tab's save button takes the data tab's colour.
    DataTab()->SaveDataButton->setButtonFillColor(TabColour[DataTabSlot]);
}

// The main window appears in the middle of the screen and takes back its stored settings.
void ShowMainWindow(Korvane_SplashForm *splash)
{
    splash->hide();
    Log.PrintLog(QStringLiteral("Showing main panel & restoring settings from registry"));
    if (QScreen *s = QGuiApplication::primaryScreen())
        MainForm->move(s->availableGeometry().center() - QPoint(MainForm->width() / 2, MainForm->height() / 2));
    // The floating windows' first places beside it, where a first run shows them; the
    // restore below gives back the places they were left at.
    Korvane_FFTForm::Instance();
    MainForm->PlaceFloatingWindows();
    MainForm->show();
    MainForm->RestoreScopeSettings();
}

// Only the tabs of channels in use are shown; then the statistics window.
void ShowChannelTabs()
{
    Log.PrintLog(QStringLiteral("Showing channel tabs"));
    for (int n = 1; n <= 4; ++n)
        TabForms[n]->setVisible(ChannelInUse[n]);
    Korvane_StatsForm::Instance()->show();
    MathTab()->FFTWindowCombo->setCurrentIndex(0);
}

void RestoreAndShowOtherTabs()
{
    Log.PrintLog(QStringLiteral("Showing other tabs"));
    for (int slot : {MathTabSlot, DataTabSlot, CursTabSlot, HorzTabSlot, AboutTabSlot}) {
        TabForms[size_t(slot)]->RestoreTabSettings();
        TabForms[size_t(slot)]->show();
    }
}

// The spectrum window's crosshair spans its canvas. Then brought to the front in turn,
// each above the one before: the full-screen window (created, not shown), the main
// window, the statistics window and the spectrum window.
void StackFloatingWindows()
{
    Korvane_FFTForm *fft = Korvane_FFTForm::Instance();
    fft->FFTCursorLineVert.Y1 = 0;
    fft->FFTCursorLineVert.Y2 = Platform::PixelsToTwipsY(fft->height());
    fft->FFTCursorLineHoriz.X1 = 0;
    fft->FFTCursorLineHoriz.X2 = Platform::PixelsToTwipsX(fft->width());
    Korvane_FullScreenTimeForm::Instance()->raise();
    MainForm->raise();
    Korvane_StatsForm::Instance()->raise();
    Korvane_FFTForm::Instance()->raise();
}

// Each cursor handle shows exactly when its cursor is switched on.
void ShowCursorHandles()
{
    for (int k = 0; k < 3; ++k) {
        MainForm->VertCursorHandle[size_t(k)]->setVisible(Korvane_TabCurs::VertCursorEnabled(k));
        MainForm->HorizCursorHandle[size_t(k)]->setVisible(Korvane_TabCurs::HorizCursorEnabled(k));
    }
}

// Let the windows settle, then start acquiring; the handles go to the restored
// positions, now that the record's period is known.
void StartAcquisition()
{
    EventPass();
    MainForm->RunButton_Click();
    for (int k = 0; k < 3; ++k)
        MainForm->MoveVertCursorHandle(k, VertCursorPos[size_t(k)]);
    for (int k = 0; k < 3; ++k)
        MainForm->MoveHorizCursorHandle(k, HorizCursorPos[size_t(k)]);
}

// The first plot: redraws are allowed from here on. Then the 250 ms timer and the
// trigger settings go live.
void FirstPlotAndTimers()
{
    SuppressUpdates = false;
    DisplayStale = false;
    MainForm->PlotNow();
    MainForm->Form_Activate();
    MainForm->AutoTriggerTimer->start();
    MainForm->TriggerKnob_Done();
    Log.PrintLog(QStringLiteral("Running scope timer"));
}

} // namespace

int Main(int argc, char **argv)
{
    // First of all, before anything writes a file: the toolkit may write caches as it starts.
    Platform::TreatFileSizeLimitAsWriteError();
    Platform::SelectWindowSystem();
    CommandLineText = CommandLineOf(argc, argv);
    // The toolkit is given none of the command line.
    static int toolkitArgc = 1;
    static char *toolkitArgv[] = {argv[0], nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    PrepareApplication(app);

    // Driver connection and modules.
    OpenLogAndDriver();
    ClearChannelSwitches();
    LogDriverIssue();
    Korvane_SplashForm *splash = ShowSplash();
    FillConstantTables();
    const Korvane_EmptyForm *placeholder = CreateMainWindow();
    CreateTabWindows();
    MainForm->ListSkins(Platform::ProgramFolder() + QStringLiteral("/skins/"));
    ShowVersion(splash);
    ParseCommandLine();
    CountProductModules();
    // The option is checked again: the driver may have changed the values.
    CheckCommandLine();
    FallBackToDemonstration();
    ShowModuleCount(splash, IdentifyAndOpenModules());
    CheckStack();
    FillMathChoices();
    FillDeviceList();
    InitialiseModules(splash);
    MakeMasterTheTriggerChannel();
    FillDiagnosticsList();
    splash->Label1[3]->setText(QStringLiteral("starting application..."));
    EventPass();

    // Windows and the first run.
    ShapeWindows(placeholder);
    StartDocking();
    ShowMainWindow(splash);
    ShowChannelTabs();
    RestoreAndShowOtherTabs();
    StackFloatingWindows();
    ShowCursorHandles();
    StartAcquisition();
    FirstPlotAndTimers();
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
