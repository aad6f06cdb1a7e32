// The math tab: the choices of the two math traces (channel A, operator, channel
// B, on/off, volts/div and ground offset, spectrum switch) and the spectrum
// settings every channel's spectrum uses (plot type and window).
//
// The tab holds no state beside its controls: the math computation and the
// redraw read them through the accessors below, and the math traces' spectrum
// switches live in the shared ChannelFFT table. A math trace's volts/div is one of
// 0.03, 0.3, 3 and 30 with no probe factor. The ratchet only ever raises a math
// range, so the math computation it runs nested (through the volts knob's change
// handler) finds the range already raised and goes no deeper.
//
// List selections keep the behaviour of a plain drop-down list: emptying or
// filling a list selects nothing and runs no handler; only a selection does.
#pragma once

#include "Korvane_TabForm.h"

#include <QString>
#include <array>
#include <cstdint>
#include <utility>

class KnobControl1;
class ButtonControl1;
class Tilt12;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;

class Korvane_TabMath : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_TabMath(QWidget *parent = nullptr);

    // ---- Public operations ----
    void RestoreTabSettings() override;
    float Math1GetOffset();                    // offset knob value, counts -127..127
    float Math2GetOffset();
    float Math1GetVoltsPerADCStep();           // Math1GetVoltsPerDiv x 10 / 127
    float Math1GetVoltsPerDiv();
    // Raises math trace 1's range to volts/div A, then to B, where either is above it.
    void Math1RatchetUpVoltsPerDiv(float voltsPerDivA, float voltsPerDivB);
    float Math2GetVoltsPerADCStep();
    float Math2GetVoltsPerDiv();
    void Math2RatchetUpVoltsPerDiv(float voltsPerDivA, float voltsPerDivB);
    void Form_Unload() override;               // saves the settings

    // The same queries by trace number k (1 or 2); any other k reads as trace 1.
    float MathGetVoltsPerDiv(int k);
    float MathGetVoltsPerADCStep(int k);
    float MathGetOffset(int k);
    void MathRatchetUpVoltsPerDiv(int k, float voltsPerDivA, float voltsPerDivB);

    // The volts/div of a math volts knob position: 0.03, 0.3, 3, 30 for 0..3 (the
    // position rounded half to even first), 0 for any other.
    static float MathVoltsPerDivForPosition(float position);

    // ---- Start-up fills the lists ----
    void ClearMathLists();                     // all six lists emptied
    void AddChannelItem(int channel);          // to the A and B lists of both traces
    void AddOperatorItems();                   // "+", "-", "x", "÷" to both operator lists
    void SelectFirstChoices();                 // first item of each of the six lists, in order

    // ---- What the math computation, the redraw and the export read ----
    int MathChannelEnValue(int k) const;       // the check box value 0, 1 or 2 (2 = grayed)
    bool MathOn(int k) const;                  // any value but 0
    // The channel number (1..4) that the selected item of list 0 (A) or 2 (B) of
    // trace k shows; 0 when the list has no selection or the item is no channel.
    int OperandChannel(int k, int list) const;
    QString OperatorText(int k) const;         // the selected operator, empty when none
    KnobControl1 *MathVoltsKnob(int k) const;
    KnobControl1 *MathOffsetKnob(int k) const;
    bool FFTPlotDB() const;                    // option 0 "dB(V) Plot" selected
    QString FFTPlotTypeCaption(int index) const;
    int FFTWindowIndex() const;                // 0..4, the window number for the spectrum
    QString FFTWindowText() const;             // the selected window's name

    // Settings section "MathTabSettings" + suffix.
    static QString SettingsSection();

    // ---- Controls ----
    std::array<QComboBox *, 3> Math1Combo{};   // 0 channel A, 1 operator, 2 channel B
    std::array<QComboBox *, 3> Math2Combo{};
    std::array<QCheckBox *, 3> MathChannelEn{}; // 1..2; 0 unused
    KnobControl1 *Math1VoltsKnob = nullptr;
    KnobControl1 *Math2VoltsKnob = nullptr;
    KnobControl1 *Math1OffsetKnob = nullptr;
    KnobControl1 *Math2OffsetKnob = nullptr;
    std::array<ButtonControl1 *, 2> FFTButton{};
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 2> FFTPlotType{};
    QComboBox *FFTWindowCombo = nullptr;
    std::array<QLabel *, 6> Math1Label{};      // "A", "fn", "B" of each trace
    Tilt12 *Tilt1 = nullptr;
    Tilt12 *Tilt2 = nullptr;
    Tilt12 *Tilt3 = nullptr;
    QFrame *Line1 = nullptr;
    QFrame *Line2 = nullptr;

    // ---- Handlers (public so that tests can drive them as a user would) ----
    void Math1VoltsKnob_KnobXlateValue(int value, QString &text);
    void Math2VoltsKnob_KnobXlateValue(int value, QString &text);
    void Math1OffsetKnob_KnobXlateValue(int value, QString &text);
    void Math2OffsetKnob_KnobXlateValue(int value, QString &text);
    void Math1VoltsKnob_Change();
    void Math2VoltsKnob_Change();
    void Math1OffsetKnob_Change();
    void Math2OffsetKnob_Change();
    void Math1Combo_Click(int index);
    void Math2Combo_Click(int index);
    void FFTPlotType_Click(int index);
    void FFTWindowCombo_Click();
    void MathChannelEn_Click(int index);
    void FFTButton_Click(int index);

    // A stored list index applied as the restore does: a negative number selects the
    // first item of a list that has one, a number below the item count selects that
    // item, anything else (or a text that is no number) keeps the selection.
    static void SetListIndexSafe(QComboBox *list, const QString &stored);

private:
    void CreateControls();
    void ConnectControls();
    void RecomputeAndRedraw();
    void SetStatsRowVisible(int channel, bool shown);
    void SetCheckValue(int k, int value);
    void SetPlotTypeOption(int index, bool value);
    // The knobs with their settings keys, in the order they are restored and saved.
    std::array<std::pair<QString, KnobControl1 *>, 4> KnobKeys() const;
    const std::array<QComboBox *, 3> &Lists(int k) const { return k == 2 ? Math2Combo : Math1Combo; }

    bool listsFilling = false;                 // start-up is changing the items, not the choice
};
