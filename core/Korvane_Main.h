// The main scope window: borderless, shaped by its skin picture; holds the run
// controls, timebase, trigger controls, the plot and the timers that drive
// acquisition. Controls are members named as everywhere else in the program (and
// as the automation script addresses them); handlers are Control_Event member
// functions connected to the controls' signals. Public is what start-up and the
// other windows use; the rest is the window's own.
#pragma once

#include "CursorBar.h"
#include "WindowPlacement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QTimer;
class QLabel;
class QLineEdit;
class QComboBox;
class KnobControl1;
class ButtonControl1;
class SliderControl1;
class PlotCanvas;
struct GraphArgs;

class Korvane_Main : public QWidget {
    Q_OBJECT
    // Tests observe the state machine and the window's own state, and raise its
    // timers' events, through this one class (tests/support/MainWindowProbe.h).
    friend class MainWindowProbe;

public:
    explicit Korvane_Main(QWidget *parent = nullptr);
    ~Korvane_Main() override;

    // The window's creation event: the initial acquisition and window state.
    void Form_Initialize();

    // ================= Controls other windows reach =================
    QLabel *Image1 = nullptr;                 // skin picture covering the window; start-up shapes the window to it
    QLabel *DemoLabel = nullptr;              // "Demo Mode !", "DEBUG MODE !", "No Scopes In Use !" (start-up)
    KnobControl1 *TimeBaseKnob = nullptr;     // the full-screen window's settings line shows its text
    PlotCanvas *MainPlotCanvas = nullptr;     // the math tab prints its warning on it
    std::array<QLabel *, 7> ChGroundLabel{};  // 1..6, on MainPlotCanvas; the math tab shows its markers
    // Cursor handles on the cursor bars (Korvane_Main_Cursors.cpp); start-up and the
    // cursor tab show and hide them.
    std::array<CursorHandle *, 3> VertCursorHandle{};
    std::array<CursorHandle *, 3> HorizCursorHandle{};
    QTimer *RunTimer = nullptr;               // acquisition tick (the horizontal tab sets its interval)
    QTimer *AutoTriggerTimer = nullptr;       // 250 ms: frame rate, statistics, auto-trigger counters (started by start-up)
    QTimer *TabTimer = nullptr;               // 50 ms tab docking (started by start-up)
    QTimer *IDTimer = nullptr;                // 4000 ms: ends identify (started by a channel tab)
    // The full-screen window's canvas, drawn while the full-screen window is open; set
    // by that window when it is created, with the operation that refreshes its
    // information line.
    PlotCanvas *FullScreenCanvas = nullptr;
    void (*FullScreenRefreshAppInfo)() = nullptr;

