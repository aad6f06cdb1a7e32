// Owner-drawn slider: a round thumb along a sunken groove, position 0..1.
// Horizontal when at least as wide as high, vertical otherwise.
#pragma once

#include <QTimer>
#include <QWidget>

class PropertyBag;

class SliderControl1 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(float SliderValue READ SliderValue WRITE setSliderValue)
    Q_PROPERTY(float SliderValueQuantized READ SliderValueQuantized WRITE setSliderValueQuantized)
    Q_PROPERTY(int SliderDepth READ SliderDepth WRITE setSliderDepth)
    Q_PROPERTY(int SliderFillColor READ SliderFillColor WRITE setSliderFillColor)
    Q_PROPERTY(bool SliderVisible READ SliderVisible WRITE setSliderVisible)
    Q_PROPERTY(bool SliderHorizontal READ SliderHorizontal)

public:
    explicit SliderControl1(QWidget *parent = nullptr);
    ~SliderControl1() override;

    float SliderValue() const { return m_position; }
    void setSliderValue(float v);
    float SliderValueQuantized() const { return m_quantum; }
    void setSliderValueQuantized(float q);
    int SliderDepth() const { return m_depth; }
    void setSliderDepth(int d);
    int SliderFillColor() const { return m_fillColor; }
    void setSliderFillColor(int c);
    bool SliderVisible() const { return m_visible; }
    void setSliderVisible(bool v);
    bool SliderHorizontal() const { return m_horizontal; }

    void Refresh();

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // The track along the moving axis, in twips (for tests and drawing).
    double TrackStart() const { return m_trackStart; }
    double TrackEnd() const { return m_trackEnd; }
    QRectF ThumbRect() const;   // pixels
    // Position for a pointer coordinate along the moving axis in twips, quantised.
    float PositionFromPointer(double p) const;

signals:
    void Change();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void Layout();
    void UpdateGeometry();   // geometry only, no events
    void PaintRequest();
    void Timer1_Timer();
    void Timeout_Timer();
    void MouseMove(Qt::MouseButtons buttons, double x, double y);

    float m_position = 0;
    float m_quantum = 1;
    int m_depth = 2;
    int m_fillColor = int(0x8000000F);
    bool m_visible = true;
    bool m_horizontal = true;
    QSize m_layoutSize;
    double m_centreX = 0, m_centreY = 0;
    double m_trackStart = 0, m_trackEnd = 0;
    double m_thumbDiameter = 0;
    float m_lastPosition = 10;
    bool m_haveLastMouse = false;
    double m_lastMouseX = 0, m_lastMouseY = 0;
    bool m_drag = false, m_drawing = false;
    bool m_drawPending = false;
    QTimer m_timeout;   // Change 10 ms after the thumb last moved
    QTimer m_timer1;    // deferred drawing, 50 ms
};
