/*
 * Draws a round push button and turns a press and release on it into a Click. Setters store their
 * value and then, through Layout or directly, reach PaintRequest, which starts a 50 ms timer;
 * Timer1_Timer repaints when it runs out, so a burst of changes costs one timed paint. The mouse
 * handlers work on m_pressed, which DrawButton and BevelWidth read to show the button pushed in.
 * m_visible decides both whether a paint is scheduled and whether paintEvent draws.
 */
#include "ButtonControl1.h"

#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <cmath>

namespace {

// The bits pass unchanged, so a value such as 0x8000000F, negative as an int, reaches ToQColor as
// it was written.
QColor Colour(int c) { return Platform::ToQColor(uint32_t(c)); }

struct ArcPiece
{
    // Degrees; to may be smaller than from when the piece crosses the right-hand axis, as in 235
    // to 35.
    int from, to;
    uint32_t colour;
};

// Arcs of an ellipse around c whose radius lies along its longer axis; ratio is
// height / width. Angles in degrees, counterclockwise from the right.
void DrawArcs(QPainter &p, QPointF c, double radius, double ratio, double penWidth, const ArcPiece (&pieces)[6])
{
    // Written as !(x > 0) so that a NaN is turned away too; the callers' ratio comes from a
    // division whose divisor can reach zero on a tiny button.
    if (!(radius > 0) || !(ratio > 0) || !std::isfinite(ratio))
        return;
    // The longer axis gets the full radius: radius 40 with ratio 0.5 gives 40 by 20, with ratio 2
    // it gives 20 by 40.
    const double rx = ratio <= 1 ? radius : radius / ratio;
    const double ry = ratio <= 1 ? radius * ratio : radius;
    const QRectF box(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
    for (const ArcPiece &a : pieces) {
        // A piece from 235 to 35 gives -200 here and 160 once the full turn is added.
        int span = (a.to - a.from) % 360;
        if (span < 0)
            span += 360;
        p.setPen(QPen(Platform::ToQColor(a.colour), penWidth, Qt::SolidLine, Qt::FlatCap));
        // drawArc counts in sixteenths of a degree.
        p.drawArc(box, a.from * 16, span * 16);
    }
}

} // namespace

ButtonControl1::ButtonControl1(QWidget *parent) : QWidget(parent)
{
    m_captionFont = Platform::MakeFont(QString::fromLatin1(ToolkitDefaultFontName), 10);
    setFont(m_captionFont);
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(50);
    connect(&m_timer1, &QTimer::timeout, this, &ButtonControl1::Timer1_Timer);
}

ButtonControl1::~ButtonControl1() = default;

void ButtonControl1::setButtonVisible(bool v)
{
    // This flag is apart from QWidget's own visibility. The update() is what erases a button just
    // switched off, because PaintRequest then merely stops the timer.
    m_visible = v;
    update();
    PaintRequest();
}

void ButtonControl1::setButtonFillColor(int c) { m_fillColor = c; PaintRequest(); }
void ButtonControl1::setButtonBackColor(int c) { m_backColor = c; PaintRequest(); }
void ButtonControl1::setButtonForeColor(int c) { m_foreColor = c; PaintRequest(); }
// The cast keeps the low 16 bits instead of clamping: 70000 becomes 4464. A depth of 0 or less
// draws neither ring nor bevel.
void ButtonControl1::setButtonDepth(int d) { m_depth = int(int16_t(d)); Layout(); }
void ButtonControl1::setButtonCaptionNudgeX(int v) { m_nudgeX = int(int16_t(v)); Layout(); }
void ButtonControl1::setButtonCaptionNudgeY(int v) { m_nudgeY = int(int16_t(v)); Layout(); }
void ButtonControl1::setButtonCaption(const QString &c) { m_caption = c; Layout(); }
void ButtonControl1::setButtonSunk(bool v) { m_sunk = v; Layout(); }

void ButtonControl1::setButtonFont(const QFont &f)
{
    m_captionFont = f;
    setFont(f);
    PaintRequest();
}

void ButtonControl1::Refresh() { PaintRequest(); }

// Pressing halves the bevel: depth 2 gives 2 raised and 1 pressed. The integer division comes
// first, so depth 1 pressed gives 0; halves then round to even, so depth 3 pressed gives 2 and so
// does depth 5.
int ButtonControl1::BevelWidth() const
{
    const int n = m_pressed ? 2 : 1;
    if (m_depth / n <= 0)
        return 0;
    return int(std::nearbyint(double(m_depth) / n));
}

// ---------------------------------------------------------------- layout and drawing

void ButtonControl1::Layout()
{
    m_centreX = width() / 2 - 1;
    m_centreY = height() / 2 - 1;
    if (m_visible)
        PaintRequest();
}

void ButtonControl1::PaintRequest()
{
    // Starting a running timer restarts it, so the paint comes 50 ms after the last request of a
    // burst.
    if (m_visible && !m_drawing)
        m_timer1.start();
    else
        m_timer1.stop();
}

void ButtonControl1::Timer1_Timer()
{
    // repaint() paints before it returns. While the flag is set, a request made from within the
    // painting stops the timer instead of starting it, so a paint cannot schedule the next one.
    m_drawing = true;
    m_timer1.stop();
    repaint();
    m_drawing = false;
}

void ButtonControl1::paintEvent(QPaintEvent *)
{
    if (!m_visible)
        return;
    // A button resized while hidden has had no resize notification yet.
    m_centreX = width() / 2 - 1;
    m_centreY = height() / 2 - 1;
    QPainter p(this);
    DrawButton(p);
}

// Paints from back to front: body, face, sunken ring, bevel, caption. Later parts cover earlier
// ones, so the order matters.
void ButtonControl1::DrawButton(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    const double Ew = W, Eh = H;
    const QPointF c(m_centreX, m_centreY);

    // The body, repainted in the background colour: it shows as a rim round the face.
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(m_backColor));
    p.drawEllipse(QRectF(0, 0, Ew, Eh));

