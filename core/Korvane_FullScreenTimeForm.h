// The full-screen window: a second, freely sizable view of the main plot (the
// same record, pan, zoom, cursors and markers, drawn by the main window's PlotNow
// while the window is on), with a line of the current settings, an information
// line, a channel key and a button that copies the window to the clipboard.
//
// It has no caption bar: a left press on the plot drags it, a right press sends
// it behind the other windows so the main window shows again, and a double click
// makes it as wide as the screen and 0.95 of its height. One instance, created on
// first use; it lives until the program ends.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

class ButtonControl1;
class PlotCanvas;
class QFrame;
class QLabel;

class Korvane_FullScreenTimeForm : public QWidget {
    Q_OBJECT
public:
    // The window, created on first use.
    static Korvane_FullScreenTimeForm *Instance();
    // The window when it has been created, else nullptr.
    static Korvane_FullScreenTimeForm *Existing();
    // RefreshAppInfo of the window if it exists (the hook the main window's redraw calls).
    static void RefreshExistingAppInfo();
    ~Korvane_FullScreenTimeForm() override;

    // ---- Controls ----
    PlotCanvas *Canvas = nullptr;             // the plot; holds the ground labels and the trigger line
    std::array<QLabel *, 7> ChGroundLabel{};  // 1..6
    QWidget *TriggerLine = nullptr;
    QLabel *ScopeSettingsLabel = nullptr;     // "HORZ:... VERT: CH1:..."
    QLabel *OtherInfoLabel = nullptr;         // program, version and the time of the data
    ButtonControl1 *ClipboardButton = nullptr;
    QFrame *IdentFrame = nullptr;             // the channel key
    std::array<QLabel *, 7> Ch{};             // 1..6: "1".."4", "M1", "M2"

    // ---- Operations ----
    // The information line: the program, its version and the present date and time.
    void RefreshAppInfo();
    // The settings line from the main window's timebase and the channel tabs' ranges,
    // then the information line.
    void RedrawSettings();

    // ---- Handlers ----
    void Form_Resize();
    void Canvas_MouseDown(int Button, int Shift, float X, float Y);
    void Canvas_DblClick();
    void ClipboardButton_Click();

    // ---- The rules, as pure functions ----
    // One channel as the settings line sees it.
    struct ChannelEntry {
        bool On = false;
        bool InUse = false;
        QString VoltsText;     // the channel tab's volts/div knob text
        bool BWLimit = false;
    };
    // "HORZ:" + timebase text + " VERT:", then " CH<n>:" + volts text (+ "(bw)") for
    // each channel 1..4 that is on and in use.
    static QString SettingsLineText(const QString &timeBaseText, const std::array<ChannelEntry, 5> &channels);

    // Where the resize puts the controls, in twips of the window's inner area; t is
    // the height of one line of the window's font.
    struct Layout {
        double CanvasWidth = 0, CanvasHeight = 0;
        double SettingsTop = 0, InfoTop = 0, ClipboardTop = 0;
        double FrameLeft = 0, FrameTop = 0;
    };
    static Layout ComputeLayout(double innerWidth, double innerHeight, double t, double canvasHeight,
                                double frameWidth, double frameHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit Korvane_FullScreenTimeForm(QWidget *parent = nullptr);
    void BuildIdentFrame();
};
