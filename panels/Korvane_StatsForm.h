// The floating statistics window: for every channel in use (modules 1..4 and the
// math traces M1, M2) one row of measurements of the record on show (volts/div,
// average, peak-to-peak, frequency) beside one row of cursor read-outs (the volts
// at the three level cursors and the sample under each of the three time cursors).
//
// Start-up makes the rows once (Build); the main window's 250 ms timer refreshes
// them (UpdateStats), recomputing everything from the shared tables, and each
// refresh publishes every channel's DC level for the offset-null dialog. A
// channel dropped from the stack after the rows were made keeps its rows, which
// are then never refreshed. One instance, created on first use.
#pragma once

#include "StatsMeasure.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QFrame;
class QLabel;

class Korvane_StatsForm : public QWidget {
    Q_OBJECT
public:
    // The program's window is Instance(); tests make windows of their own.
    explicit Korvane_StatsForm(QWidget *parent = nullptr);
    // The window, created on first use.
    static Korvane_StatsForm *Instance();
    // The window when it has been created, else nullptr.
    static Korvane_StatsForm *Existing();

    // Shows or hides the two rows of a channel; a channel without rows is left alone.
    void SetVisible(int16_t channel, bool visible);
    // Makes the rows of the channels in use and sizes the window to them.
    void Build();
    // Refreshes every row of a channel in use, shown or not.
    void UpdateStats();

    // ---- Header ----
    std::array<QFrame *, 8> Picture{};       // 1..7
    QFrame *UseAsARuler = nullptr;
    std::array<QLabel *, 12> TitleText{};    // 0..11

    // ---- Rows made by Build (channel 1..6; null where a channel has none) ----
    std::array<QFrame *, 7> ChStats{};                        // n + "ChStats"
    std::array<QFrame *, 7> CursStats{};                      // n + "CursStats"
    std::array<std::array<QLabel *, 6>, 7> ChStatsLabel{};    // [n][1..5]: n + "ChStats_" + k
    std::array<std::array<QLabel *, 7>, 7> CursStatsLabel{};  // [n][1..6]: n + "CursStats_" + k

private:
    void UpdateRow(int n);

    std::array<StatsMeasure::KeptMeasures, 7> Measures;   // per channel 1..6
};
