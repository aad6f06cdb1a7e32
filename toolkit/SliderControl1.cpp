#include "SliderControl1.h"

#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

namespace {

QColor Colour(int c) { return Platform::ToQColor(uint32_t(c)); }

float Quantise(float position, float quantum)
{
    if (quantum == 1.0f)
        return position;
    const float q = std::fabs(quantum);
    float r = float(std::nearbyint(position / q)) * q;
    // A quantum that does not divide 1 could round the end of the track past it:
    // take the last step inside the range instead.
    if (r > 1.0f)
        r = float(std::floor(1.0f / q)) * q;
    if (r < 0.0f)
        r = 0.0f;
    return r;
}

} // namespace

SliderControl1::SliderControl1(QWidget *parent) : QWidget(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(10);
    connect(&m_timeout, &QTimer::timeout, this, &SliderControl1::Timeout_Timer);
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(50);
    connect(&m_timer1, &QTimer::timeout, this, &SliderControl1::Timer1_Timer);
}

SliderControl1::~SliderControl1() = default;

// ---------------------------------------------------------------- properties

void SliderControl1::setSliderValue(float v)
{
    if (v >= 0.0f && v <= 1.0f)
        m_position = v;
    Layout();
    emit Change();
}

void SliderControl1::setSliderValueQuantized(float q)
{
    if (q != 0.0f && std::isfinite(q))
        m_quantum = q;
    Layout();
}

void SliderControl1::setSliderDepth(int d)
{
    m_depth = int(int16_t(d));
    Layout();
}

void SliderControl1::setSliderFillColor(int c)
{
    m_fillColor = c;
    update();
}

void SliderControl1::setSliderVisible(bool v)
{
    m_visible = v;
    update();
}

void SliderControl1::Refresh() { PaintRequest(); }

// ---------------------------------------------------------------- layout and drawing

void SliderControl1::Layout()
{
    UpdateGeometry();
    if (m_visible) {
        PaintRequest();
        emit Change();
    }
}

void SliderControl1::UpdateGeometry()
{
    m_layoutSize = size();
    // The track and the pointer are measured in twips: the "+ 1" of the position
    // and the half-even rounding of the track start are one twip, not one pixel.
    const double tx = Platform::TwipsPerPixelX(), ty = Platform::TwipsPerPixelY();
    const double W = width() * tx, H = height() * ty;
    m_centreX = double(std::lround(W) / 2) - tx;
    m_centreY = double(std::lround(H) / 2) - ty;
    m_horizontal = W >= H;
    if (m_horizontal) {
        m_thumbDiameter = H;
        m_trackStart = std::nearbyint(m_thumbDiameter / 2);
        m_trackEnd = std::nearbyint(W - m_trackStart);
    } else {
        m_thumbDiameter = W;
        m_trackStart = std::nearbyint(m_thumbDiameter / 2);
        m_trackEnd = std::nearbyint(H - m_trackStart);
    }
}

QRectF SliderControl1::ThumbRect() const
{
    // On whole pixels, its centre where the position puts it along the track.
    const double tx = Platform::TwipsPerPixelX(), ty = Platform::TwipsPerPixelY();
    const double D = m_thumbDiameter;
    const double c = std::nearbyint(m_trackStart + (m_trackEnd - m_trackStart) * double(m_position));
    if (m_horizontal) {
        const long start = std::lround(std::nearbyint(c - D / 2)) / std::max(1L, std::lround(tx));
        return QRectF(double(start), 0, D / tx, D / ty);
    }
    const long start = std::lround(std::nearbyint(c - std::floor(D / 2))) / std::max(1L, std::lround(ty));
    return QRectF(0, double(start), D / tx, D / ty);
}

float SliderControl1::PositionFromPointer(double p) const
{
    const double S = m_trackStart, E = m_trackEnd;
    float pos;
    if (p <= S)
        pos = 0.0f;
    else if (p <= E)
        pos = float((p - S) / (E - S + 1));
    else
        pos = 1.0f;
    return Quantise(pos, m_quantum);
}

void SliderControl1::PaintRequest()
{
    if (!m_drawing)
        m_timer1.start();
}

void SliderControl1::Timer1_Timer()
{
    m_drawing = true;
    m_timer1.stop();
    repaint();
    m_drawing = false;
}