    // ================= Operations start-up and other windows call =================
    // The acquisition tick (Korvane_Main_Acquisition.cpp).
    void RunTimer_Timer();
    // Starts or stops the acquisition.
    void RunButton_Click();
    // Starts the acquisition timer (again), or sets its interval, restarting it
    // when it runs; the docking timer restarts with it.
    void StartRunTimer();
    void SetRunTimerInterval(int ms);
    // The trigger knob's done event: the trigger level goes to the modules.
    void TriggerKnob_Done();
    // The pretrigger slider's change: the pretrigger goes to the modules.
    void PretriggerSlider_Change();
    // Redraws the record on show (main canvas, full-screen canvas, spectra); returns at once
    // while SuppressUpdates is set. Reads the cursor tab's switches (Korvane_TabCurs) and the
    // math tab's spectrum plot type and window (without a math tab: dB plot, window 0); a cursor
    // tab that is not there yet reads as cursors off.
    void PlotNow();
    // Computes the math traces, rows 5 and 6 of WaveData (Korvane_Main_Math.cpp).
    void DoMaths();
    // Place a cursor's handle for a time (seconds from the record start) or a level
    // (counts); nothing happens while that cursor is switched off on the cursor tab.
    void MoveVertCursorHandle(int32_t index, double time);
    void MoveHorizCursorHandle(int32_t index, double level);
    // Brings the statistics window to the top.
    void SetDefaultLayering();
    void Form_Activate();
    // The docking tick: keeps the tab windows beside this window.
    void TabTimer_Timer();
    // A floating window's first place, while it has none of its own: beside this window
    // and its docked tabs (slid out or not), on this window's screen, clear of the
    // `avoid` windows; the sides are tried in the order given (PlaceBeside).
    void PlaceBeside(QWidget *window, const QList<Korvane_Global::Side> &sides,
                     const QList<const QWidget *> &avoid) const;
    // Start-up: the statistics window to the left, the spectrum window below. The
    // settings restore then gives back the places the user left them at.
    void PlaceFloatingWindows();
    // The main window's own settings section ("ScopeSettings" + SettingsSuffix): read and
    // applied once at start-up (Korvane_Main_Settings.cpp).
    void RestoreScopeSettings();
    // Closes the program: settings saved, modules and driver closed, process ended.
    void CloseButton_Click();
    // Skins (Korvane_Main_Skins.cpp). Lists the folder's skin files into SkinFiles and
    // SkinColourList; hides the picker when there is none.
    void ListSkins(const QString &folder);
    void SkinColourImage_Click();
    // Applies the skin SkinIndex (-1: the picture in place) and colours the controls from it.
    void SetControlColorsToMatchSkin();
    // Colour 0x00BBGGRR of pixel (x, y) of SkinDIB, -1 outside it.
    int32_t GetDIBPixel(double x, double y) const;