    const double k = Ew > 0 ? Eh / Ew : 1.0;
    const double L = k <= 1 ? W : H;
    const double D = m_depth;
    if (D > 0) {
        // Both radii are measured on the longer side. For a 40 pixel circle of depth 2, R1 is 18
        // and R2 is 17.
        const double R1 = L / 2 - (D / 2 + 1);
        const double R2 = L / 2 - 3;
        const double k2 = (Eh - (D / 2 + 1)) / (Ew - (D / 2 + 1));
        // A button smaller than its own rings shows no face rather than a negative one.
        if (R2 > 0 && k2 > 0 && std::isfinite(k2)) {
            const double rx = k2 <= 1 ? R2 : R2 / k2;
            const double ry = k2 <= 1 ? R2 * k2 : R2;
            // The pen has the face's own colour and adds half its width to the disk: radius 17
            // with a pen of 2 reaches 18, the middle of the ring drawn next.
            p.setPen(QPen(Colour(m_fillColor), D));
            p.setBrush(Colour(m_fillColor));
            p.drawEllipse(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry));
        }
        if (m_sunk) {
            // Dark at the upper left and light at the lower right reads as sunken; the bevel below
            // swaps the two to look raised. The six pieces add up to 360 degrees, with the short
            // greys softening the change.
            static const ArcPiece ring[6] = {{55, 215, 0x000000}, {215, 225, 0x404040}, {225, 235, 0x909090},
                                             {235, 35, 0xF0F0F0}, {35, 45, 0x909090},   {45, 55, 0x404040}};
            p.setBrush(Qt::NoBrush);
            DrawArcs(p, c, R1, k2, D, ring);
        }
    }

    const int b = BevelWidth();
    if (b > 0) {
        const double R3 = k <= 1 ? W / 2 - (b / 2.0 + D + 1) : H / 2 - (D * b / 2.0 + 1);
        const double k3 = (Eh - (D + b + 1)) / (Ew - (D + b + 1));
        static const ArcPiece bevel[6] = {{35, 245, 0xF0F0F0}, {245, 255, 0xC0C0C0}, {255, 265, 0x909090},
                                          {265, 15, 0x000000}, {15, 25, 0x909090},   {25, 35, 0xC0C0C0}};
        p.setBrush(Qt::NoBrush);
        DrawArcs(p, c, R3, k3, b, bevel);
    }

    if (!m_caption.isEmpty()) {
        const QFontMetricsF fm(m_captionFont);
        double x = m_centreX - std::nearbyint(fm.horizontalAdvance(m_caption) / 2);
        double y = m_centreY - std::nearbyint(fm.height() / 2);
        if (m_pressed) {
            // The caption moves down and right with the press.
            x += 1.1;
            y += 1.1;
        }
        x += m_nudgeX;
        y += m_nudgeY;
        p.setFont(m_captionFont);
        p.setPen(Colour(m_foreColor));
        // y is the top of the text, while drawText wants the baseline, hence the added ascent.
        p.drawText(QPointF(x, y + fm.ascent()), m_caption);
    }
}

