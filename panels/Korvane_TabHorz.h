// The horizontal tab: trigger channel, trigger delay and update rate.
#pragma once

#include "Korvane_TabForm.h"

#include <cstdint>

class KnobControl1;

class Korvane_TabHorz : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_TabHorz(QWidget *parent = nullptr);

    void RestoreTabSettings() override;
    void DelayKnob_Change();                  // also called after every timebase change
    void TrigChanButton_Click(int16_t channel); // also called by start-up and the channel tabs

    KnobControl1 *DelayKnob = nullptr;
};
