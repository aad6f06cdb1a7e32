// The main scope window.
#pragma once

#include <QWidget>
#include <cstdint>

class QTimer;
class KnobControl1;
class ButtonControl1;
class SliderControl1;

class Korvane_Main : public QWidget {
    Q_OBJECT
public:
    explicit Korvane_Main(QWidget *parent = nullptr);
    void Form_Initialize();

    // ---- Operations other windows call ----
    // Redraws the record on show (main canvas, full-screen canvas, spectra); returns at once
    // while SuppressUpdates is set.
    void PlotNow();
    // Brings the statistics window to the front.
    void SetDefaultLayering();
    // Gives a knob the fill colour of the skin pixel for `offset`.
    void SetKnobFillColorFromSkin(KnobControl1 *knob, int offset);

    // ---- Timers other windows drive ----
    QTimer *RunTimer = nullptr;          // acquisition tick (interval set by the horizontal tab)
    QTimer *IDTimer = nullptr;           // ends identify after 4 s

    // ---- Acquisition state shared with the trigger and timebase handlers ----
    int32_t AutoArm = 0;
};
