// The floating spectrum window: the canvas the spectra are drawn on, shown and
// hidden by the main window's redraw. One instance, created on first use.
#pragma once

#include <QWidget>

class PlotCanvas;
class QLabel;

class Korvane_FFTForm : public QWidget {
    Q_OBJECT
public:
    // The window, created on first use.
    static Korvane_FFTForm *Instance();
    // The window when it has been created, else nullptr.
    static Korvane_FFTForm *Existing();

    PlotCanvas *Canvas = nullptr;
    QLabel *OtherInfoLabel = nullptr;

    // The acquisition-info line.
    void RefreshAppInfo();
    // The cursor read-out; rewritten after every spectrum plot.
    void Canvas_UpdateStats();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    explicit Korvane_FFTForm(QWidget *parent = nullptr);
};
