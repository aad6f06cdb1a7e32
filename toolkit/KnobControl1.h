// Rotary knob: a disk with a pointer, marker ticks, a value text, a small
// fine-adjustment bar under the disk and an optional zero button in the middle.
// The value lives in a 16-bit position store of the knob's own; every change of
// that store runs the value-change routine, which raises KnobXlateValue, Change
// and done in that order (no done while a drag is in progress).
#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class ButtonControl1;
class PropertyBag;

class KnobControl1 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int KnobValue READ KnobValue WRITE setKnobValue)
    Q_PROPERTY(int KnobMin READ KnobMin WRITE setKnobMin)
    Q_PROPERTY(int KnobMax READ KnobMax WRITE setKnobMax)
    Q_PROPERTY(int KnobStartAngle READ KnobStartAngle WRITE setKnobStartAngle)
    Q_PROPERTY(int KnobStopAngle READ KnobStopAngle WRITE setKnobStopAngle)
    Q_PROPERTY(int KnobTimeout READ KnobTimeout WRITE setKnobTimeout)
    Q_PROPERTY(int KnobFillColor READ KnobFillColor WRITE setKnobFillColor)
    Q_PROPERTY(int KnobBorderColor READ KnobBorderColor WRITE setKnobBorderColor)
    Q_PROPERTY(int KnobMarkerColor READ KnobMarkerColor WRITE setKnobMarkerColor)
    Q_PROPERTY(int KnobTextColor READ KnobTextColor WRITE setKnobTextColor)
    Q_PROPERTY(int KnobBand1Start READ KnobBand1Start WRITE setKnobBand1Start)
    Q_PROPERTY(int KnobBand1Stop READ KnobBand1Stop WRITE setKnobBand1Stop)
    Q_PROPERTY(int KnobBand1Color READ KnobBand1Color WRITE setKnobBand1Color)
    Q_PROPERTY(bool KnobAnticlock READ KnobAnticlock WRITE setKnobAnticlock)
    Q_PROPERTY(bool KnobZeroButton READ KnobZeroButton WRITE setKnobZeroButton)
    Q_PROPERTY(int KnobZeroButtonValue READ KnobZeroButtonValue WRITE setKnobZeroButtonValue)
    Q_PROPERTY(bool KnobApplyLimit READ KnobApplyLimit WRITE setKnobApplyLimit)
    Q_PROPERTY(int KnobLowerLimit READ KnobLowerLimit WRITE setKnobLowerLimit)
    Q_PROPERTY(int KnobUpperLimit READ KnobUpperLimit WRITE setKnobUpperLimit)
    Q_PROPERTY(QString KnobValueFormat READ KnobValueFormat WRITE setKnobValueFormat)
    Q_PROPERTY(QFont KnobFont READ KnobFont WRITE setKnobFont)
    Q_PROPERTY(QString KnobMarkers READ KnobMarkers WRITE setKnobMarkers)
    Q_PROPERTY(bool KnobValueEditable READ KnobValueEditable WRITE setKnobValueEditable)
    Q_PROPERTY(bool KnobValueQuantized READ KnobValueQuantized WRITE setKnobValueQuantized)
    Q_PROPERTY(int KnobValueAlign READ KnobValueAlign WRITE setKnobValueAlign)
    Q_PROPERTY(bool KnobVisible READ KnobVisible WRITE setKnobVisible)
    Q_PROPERTY(QString KnobXlatedValue READ KnobXlatedValue)

