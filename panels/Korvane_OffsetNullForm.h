// The offset-null dialog: measures the residual offset of one channel on one input
// range with the probe tip grounded, and makes it that module's null for the
// range, which the acquisition subtracts from every captured sample.
//
// The channel tabs tell the dialog which channel and range it serves (the texts
// "1".."4" and "0".."2" in the tags of CurrentChanText and CurrentNullText), on
// every range or probe change, so it follows the channel changed last. "apply null"
// clears the null, then waits for two statistics passes: the first may still
// describe a record captured with the old null, the second is taken as the level.
// The channel tab keeps the nulls in the module's calibration store. One modeless
// instance, created on first use.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;
class ButtonControl1;

class Korvane_OffsetNullForm : public QWidget {
    Q_OBJECT
public:
    // The dialog, created on first use.
    static Korvane_OffsetNullForm *Instance();
    // The dialog when it has been created, else nullptr.
    static Korvane_OffsetNullForm *Existing();

    // ---- Controls ----
    QLabel *InstructionsLabel = nullptr;
    ButtonControl1 *ApplyNullButton = nullptr;
    ButtonControl1 *CancelNullButton = nullptr;
    ButtonControl1 *DoneNullButton = nullptr;
    QLabel *CurrentChanText = nullptr;       // property "Tag": the channel "1".."4"
    QLineEdit *CurrentNullText = nullptr;    // property "Tag": the range "0".."2"
    QTimer *WaitForUpdateTimer1 = nullptr;
    QTimer *WaitForUpdateTimer2 = nullptr;

    // The read-out of the null of the channel and range the tags name.
    void OffsetNullFormatString();

    // ---- Handlers ----
    void ApplyNullButton_Click();
    void CancelNullButton_Click();
    void DoneNullButton_Click();
    void WaitForUpdateTimer1_Timer();
    void WaitForUpdateTimer2_Timer();

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    explicit Korvane_OffsetNullForm(QWidget *parent = nullptr);
    bool placed = false;   // shown once: from then on it stays where the user leaves it
    // The channel 1..4 and range 0..2 the tags name; false while they name none.
    bool Target(int &ch, int &range) const;
};