void SliderControl1::paintEvent(QPaintEvent *)
{
    if (!m_visible)
        return;
    if (m_layoutSize != size())
        UpdateGeometry();
    QPainter p(this);
    const double W = width(), H = height();
    const double cx = m_centreX / Platform::TwipsPerPixelX(), cy = m_centreY / Platform::TwipsPerPixelY();

    // The groove with its sunken edge.
    QRectF groove = m_horizontal ? QRectF(0, cy - H / 8, W, H / 4) : QRectF(cx - W / 8, 0, W / 4, H);
    groove = QRectF(std::round(groove.x()), std::round(groove.y()), std::round(groove.width()), std::round(groove.height()));
    p.fillRect(groove, Qt::black);
    const QRectF e = groove.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Colour(0x404040), 1));
    p.drawLine(e.topLeft(), e.topRight());
    p.drawLine(e.topLeft(), e.bottomLeft());
    p.setPen(QPen(Colour(0xC0C0C0), 1));
    p.drawLine(e.bottomLeft(), e.bottomRight());
    p.drawLine(e.topRight(), e.bottomRight());

    // The thumb.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = ThumbRect();
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(m_fillColor));
    p.drawEllipse(t);

    if (m_depth > 0) {
        const double D = m_horizontal ? t.height() : t.width();
        const double r = D / 2 - 2;
        if (r > 0) {
            const QPointF c = m_horizontal ? QPointF(std::round(t.left() + D / 2 - 1), std::round(cy))
                                           : QPointF(std::round(cx), std::round(t.top() + D / 2 - 1));
            struct Piece { int from, to; uint32_t colour; };
            static const Piece ring[6] = {{35, 245, 0xF0F0F0}, {245, 255, 0xC0C0C0}, {255, 265, 0x909090},
                                          {265, 15, 0x000000}, {15, 25, 0x909090},   {25, 35, 0xC0C0C0}};
            p.setBrush(Qt::NoBrush);
            const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
            for (const Piece &a : ring) {
                int span = (a.to - a.from) % 360;
                if (span < 0)
                    span += 360;
                p.setPen(QPen(Platform::ToQColor(a.colour), m_depth, Qt::SolidLine, Qt::FlatCap));
                p.drawArc(box, a.from * 16, span * 16);
            }
        }
    }
}

// ---------------------------------------------------------------- events

void SliderControl1::resizeEvent(QResizeEvent *) { Layout(); }

void SliderControl1::showEvent(QShowEvent *e)
{
    // A window coming back from a minimise shows nothing new: no layout, no events.
    if (e->spontaneous())
        return;
    Layout();
    emit Change();
}

void SliderControl1::MouseMove(Qt::MouseButtons buttons, double x, double y)
{
    if (buttons != Qt::LeftButton)
        return;
    if (m_haveLastMouse && x == m_lastMouseX && y == m_lastMouseY)
        return;
    const float pos = PositionFromPointer(m_horizontal ? x * Platform::TwipsPerPixelX() : y * Platform::TwipsPerPixelY());
    if (pos != m_lastPosition) {
        // Change follows 10 ms after the thumb last moved.
        m_timeout.stop();
        m_timeout.start();
        Refresh();
    }
    m_lastMouseX = x;
    m_lastMouseY = y;
    m_haveLastMouse = true;
    m_lastPosition = pos;
    m_position = pos;
    m_drag = true;
}

void SliderControl1::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (m_drag)
        return;
    // A control resized while hidden has had no resize notification yet.
    if (m_layoutSize != size())
        UpdateGeometry();
    m_timeout.start();
    MouseMove(e->buttons(), e->position().x(), e->position().y());
}

void SliderControl1::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    MouseMove(e->buttons(), e->position().x(), e->position().y());
}

void SliderControl1::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    m_timeout.stop();
    m_drag = false;
    Refresh();
    emit Change();
}

void SliderControl1::Timeout_Timer()
{
    m_timeout.stop();
    emit Change();
}

// ---------------------------------------------------------------- persistence

void SliderControl1::ReadProperties(const PropertyBag &bag)
{
    m_visible = bag.ReadBool(QStringLiteral("Visible"), true);
    m_fillColor = bag.ReadInt(QStringLiteral("SliderFillColor"), int(0x8000000F));
    m_depth = int(int16_t(bag.ReadInt(QStringLiteral("SliderDepth"), 2)));
    const double v = bag.ReadDouble(QStringLiteral("SliderValue"), 0);
    if (v >= 0 && v <= 1)
        m_position = float(v);
    const double q = bag.ReadDouble(QStringLiteral("SliderValueQuantized"), 1);
    if (q != 0)
        m_quantum = float(q);
    update();
}

void SliderControl1::WriteProperties(PropertyBag &bag) const
{
    bag.WriteBool(QStringLiteral("Visible"), m_visible, true);
    bag.WriteInt(QStringLiteral("SliderFillColor"), m_fillColor, int(0x8000000F));
    bag.WriteInt(QStringLiteral("SliderDepth"), m_depth, 2);
    bag.WriteProperty(QStringLiteral("SliderValue"), Platform::SingleToText(m_position), QStringLiteral("0"));
    bag.WriteProperty(QStringLiteral("SliderValueQuantized"), Platform::SingleToText(m_quantum), QStringLiteral("1"));
}
