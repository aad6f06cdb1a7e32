// The horizontal tab: trigger channel, trigger delay and update rate.
#pragma once

#include "Korvane_TabForm.h"

#include <array>
#include <cstdint>

class KnobControl1;
class ButtonControl1;
class SliderControl1;
class Tilt12;
class QFrame;
class QLabel;

class Korvane_TabHorz : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_TabHorz(QWidget *parent = nullptr);

    void RestoreTabSettings() override;
    void Form_Unload() override;               // saves the three settings
    void DelayKnob_Change();                   // also called after every timebase change
    void TrigChanButton_Click(int16_t channel); // also called by start-up and the channel tabs

    // Settings section "HorzTabSettings" + suffix.
    static QString SettingsSection();

    // ---- Controls ----
    std::array<ButtonControl1 *, 5> TrigChanButton{};   // 1..4 ("ch1".."ch4"); 0 unused
    KnobControl1 *DelayKnob = nullptr;
    QLabel *DelayLabel = nullptr;
    SliderControl1 *UpdateRateSlider = nullptr;
    std::array<QFrame *, 3> UpdateRateMarkerLine{};
    std::array<QLabel *, 2> UpdateRateMarkerLabel{};
    Tilt12 *Tilt1 = nullptr;
    Tilt12 *Tilt2 = nullptr;
    Tilt12 *Tilt3 = nullptr;

    // ---- Handlers ----
    void DelayKnob_KnobXlateValue(int value, QString &text);
    void UpdateRateSlider_Change();

protected:
    void Image1_MouseDown(int button, int shift, float x, float y) override;

private:
    void CreateControls();
    void ConnectControls();
};
