// The cursor tab: the switches of the three time cursors and the three level
// cursors, and the keeping of the switches and the six cursor positions between
// runs. A switch shows or hides its cursor's handle on the main window and
// redraws the plot; the plot, the cursor drag and the statistics window read the
// switches. The positions themselves are the shared tables VertCursorPos
// (seconds from the record start) and HorizCursorPos (counts).
#pragma once

#include "Korvane_TabForm.h"

#include <array>

class TabCheckBox;

class Korvane_TabCurs : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_TabCurs(QWidget *parent = nullptr);

    // Restores the switches and positions; start-up then shows the handles and places them.
    void RestoreTabSettings() override;
    // Saves the switches and positions (at shutdown).
    void Form_Unload() override;

    // Settings section "CursTabSettings" + suffix.
    static QString SettingsSection();

    // What every reader of the switches sees: cursor k (0..2) counts as on when its
    // switch's value is above 0 (the grey value 2 counts as on). Read from the tab in
    // slot 17; while that slot holds no cursor tab every cursor reads as off.
    static bool VertCursorEnabled(int k);
    static bool HorizCursorEnabled(int k);

    // ---- Controls ----
    std::array<TabCheckBox *, 3> HorizCursorEn{};   // "Volts Cursor 1".."3"
    std::array<TabCheckBox *, 3> VertCursorEn{};    // "Time Cursor 1".."3"

    // ---- Handlers ----
    void VertCursorEn_Click(int index);
    void HorizCursorEn_Click(int index);

private:
    void CreateControls();
};
