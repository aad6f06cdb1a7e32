// A channel tab: one window class created four times, tags "1".."4". Holds the
// channel's range, coupling, probe, offset and display switches, and its settings.
#pragma once

#include "Korvane_TabForm.h"

#include <QString>
#include <array>
#include <cstdint>

class KnobControl1;
class ButtonControl1;
class Tilt12;
class QFrame;
class QGroupBox;
class QRadioButton;
class PictureCanvas;

class Korvane_Tab1 : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_Tab1(const QString &tag, QWidget *parent = nullptr);

    // Tag (the channel number "1".."4") is the base's.

    // Scale queries: none of them touches the module.
    float GetVoltsPerDiv();               // includes the probe factor
    float GetVoltsPerADCStep();           // GetVoltsPerDiv x 10 / 127 in single precision
    float GetOffset();                    // the offset knob's value in counts

    // Toggles identify; the main window's identify timer ends identify through it.
    void IDButton_Click();
    void RestoreTabSettings() override;
    void Form_Unload() override;          // saves the channel's settings (channel in use only)

    // The volts/div of a volts knob position (0..2, rounded half to even), probe factor included.
    float VoltsPerDivForPosition(float position);
    // The channel number from the tag.
    int Channel() const { return channel; }

    // ---- Controls (other windows read and set some of them) ----
    KnobControl1 *VoltsKnob = nullptr;
    KnobControl1 *OffsetKnob = nullptr;
    std::array<QRadioButton *, 3> Coupling{};   // 0 AC, 1 DC, 2 GND
    std::array<QRadioButton *, 2> ProbeType{};  // 0 x1, 1 x10
    QGroupBox *CouplingFrame = nullptr;
    QGroupBox *ProbeFrame = nullptr;
    ButtonControl1 *ChannelOnButton = nullptr;
    ButtonControl1 *TrigChanButton = nullptr;
    ButtonControl1 *BWLimitButton = nullptr;
    ButtonControl1 *CalSourceButton = nullptr;
    ButtonControl1 *IDButton = nullptr;
    ButtonControl1 *FFTButton = nullptr;
    ButtonControl1 *InvertButton = nullptr;
    ButtonControl1 *OffsetNullButton = nullptr;
    QFrame *TriggerChannelLine = nullptr;       // shown only on the trigger channel's tab
    Tilt12 *Tilt1 = nullptr;
    Tilt12 *Tilt2 = nullptr;

    // Settings names.
    QString SettingsSection() const;            // "Channel" + tag + "Settings" + suffix
    static QString CalDataAppName(const QString &serial);  // app name + "_CalData_" + serial
    static bool HasCalibrationStore(const QString &serial);  // a module with a serial number

    // ---- Handlers (public so that tests and other windows can drive them as a user would) ----
    void VoltsKnob_KnobXlateValue(int value, QString &text);
    void OffsetKnob_KnobXlateValue(int value, QString &text);
    void VoltsKnob_Change();
    void OffsetKnob_Change();
    void Coupling_Click(int index);
    void ProbeType_Click(int index);
    void BWLimitButton_Click();
    void FFTButton_Click();
    void InvertButton_Click();
    void ChannelOnButton_Click();
    void CalSourceButton_Click();
    void CalSourceOff();
    void TrigChanButton_Click();
    void OffsetNullButton_Click();
    void LoadOffsetNullDialog();

protected:
    void Image1_MouseDown(int button, int shift, float x, float y) override;
    void Image1_DblClick() override;
    // The canvas that shows the zoom warning: the main plot.
    virtual PictureCanvas *ZoomWarningCanvas();

private:
    void Form_Initialize();
    void CreateControls();
    void ConnectControls();
    void SetTabNameColoursByInvert();
    void RedrawFullScreenSettings();
    void SetStatsRowVisible(bool shown);
    void HideOffsetNullDialog();
    void BringMainAndStatsToFront();
    void PrintZoomWarning(const QString &text);
    void ShowZoomWarningIfZoomed();

    int channel = 0;
};
