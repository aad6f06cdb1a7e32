// Round push button with a sunken ring, a raised bevel and a centred caption.
// Click is raised at the release of any mouse button after a press that stayed
// on the button; Init when the button is first shown.
#pragma once

#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

class PropertyBag;

// A setter takes effect on its field at once, while the screen follows later from m_timer1, so a
// getter can be ahead of what is shown.
class ButtonControl1 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ButtonVisible READ ButtonVisible WRITE setButtonVisible)
    Q_PROPERTY(int ButtonFillColor READ ButtonFillColor WRITE setButtonFillColor)
    Q_PROPERTY(int ButtonBackColor READ ButtonBackColor WRITE setButtonBackColor)
    Q_PROPERTY(int ButtonForeColor READ ButtonForeColor WRITE setButtonForeColor)
    Q_PROPERTY(int ButtonDepth READ ButtonDepth WRITE setButtonDepth)
    Q_PROPERTY(int ButtonCaptionNudgeX READ ButtonCaptionNudgeX WRITE setButtonCaptionNudgeX)
    Q_PROPERTY(int ButtonCaptionNudgeY READ ButtonCaptionNudgeY WRITE setButtonCaptionNudgeY)
    Q_PROPERTY(QString ButtonCaption READ ButtonCaption WRITE setButtonCaption)
    Q_PROPERTY(bool ButtonSunk READ ButtonSunk WRITE setButtonSunk)
    Q_PROPERTY(QFont ButtonFont READ ButtonFont WRITE setButtonFont)

public:
    explicit ButtonControl1(QWidget *parent = nullptr);
    ~ButtonControl1() override;

    bool ButtonVisible() const { return m_visible; }
    void setButtonVisible(bool v);
    int ButtonFillColor() const { return m_fillColor; }
    void setButtonFillColor(int c);
    int ButtonBackColor() const { return m_backColor; }
    void setButtonBackColor(int c);
    int ButtonForeColor() const { return m_foreColor; }
    void setButtonForeColor(int c);
    int ButtonDepth() const { return m_depth; }
    void setButtonDepth(int d);
    int ButtonCaptionNudgeX() const { return m_nudgeX; }
    void setButtonCaptionNudgeX(int v);
    int ButtonCaptionNudgeY() const { return m_nudgeY; }
    void setButtonCaptionNudgeY(int v);
    QString ButtonCaption() const { return m_caption; }
    void setButtonCaption(const QString &c);
    bool ButtonSunk() const { return m_sunk; }
    void setButtonSunk(bool v);
    QFont ButtonFont() const { return m_captionFont; }
    void setButtonFont(const QFont &f);

    void Refresh();

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // Turns false as soon as the pointer is seen outside the button, even with the mouse button
    // still held.
    bool Pressed() const { return m_pressed; }
    // Pen width of the bevel for the current pressed state (0 when none is drawn).
    int BevelWidth() const;

signals:
    void Click();
    void Init();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void Layout();
    // Schedules a paint or, with m_visible false, cancels the one that is due.
    void PaintRequest();
    void Timer1_Timer();
    void DrawButton(class QPainter &p) const;

    // False leaves the widget in its parent but makes paintEvent draw nothing.
    bool m_visible = true;
    // Held as plain ints and turned into QColor at each paint.
    int m_fillColor = int(0x8000000F), m_backColor = int(0x8000000F), m_foreColor = int(0x8000000F);
    // The nudges are pixels added to the centred caption position, positive to the right and down.
    int m_depth = 2, m_nudgeX = 0, m_nudgeY = 0;
    QString m_caption;
    bool m_sunk = true;
    QFont m_captionFont;

    // m_drawing is true during the repaint in Timer1_Timer; m_initRaised stays true once Init has
    // gone out.
    bool m_pressed = false, m_drawing = false, m_initRaised = false;
    // Half the size, rounded down, less one: a width of 40 gives 19. paintEvent works them out
    // again, so they fit the current size.
    double m_centreX = 0, m_centreY = 0;
    // Single-shot; while it runs, a paint is due.
    QTimer m_timer1;
};