// ---------------------------------------------------------------- events

void ButtonControl1::resizeEvent(QResizeEvent *) { Layout(); }

void ButtonControl1::showEvent(QShowEvent *e)
{
    if (e->spontaneous())
        return;
    Layout();
    // Init resets what the button shows (the run button clears the running flag):
    // raised once, at the first showing, so that restoring a minimised window does
    // not reset a state that the program still relies on.
    if (!m_initRaised) {
        // Set before the signal, so a slot that hides and shows the button again does not raise
        // Init twice.
        m_initRaised = true;
        emit Init();
    }
}

void ButtonControl1::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    m_pressed = true;
    PaintRequest();
}

void ButtonControl1::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    const QPointF pt = e->position();
    // Leaving the button drops the press for good: coming back with the mouse button still held
    // does not set m_pressed again.
    if (m_pressed && !(pt.x() >= 0 && pt.x() <= width() && pt.y() >= 0 && pt.y() <= height())) {
        m_pressed = false;
        PaintRequest();
    }
}

void ButtonControl1::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    const QPointF pt = e->position();
    // A release off the button ends the press as leaving it would.
    const bool inside = pt.x() >= 0 && pt.x() <= width() && pt.y() >= 0 && pt.y() <= height();
    // Click goes out while m_pressed is still true, and members are written after it, so the
    // button must outlive its Click slots.
    if (m_pressed && inside)
        emit Click();
    m_pressed = false;
    PaintRequest();
}

void ButtonControl1::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second press of a double click is not a new press (the window system reports
    // it as a double click), so a double click is one click, not two.
    e->accept();
}

// ---------------------------------------------------------------- persistence

void ButtonControl1::ReadProperties(const PropertyBag &bag)
{
    // The fields are filled directly, without the setters, so that loading asks for one paint at
    // the end.
    m_visible = bag.ReadBool(QStringLiteral("Visible"), true);
    m_fillColor = bag.ReadInt(QStringLiteral("ButtonFillColor"), int(0x8000000F));
    m_backColor = bag.ReadInt(QStringLiteral("ButtonBackColor"), int(0x8000000F));
    m_foreColor = bag.ReadInt(QStringLiteral("ButtonForeColor"), int(0x8000000F));
    m_depth = int(int16_t(bag.ReadInt(QStringLiteral("ButtonDepth"), 2)));
    m_nudgeX = int(int16_t(bag.ReadInt(QStringLiteral("ButtonCaptionNudgeX"), 0)));
    m_nudgeY = int(int16_t(bag.ReadInt(QStringLiteral("ButtonCaptionNudgeY"), 0)));
    m_caption = bag.ReadProperty(QStringLiteral("ButtonCaption"), QString());
    m_captionFont = bag.ReadFont(QStringLiteral("ButtonFont"), QString::fromLatin1(ToolkitDefaultFontName), 10);
    setFont(m_captionFont);
    m_sunk = bag.ReadBool(QStringLiteral("ButtonSunk"), true);
    update();
    PaintRequest();
}

void ButtonControl1::WriteProperties(PropertyBag &bag) const
{
    // Keys and defaults repeat those in ReadProperties; change them in both places.
    bag.WriteBool(QStringLiteral("Visible"), m_visible, true);
    bag.WriteInt(QStringLiteral("ButtonFillColor"), m_fillColor, int(0x8000000F));
    bag.WriteInt(QStringLiteral("ButtonBackColor"), m_backColor, int(0x8000000F));
    bag.WriteInt(QStringLiteral("ButtonForeColor"), m_foreColor, int(0x8000000F));
    bag.WriteInt(QStringLiteral("ButtonDepth"), m_depth, 2);
    bag.WriteInt(QStringLiteral("ButtonCaptionNudgeX"), m_nudgeX, 0);
    bag.WriteInt(QStringLiteral("ButtonCaptionNudgeY"), m_nudgeY, 0);
    bag.WriteProperty(QStringLiteral("ButtonCaption"), m_caption, QString());
    bag.WriteFont(QStringLiteral("ButtonFont"), m_captionFont, QString::fromLatin1(ToolkitDefaultFontName), 10);
    bag.WriteBool(QStringLiteral("ButtonSunk"), m_sunk, true);
}