    // The status box's text and colour as shown.
    QString TriggerStatusText() const;
    int32_t TriggerStatusColour() const;
    // Records drawn since start-up (FrameCount starts again every 250 ms): automation
    // scripts wait on it (`waitfor MS frames N`).
    uint64_t FramesDrawn() const { return FramesDrawnCount; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // ================= Controls =================
    // Frame (docking anchor, frame buttons)
    QLabel *TabSliderAnchorImage = nullptr;   // docking anchor of the tab windows (no picture)
    ButtonControl1 *CloseButton = nullptr;
    ButtonControl1 *MinimiseButton = nullptr;
    ButtonControl1 *MinimiseMostlyButton = nullptr;
    ButtonControl1 *FullScreenButton = nullptr;
    ButtonControl1 *UsersGuideButton = nullptr;

    // Skins (Korvane_Main_Skins.cpp)
    QLabel *SkinColourImage = nullptr;        // steps to the next skin
    QComboBox *SkinColourList = nullptr;      // skin names (never shown); each entry's data is its file name
    QStringList SkinFiles;                    // file list of the skins folder, by name
    QString SkinFolder;                       // the folder SkinFiles lists, ending in a separator

    // Run control
    ButtonControl1 *RunButton = nullptr;
    ButtonControl1 *OnceButton = nullptr;

    // Timebase
    QLabel *AcqModeLabel = nullptr;

    // Trigger
    ButtonControl1 *TrigModeButton = nullptr;
    ButtonControl1 *TrigTypeButton = nullptr;
    KnobControl1 *TriggerKnob = nullptr;
    SliderControl1 *PretriggerSlider = nullptr;
    QLineEdit *TriggerStatusLabel = nullptr;  // one-line status box
    int32_t TriggerStatusDots = 0;            // dot count 0..5 kept with the status box

    // Timers
    QTimer *TriggerLineTimer = nullptr;       // 2000 ms: hides the trigger-level lines
    QTimer *CursTimer = nullptr;              // 10 ms: one redraw after a cursor drag

    // ---- plot refresh and display controls (Korvane_Main_Plot.cpp) ----
    // Creates MainPlotCanvas and the display controls; called by the constructor.
    void CreatePlotControls();
    // The steps of the redraw, in their order.
    void ReadDisplaySettings();
    GraphArgs MainGraphArgs(double period) const;
    bool ComputeSpectra(std::array<bool, 7> &spectrumWanted);
    void DrawSpectra(const std::array<bool, 7> &spectrumWanted);
    // Moves the view marks on the two cursor bars to the given view (record units).
    void PositionWorldLines(const double &XMin, const double &XMax, const double &YTop, const double &YBottom);
    void HorizPanSlider_Change();
    void VertPanSlider_Change();
    void HorizZoomKnob_Change();
    void VertZoomKnob_Change();
    void NormaliseButton_Click();
    void SampleDotsButton_Click();
    void SampleDotsButton_Init();
    SliderControl1 *HorizPanSlider = nullptr;
    SliderControl1 *VertPanSlider = nullptr;
    KnobControl1 *HorizZoomKnob = nullptr;
    KnobControl1 *VertZoomKnob = nullptr;
    ButtonControl1 *NormaliseButton = nullptr;
    ButtonControl1 *SampleDotsButton = nullptr;
    CursorBar *VertCursorBar = nullptr;
    CursorBar *HorizCursorBar = nullptr;
    QWidget *TriggerLine = nullptr;           // on MainPlotCanvas; shown and hidden by the trigger code
    std::array<QWidget *, 2> VertWorldLine{}; // on VertCursorBar
    std::array<QWidget *, 2> HorizWorldLine{};// on HorizCursorBar
    // Spectrum work buffer, overwritten for each channel (the driver's transform works in
    // single precision in place).
    std::array<float, 2048> FFTWork{};
    // Number of completed redraws of the main plot (for tests and the frame counters).
    int64_t PlotCount = 0;
    // ---- end plot refresh ----

    // ---- window frame and tab docking (Korvane_Main_Frame.cpp) ----
    // Connects the frame buttons, the docking timer, the drag by the skin picture and
    // the window's activate and resize events; called by the constructor.
    void CreateFrameHandlers();
    void MinimiseButton_Click();
    void MinimiseMostlyButton_Click();
    // Shows or hides the full-screen window (also run by the settings restore).
    void FullScreenButton_Click();
    void UsersGuideButton_Click();
    void Form_Resize();
    // Both minimise buttons: the main window is minimised and the floating windows
    // leave the view with it (the full-screen window only when fullScreenToo).
    void MinimiseAndPark(bool fullScreenToo);
    // Calls the window's activate and resize handlers from its events.
    class FrameEvents;
    // Pulls a window (twips of its outer rectangle) back onto the primary screen.
    void KeepOnScreen(QWidget *window);
    // Each floating window's Left (twips) before a minimise moved it out of view.
    int32_t StatsParkedLeft = 0;
    int32_t FFTParkedLeft = 0;
    int32_t FullScreenParkedLeft = 0;
    // ---- end window frame ----

    // ---- cursors (Korvane_Main_Cursors.cpp) ----
    // Makes the six handles on the cursor bars and connects the bars; called by the constructor.
    void CreateCursorHandles();
    void VertCursorBar_MouseDown(int Button, int Shift, float X, float Y);
    void VertCursorBar_MouseMove(int Button, int Shift, float X, float Y);
    void VertCursorBar_MouseUp(int Button, int Shift, float X, float Y);
    void HorizCursorBar_MouseDown(int Button, int Shift, float X, float Y);
    void HorizCursorBar_MouseMove(int Button, int Shift, float X, float Y);
    void HorizCursorBar_MouseUp(int Button, int Shift, float X, float Y);
    void CursTimer_Timer();
    float VertDragStartX = 0;                 // pointer X on VertCursorBar at the press, twips
    float HorizDragStartY = 0;                // pointer Y on HorizCursorBar at the press, twips
    // ---- end cursors ----

    // ================= Window-level state =================
    bool RunTimerBusy = false;
    bool TabTimerBusy = false;
    int32_t ShotsPerTick = 1;
    bool CaptureActive = false;
    bool TriggerSeen = false;
    bool AutoTryDone = false;
    int32_t AutoArm = 0;
    int32_t AutoTicks = 0;
    bool WaitingForTrigger = true;
    int32_t RollPos = 0;
    int32_t FrameCount = 0;
    uint64_t FramesDrawnCount = 0;            // FramesDrawn()
    int32_t PassCount = 0;
    static constexpr int32_t PassCountLimit = 2147483647 / 10; // PassCount x 10 fits 32 bits
    int32_t LastFrameRate = 0;                // records drawn per second, last 250 ms period
    bool OncePending = false;
    // A new capture begins at the next tick whatever the master module reports: set by a
    // run start, an automatic trigger try and a timebase change. A module started again
    // leaves the capture it was taking, so a stop and run never waits out an old record.
    bool RestartPending = false;
    // The forced free-run end has gone out for the capture in progress (sent once a capture).
    bool FreeRunForced = false;
    bool FullScreenOn = false;
    int32_t SkinIndex = 0;
    int32_t VertCursorDrag = -1;
    int32_t HorizCursorDrag = -1;
    bool StatsParked = false;
    bool FFTParked = false;
    bool FullScreenParked = false;

    // Timebase handler memory (zero before its first call)
    int32_t LastBaseClock = 0;
    int32_t LastDecimation = 0;
    bool LastRISMode = false;
    int32_t ModeBeforeRIS = 0;

    // Buffers the driver fills in place
    static constexpr int BlockStride = 3072;
    float BlockBuffer[12289] = {};            // module c, sample i at (c - 1) x 3072 + i
    float ShotBuffer[4096] = {};              // one module's RIS shot or roll samples
    float RISPos = 0;
    int32_t RISTag = 0;
    int32_t RISSkip = 0;
    double DemoBuffer[3000] = {};

    // ================= Handlers and private operations =================
    // Run control, demonstration records, the window's timers
    void RunButton_Init();
    void OnceButton_Click();
    void OnceButton_Init();
    void AutoTriggerTimer_Timer();
    void IDTimer_Timer();

    // Timebase: the knob's text event applies the row and names it
    void TimeBaseKnob_KnobXlateValue(float Value, QString &Text);

    // Trigger
    void TrigModeButton_Click();
    void TrigTypeButton_Click();
    void TriggerKnob_Change();
    void TriggerLineTimer_Timer();
    void MainPlotCanvas_MouseDown(int Button, int Shift, float X, float Y);
    // Shows or hides the trigger-level line of the main plot and, when that window has
    // been made, of the full-screen window.
    void SetTriggerLinesVisible(bool visible);

    void SetKnobFillColorFromSkin(KnobControl1 *knob, int32_t offset);
    // Written once at close (Korvane_Main_Settings.cpp).
    void SaveScopeSettings();
    // A window's stored place, and its size when given, then back onto the screen.
    void PlaceWindow(QWidget *window, float left, float top, bool sized = false, float height = 0, float width = 0);

    // The status box text and colour.
    void SetTriggerStatus(const QString &text);
    void SetTriggerStatusColour(int32_t colour);

    // Skin colour samplers: each sets one colour role of a control from the skin pixel
    // under the control's centre.
    void ConnectSkinPicker();
    int32_t SkinSample(const QWidget *control) const;
    void SetBackColorFromSkin(QWidget *control);
    void SetButtonBackColorFromSkin(ButtonControl1 *button);
    void SetButtonFillColorFromSkin(ButtonControl1 *button);
    void SetKnobBorderColorFromSkin(KnobControl1 *knob);
    void SetSliderFillColorFromSkin(SliderControl1 *slider);
    bool LoadSkinPicture(int32_t index);

    // The steps of the acquisition tick (Korvane_Main_Acquisition.cpp), in their order.
    void ReArm();
    void PrepareAutoTriggerTry();
    void RunShot();
    void StartCapture();
    void TryAutomaticTrigger();
    void ReadCompletedCapture();
    void DrawFinishedRecord();
    void WatchCapture();
    void ForceFreeRunEnd();

    void MakeDemoSamples();
    void ReadBlocks();
    void ReadRIS();
    void ReadRoll();
    int32_t ModuleRange(int32_t c) const;
    void EndStartedCaptures();
    void ApplyStatusColour();

    QString StatusText;
    int32_t StatusColour = 0x808080;
};
