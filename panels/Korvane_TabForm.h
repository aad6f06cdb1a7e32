// The common frame of the nine tab windows docked beside the main window: a
// borderless window of 2100 x 3885 twips whose background picture (Image2) gives
// it its shape, a grip strip (Image1) along its right edge carrying the tab's name
// (TabName), and the tab's tag. The tabs only add their own controls.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>

class ButtonControl1;
class KnobControl1;

// The grip strip along a tab's right edge. Presses arrive as mouse-down events
// with the button (1 left, 2 right, 4 middle), the shift state (1 shift, 2 ctrl,
// 4 alt) and the position in twips; the second press of a left-button double
// click arrives as DblClick instead.
class Korvane_TabGrip : public QLabel {
    Q_OBJECT
public:
    explicit Korvane_TabGrip(QWidget *parent = nullptr);
signals:
    void MouseDown(int button, int shift, float x, float y);
    void DblClick();
protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class Korvane_TabForm : public QWidget {
    Q_OBJECT
    // The tag tells the windows of one class apart (automation addresses "Korvane_Tab1#2").
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    // A plain window (the placeholder uses this); tab windows call BuildTabFrame.
    explicit Korvane_TabForm(QWidget *parent = nullptr);

    // What tells the docked tabs apart: the slot table of the tab windows.
    struct SlotFrame {
        QString Tag;             // "1".."9"
        QString Caption;         // TabName caption
        int NameTopTwips = 0;    // TabName top
        QString GripToolTip;     // Image1 tooltip
    };
    // The channel tabs' slots 1..4 and the other tabs' slots (Korvane_Global.h);
    // any other slot gives an empty frame.
    static SlotFrame FrameForSlot(int slot);
    // The background picture of the tab in a slot (empty when there is none).
    static QString PictureForSlot(int slot);

    static constexpr int WidthTwips = 2100;
    static constexpr int HeightTwips = 3885;
    static constexpr int GripLeftTwips = 1530;
    static constexpr int GripWidthTwips = 585;
    static constexpr int32_t DefaultBackColor = 0xC0FFFF;
    // The tabs' panel colour: their panels, the surround of their small buttons and
    // their knobs' borders.
    static constexpr int32_t PanelColour = 0x98B6BC;
    static constexpr int32_t KnobFillColour = 0xC0C0C0;   // the tabs' knob disks

    QString Tag;                          // the tab's number as text
    int Slot = 0;                         // its slot in TabForms (0 for a plain window)
    QLabel *Image2 = nullptr;             // background picture, stretched over the window
    Korvane_TabGrip *Image1 = nullptr;    // the grip strip
    QLabel *TabName = nullptr;            // the tab's name on the strip

    // The window's back colour (0x00BBGGRR); start-up sets 0xC0FFFF.
    void SetBackColor(int32_t colour);
    int32_t BackColor() const { return backColour; }

    // Every tab restores its settings when start-up asks.
    virtual void RestoreTabSettings() {}
    // Shutdown runs this before it destroys the window: each tab saves its settings.
    virtual void Form_Unload() {}

protected:
    // Makes this window a tab of the given slot: size, picture, grip and name.
    // `picture` is a resource or file path of the 138 x 260 background picture;
    // an empty or missing picture leaves the back colour showing.
    void BuildTabFrame(int slot, const QString &picture);
    // The grip's handlers; the default press toggles the slot's slid-out flag and
    // brings the main window and then the statistics window to the front.
    virtual void Image1_MouseDown(int button, int shift, float x, float y);
    virtual void Image1_DblClick() {}

    // Twips to pixels of this window (15 twips per pixel at 96 dpi).
    static int Px(double twipsX);
    static int Py(double twipsY);
    static QRect TwipsRect(double left, double top, double width, double height);
    // A rectangle given in pixels of a 96 dpi screen (15 twips each), each value
    // converted on its own.
    static QRect At(int x, int y, int w, int h);
    // The look every tab knob shares: grey disk on the panel colour, black markers,
    // whole steps, no limit applied, a zero button; in the given font.
    static void StyleTabKnob(KnobControl1 *knob, const QFont &font);
    // The tabs' small switch buttons: grey on the panel colour, white narrow caption.
    static void StyleTabButton(ButtonControl1 *button, const QString &caption, const QString &tip);

private:
    int32_t backColour = DefaultBackColor;
};
