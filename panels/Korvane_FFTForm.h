// The floating spectrum window: the canvas the main window's redraw draws the
// spectra on, a crosshair that follows the mouse over it (a right click locks it
// where it is, another releases it), the read-out of frequency and magnitude at
// the crosshair with every shown spectrum's value in that bin, the scale line,
// the colour key and a button that copies the window to the clipboard. The
// redraw shows and hides the window. One instance, created on first use.
//
// The crosshair position lives in the two lines, in the canvas's units: the
// vertical line's first x is the cursor's bin, the horizontal line's first y its
// height in display units (a dB value v is drawn at v + 24). The lines are drawn
// across the whole canvas, inverting what they cross.
#pragma once

#include <QWidget>
#include <array>

class PlotCanvas;
class QLabel;
class QFrame;
class ButtonControl1;

class Korvane_FFTForm : public QWidget {
    Q_OBJECT
public:
    // The window, created on first use.
    static Korvane_FFTForm *Instance();
    // The window when it has been created, else nullptr.
    static Korvane_FFTForm *Existing();

    struct CursorLine {
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    };

    // ---- Controls ----
    PlotCanvas *Canvas = nullptr;
    CursorLine FFTCursorLineVert;
    CursorLine FFTCursorLineHoriz;
    QLabel *TitleLabel = nullptr;
    QLabel *FFTStatsFreq = nullptr;
    QLabel *FFTStatsMag = nullptr;
    QLabel *OtherInfoLabel = nullptr;
    ButtonControl1 *ClipboardButton = nullptr;
    QFrame *IdentFrame = nullptr;
    std::array<QLabel *, 7> Ch{};          // 1..6: the colour key

    // While set, the crosshair stays where it is.
    bool CursorLocked = false;

    // The acquisition-info line.
    void RefreshAppInfo();
    // The cursor read-out; rewritten after every spectrum plot and every mouse move.
    void Canvas_UpdateStats();

    // ---- Handlers (public so that tests drive them as the mouse would) ----
    void Canvas_MouseDown(int Button, int Shift, float X, float Y);
    void Canvas_MouseMove(int Button, int Shift, float X, float Y);
    void ClipboardButton_Click();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    explicit Korvane_FFTForm(QWidget *parent = nullptr);
    void Form_Resize();
    int FirstInnerWidth() const;
    Qt::Edges EdgesAt(QPoint p) const;

    QWidget *client = nullptr;       // the inner area inside the sizing border
    Qt::Edges sizing;                // the edges the mouse moves while the border is dragged here
    QPoint sizingFrom;
    QRect sizingStart;
    bool redrawingFromResize = false;
};