public:
    explicit KnobControl1(QWidget *parent = nullptr);
    ~KnobControl1() override;

    int KnobValue() const;
    void setKnobValue(int v);
    int KnobMin() const { return m_min; }
    void setKnobMin(int v);
    int KnobMax() const { return m_max; }
    void setKnobMax(int v);
    int KnobStartAngle() const { return m_startAngle; }
    void setKnobStartAngle(int v);
    int KnobStopAngle() const { return m_stopAngle; }
    void setKnobStopAngle(int v);
    int KnobTimeout() const;
    void setKnobTimeout(int ms);
    int KnobFillColor() const { return m_fillColor; }
    void setKnobFillColor(int c);
    int KnobBorderColor() const { return m_borderColor; }
    void setKnobBorderColor(int c);
    int KnobMarkerColor() const { return m_markerColor; }
    void setKnobMarkerColor(int c);
    int KnobTextColor() const { return m_textColor; }
    void setKnobTextColor(int c);
    int KnobBand1Start() const { return m_band1Start; }
    void setKnobBand1Start(int v);
    int KnobBand1Stop() const { return m_band1Stop; }
    void setKnobBand1Stop(int v);
    int KnobBand1Color() const { return m_band1Color; }
    void setKnobBand1Color(int c);
    bool KnobAnticlock() const { return m_anticlock; }
    void setKnobAnticlock(bool v);
    bool KnobZeroButton() const { return m_zeroButton; }
    void setKnobZeroButton(bool v);
    int KnobZeroButtonValue() const { return m_zeroButtonValue; }
    void setKnobZeroButtonValue(int v) { m_zeroButtonValue = v; }
    bool KnobApplyLimit() const { return m_applyLimit; }
    void setKnobApplyLimit(bool v) { m_applyLimit = v; }
    int KnobLowerLimit() const { return m_lowerLimit; }
    void setKnobLowerLimit(int v);
    int KnobUpperLimit() const { return m_upperLimit; }
    void setKnobUpperLimit(int v);
    QString KnobValueFormat() const { return m_valueFormat; }
    void setKnobValueFormat(const QString &f);
    QFont KnobFont() const { return m_captionFont; }
    void setKnobFont(const QFont &f);
    QString KnobMarkers() const { return m_markers; }
    void setKnobMarkers(const QString &v);
    bool KnobValueEditable() const { return m_valueEditable; }
    void setKnobValueEditable(bool v);
    bool KnobValueQuantized() const { return m_valueQuantized; }
    void setKnobValueQuantized(bool v);
    int KnobValueAlign() const { return m_valueAlign; }
    void setKnobValueAlign(int v);
    bool KnobVisible() const { return m_visible; }
    void setKnobVisible(bool v);
    QString KnobXlatedValue() const { return m_xlatedValue; }

    // Repaints the ticks and arcs on the next drawing tick; no events.
    void Refresh();
    // Asks the host for the value text again and shows it.
    void RefreshValue();

    // Design data (persisted properties) in and out.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // Geometry and drag state, in pixels and degrees (for hosts' tests and for drawing).
    double DiskCentreX() const { return m_diskCentreX; }
    double DiskCentreY() const { return m_diskCentreY; }
    double DiskRadius() const { return m_diskRadius; }
    float Fraction() const { return m_fraction; }
    double PointerAngle() const { return m_pointerAngle; }  // knob convention: 0 left, 90 up
    int Position() const { return m_position; }
    bool Dragging() const { return m_dragging; }
    bool DrawingScheduled() const { return m_timer1.isActive(); }
    double Sweep() const;
    // Fraction of the sweep under the point (x, y); updates the drag direction and pins
    // like a mouse sample does.
    float PointToFraction(double x, double y, bool first);
    ButtonControl1 *ZeroButtonControl() const { return m_zero; }
    QWidget *ValueTextWidget() const;   // the label or, when editable, the text box
    QRect ScrollerRect() const { return m_scrollRect; }

    // Sweep in degrees from start to stop angle, turning clockwise (0 < s <= 360).
    static double SweepOf(int startAngle, int stopAngle);
    // The value text formatted with a pattern; texts that are not numbers stay unchanged.
    static QString FormatValueText(const QString &text, const QString &pattern);

signals:
    // Text is the knob's own text; a handler may overwrite it. Connect directly
    // (the default for objects of one thread): a queued call could not write it.
    void KnobXlateValue(int Value, QString &Text);
    void Change();
    void done();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Layout();                     // UserControl_Resize
    void KnobScroller_Change();
    void UpdateValueText();
    void MovePointer(float f);
    void StorePosition(int pos);       // the value store; runs the change routine when it changes
    void SetScrollRange(int lo, int hi);
    void ComputeScrollBounds();
    void PaintRequest();
    void Timer1_Timer();
    void Timeout_Timer();
    void ZeroButton_Click();
    void ValidateText(bool cancelled);
    void MouseSample(Qt::MouseButtons buttons, double x, double y, bool isPress);
    void ScrollerPress(const QPoint &p);
    int MarkerCount() const;
    int Mirror(int v) const { return m_scrollMax + m_scrollMin - v; }

    // properties
    int m_min = 0, m_max = 100;
    int m_startAngle = -45, m_stopAngle = -135;
    int m_fillColor = int(0x8000000F), m_borderColor = int(0x8000000F), m_markerColor = int(0x8000000F);
    int m_textColor = 0;
    int m_band1Start = -1, m_band1Stop = -1, m_band1Color = 0;
    bool m_anticlock = false, m_zeroButton = true, m_applyLimit = false;
    int m_zeroButtonValue = 0, m_lowerLimit = 0, m_upperLimit = 100;
    QString m_valueFormat = QStringLiteral("0.0");
    QFont m_captionFont;
    QString m_markers = QStringLiteral("2");
    bool m_valueEditable = false, m_valueQuantized = false;
    int m_valueAlign = 0;
    bool m_visible = true;
    QString m_xlatedValue;

    // value store (16-bit position with its range)
    int16_t m_position = 0;
    int m_scrollMin = 0, m_scrollMax = 100;
    int m_scrollStep = 10;

    // internal fields
    float m_currentValue = 0;
    float m_fraction = 0;
    int m_scrollLowerBound = 0, m_scrollUpperBound = 0;
    bool m_dragging = false, m_deferChange = false, m_inChange = false, m_inXlate = false;
    bool m_changeBusy = false, m_inLayout = false;
    double m_diskCentreX = 0, m_diskCentreY = 0, m_diskRadius = 0, m_diskLeft = 0, m_diskTop = 0, m_diskSize = 0;
    double m_pointerAngle = 0;
    bool m_clockwise = false;
    double m_lastAngle = 0;            // 0 means none
    bool m_pinnedAtStart = false, m_pinnedAtEnd = false;
    bool m_haveLastMouse = false;
    double m_lastMouseX = 0, m_lastMouseY = 0;
    bool m_mouseDown = false;          // a press on the disk is being tracked
    bool m_scrollDrag = false;         // the fine-adjustment thumb is being dragged
    QRect m_scrollRect;
    bool m_drawPending = false;

    QTimer m_timeout;                  // throttle of Change while dragging
    QTimer m_timer1;                   // deferred drawing, 10 ms
    QLabel *m_label = nullptr;
    QLineEdit *m_textbox = nullptr;
    ButtonControl1 *m_zero = nullptr;
};
