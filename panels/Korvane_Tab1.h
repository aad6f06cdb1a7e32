// A channel tab: one window class created four times, tags "1".."4".
#pragma once

#include "Korvane_TabForm.h"

#include <QString>

class KnobControl1;
class ButtonControl1;

class Korvane_Tab1 : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_Tab1(const QString &tag, QWidget *parent = nullptr);

    QString Tag;                          // "1".."4": the channel number

    // Scale queries: none of them touches the module.
    float GetVoltsPerDiv();               // includes the probe factor
    float GetVoltsPerADCStep();           // GetVoltsPerDiv x 10 / 127 in single precision
    float GetOffset();                    // the offset knob's value in counts

    void IDButton_Click();
    void RestoreTabSettings() override;

    KnobControl1 *VoltsKnob = nullptr;
    KnobControl1 *OffsetKnob = nullptr;
};
