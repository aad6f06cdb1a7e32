/*
 * Turns mouse, keyboard, bar and typed input into a whole-number position and shows it as a
 * pointer on a disk with a value text. Input ends in StorePosition, which clamps the position and
 * calls KnobScroller_Change; that applies the limits, moves the pointer, writes the text and
 * raises Change and done. Positions and values differ on an anticlock knob, where one mirrors the
 * other within the range. Layout derives the geometry that painting and hit testing share, so it
 * must run after a change of size, font or range. During a disk drag the text and Change are held
 * back and sent by m_timeout or at the release.
 */
#include "KnobControl1.h"

#include "ButtonControl1.h"
#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Margin = 14;              // pixels between the control's edge and the disk
constexpr int ZeroButtonSize = 7;          // pixels
constexpr int MaxMarkers = 3600;           // more ticks than this cannot be told apart

// Clamps where a cast would wrap: 40000 becomes 32767. Range ends held this way let a clamped
// position go into its int16_t without loss.
int ToInt16Range(int v)
{
    return std::clamp(v, int(std::numeric_limits<int16_t>::min()), int(std::numeric_limits<int16_t>::max()));
}

// An angle brought into 0 <= a < 360.
double Normalise360(double a)
{
    // fmod keeps the sign of its argument, so -45 stays -45 and needs the added turn to become
    // 315.
    double r = std::fmod(a, 360.0);
    if (r < 0)
        r += 360.0;
    return r;
}

QColor Colour(int c) { return Platform::ToQColor(uint32_t(c)); }

} // namespace

KnobControl1::KnobControl1(QWidget *parent) : QWidget(parent)
{
    m_captionFont = Platform::MakeFont(QString::fromLatin1(ToolkitDefaultFontName), 8);
    setFont(m_captionFont);

    m_timeout.setSingleShot(true);
    // With an interval of 0 MouseSample does not start this timer, and a drag reports its later
    // moves at the release.
    m_timeout.setInterval(0);
    connect(&m_timeout, &QTimer::timeout, this, &KnobControl1::Timeout_Timer);
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(10);
    connect(&m_timer1, &QTimer::timeout, this, &KnobControl1::Timer1_Timer);

    // Label and text box both exist throughout and get the same text; m_valueEditable decides
    // which one is shown.
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("KnobValueLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(m_captionFont);
    m_label->installEventFilter(this);
    m_textbox = new QLineEdit(this);
    m_textbox->setObjectName(QStringLiteral("KnobValueTextbox"));
    m_textbox->setAlignment(Qt::AlignCenter);
    m_textbox->setFrame(false);
    m_textbox->setFont(m_captionFont);
    m_textbox->setReadOnly(true);
    m_textbox->installEventFilter(this);
    m_textbox->hide();

    m_zero = new ButtonControl1(this);
    m_zero->setObjectName(QStringLiteral("ZeroButton"));
    m_zero->resize(ZeroButtonSize, ZeroButtonSize);
    m_zero->setButtonCaption(QString());
    m_zero->setButtonFont(Platform::MakeFont(QStringLiteral("Small Fonts"), 6));
    m_zero->setButtonCaptionNudgeY(1);
    // Without depth or ring the button is a plain dot, which Layout gives the disk's fill colour.
    m_zero->setButtonDepth(0);
    m_zero->setButtonSunk(false);
    connect(m_zero, &ButtonControl1::Click, this, &KnobControl1::ZeroButton_Click);

    // Arrow and page keys reach keyPressEvent once a click has given the knob the focus; Tab
    // passes it by.
    setFocusPolicy(Qt::ClickFocus);
}

KnobControl1::~KnobControl1() = default;

// ---------------------------------------------------------------- value store

void KnobControl1::SetScrollRange(int lo, int hi)
{
    // lo may lie above hi, which makes a reversed range. std::clamp requires ordered ends, hence
    // the min and max below.
    m_scrollMin = ToInt16Range(lo);
    m_scrollMax = ToInt16Range(hi);
    // A store keeps its position inside its range; a change made by narrowing the
    // range is a change like any other.
    const int clamped = std::clamp(int(m_position), std::min(m_scrollMin, m_scrollMax), std::max(m_scrollMin, m_scrollMax));
    // Narrowing 0..100 to 0..50 with the position at 80 moves it to 50 and reports that.
    if (clamped != m_position) {
        m_position = int16_t(clamped);
        KnobScroller_Change();
    }
}

void KnobControl1::StorePosition(int pos)
{
    // Positions from the zero button, the limits or a mirror of an old range can
    // fall outside the store's range: keep them at its nearer end.
    const int clamped = std::clamp(pos, std::min(m_scrollMin, m_scrollMax), std::max(m_scrollMin, m_scrollMax));
    // Storing the position already held raises neither Change nor done.
    if (clamped == m_position)
        return;
    m_position = int16_t(clamped);
    KnobScroller_Change();
}

// Limits are values, bounds are positions. On an anticlock knob the lowest value sits at the
// highest position, so the two limits change places.
void KnobControl1::ComputeScrollBounds()
{
    if (m_anticlock) {
        m_scrollUpperBound = Mirror(m_lowerLimit);
        m_scrollLowerBound = Mirror(m_upperLimit);
    } else {
        m_scrollLowerBound = m_lowerLimit;
        m_scrollUpperBound = m_upperLimit;
    }
}

// ---------------------------------------------------------------- properties

int KnobControl1::KnobValue() const
{
    // With a range of 0..100, position 30 on an anticlock knob reads as 70.
    return m_anticlock ? m_max + m_min - m_position : int(m_position);
}

void KnobControl1::setKnobValue(int v)
{
    // A value set by the program ends a drag in progress, so done is no longer held back.
    m_dragging = false;
    // A value outside the range is dropped, not clamped. Layout still runs, and on a visible knob
    // it raises Change even though the value is the old one.
    if (v >= m_min && v <= m_max)
        StorePosition(m_anticlock ? m_max + m_min - v : v);
    Layout();
}

// Layout hands the new range to SetScrollRange, so a position that falls outside it is moved in
// and reported.
void KnobControl1::setKnobMin(int v) { m_min = ToInt16Range(v); Layout(); }
void KnobControl1::setKnobMax(int v) { m_max = ToInt16Range(v); Layout(); }
void KnobControl1::setKnobStartAngle(int v) { m_startAngle = v; Layout(); }
void KnobControl1::setKnobStopAngle(int v) { m_stopAngle = v; Layout(); }
int KnobControl1::KnobTimeout() const { return m_timeout.interval(); }
// A negative time counts as 0, which turns the throttle off.
void KnobControl1::setKnobTimeout(int ms) { m_timeout.setInterval(std::max(0, ms)); Layout(); }
void KnobControl1::setKnobFillColor(int c) { m_fillColor = c; Layout(); }
void KnobControl1::setKnobBorderColor(int c) { m_borderColor = c; Layout(); }
void KnobControl1::setKnobMarkerColor(int c) { m_markerColor = c; Layout(); }
void KnobControl1::setKnobTextColor(int c) { m_textColor = c; Layout(); }
void KnobControl1::setKnobBand1Start(int v) { m_band1Start = v; Layout(); }
void KnobControl1::setKnobBand1Stop(int v) { m_band1Stop = v; Layout(); }
void KnobControl1::setKnobBand1Color(int c) { m_band1Color = c; Layout(); }
void KnobControl1::setKnobAnticlock(bool v) { m_anticlock = v; Layout(); }
void KnobControl1::setKnobZeroButton(bool v) { m_zeroButton = v; Layout(); }

void KnobControl1::setKnobLowerLimit(int v)
{
    // No Layout here: the new limit is tested at the next KnobScroller_Change, and there only with
    // m_applyLimit set.
    m_lowerLimit = v;
    if (m_anticlock)
        m_scrollUpperBound = Mirror(v);
    else
        m_scrollLowerBound = v;
}

void KnobControl1::setKnobUpperLimit(int v)
{
    m_upperLimit = v;
    if (m_anticlock)
        m_scrollLowerBound = Mirror(v);
    else
        m_scrollUpperBound = v;
}

void KnobControl1::setKnobValueFormat(const QString &f) { m_valueFormat = f; Layout(); }

void KnobControl1::setKnobFont(const QFont &f)
{
    m_captionFont = f;
    setFont(f);
    m_label->setFont(f);
    m_textbox->setFont(f);
    Layout();
}

// Kept as text; MarkerCount reads the number from it at each paint.
void KnobControl1::setKnobMarkers(const QString &v) { m_markers = v; Layout(); }

void KnobControl1::setKnobValueEditable(bool v)
{
    m_valueEditable = v;
    m_textbox->setReadOnly(!v);
    Layout();
}

void KnobControl1::setKnobValueQuantized(bool v) { m_valueQuantized = v; Layout(); }
void KnobControl1::setKnobValueAlign(int v) { m_valueAlign = int(int16_t(v)); Layout(); }

void KnobControl1::setKnobVisible(bool v)
{
    m_visible = v;
    // The children are widgets of their own and have to be hidden one by one, because the control
    // itself stays shown and merely paints nothing.
    m_label->setVisible(v && !m_valueEditable);
    m_textbox->setVisible(v && m_valueEditable);
    m_zero->setVisible(v && m_zeroButton);
    if (!v)
        m_timer1.stop();
    update();
}

QWidget *KnobControl1::ValueTextWidget() const
{
    return m_valueEditable ? static_cast<QWidget *>(m_textbox) : static_cast<QWidget *>(m_label);
}

int KnobControl1::MarkerCount() const
{
    // A marker count that is not a whole number draws no ticks.
    double d = 0;
    if (!Platform::TextToDouble(m_markers, d))
        return 0;
    const int n = Platform::CLng(d);
    // Zero and negative counts pass through; paintEvent draws ticks from 2 upwards.
    return std::min(n, MaxMarkers);
}

// ---------------------------------------------------------------- methods

void KnobControl1::Refresh() { PaintRequest(); }

// Rewrites the text, asking KnobXlateValue again, without moving the pointer or raising Change.
void KnobControl1::RefreshValue() { UpdateValueText(); }

// ---------------------------------------------------------------- value change

void KnobControl1::KnobScroller_Change()
{
    // The limit branches below store a corrected position, which calls this method again. The
    // nested call ends here and the outer one goes on with the corrected position.
    if (m_changeBusy)
        return;
    if (m_applyLimit) {
        if (m_position < m_scrollLowerBound) {
            m_changeBusy = true;
            // With a lower bound of 1, a position of 0 becomes 1 before the value, the pointer and
            // the signals are worked out. StorePosition clamps the bound itself to the range.
            StorePosition(m_scrollLowerBound);
        } else if (m_position > m_scrollUpperBound) {
            m_changeBusy = true;
            StorePosition(m_scrollUpperBound);
        }
        m_changeBusy = false;
    }
    m_currentValue = float(m_anticlock ? Mirror(m_position) : int(m_position));
    // An empty range would divide by zero, so the last fraction is kept. The fraction follows the
    // position, not the value: position 25 in 0..100 gives 0.25 on an anticlock knob too.
    if (m_max - m_min > 0)
        m_fraction = float(m_position - m_min) / float(m_max - m_min);
    MovePointer(m_fraction);
    // Under a drag the pointer has already moved at this point; text and Change wait for
    // Timeout_Timer.
    if (!m_deferChange) {
        UpdateValueText();
        // A slot that sets the knob from within Change gets its position stored and shown, but no
        // second Change, which would recurse.
        if (!m_inChange) {
            m_inChange = true;
            emit Change();
            m_inChange = false;
        }
    }
    // In a drag, done is left to mouseReleaseEvent.
    if (!m_dragging)
        emit done();
}

void KnobControl1::UpdateValueText()
{
    // A slot of KnobXlateValue that calls RefreshValue ends up here again; the flag stops the
    // signal from going round in a loop.
    if (!m_inXlate) {
        m_xlatedValue = Platform::SingleToText(m_currentValue);
        m_inXlate = true;
        emit KnobXlateValue(int(std::lround(m_currentValue)), m_xlatedValue);
        m_inXlate = false;
    }
    // An empty format means no value text; Layout disables the text box on the same condition.
    if (m_valueFormat.isEmpty()) {
        m_textbox->setText(QString());
        m_label->setText(QString());
        return;
    }
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Colour(m_textColor));
    m_label->setPalette(pal);
    const QString t = FormatValueText(m_xlatedValue, m_valueFormat);
    m_textbox->setText(t);
    m_label->setText(t);
}

QString KnobControl1::FormatValueText(const QString &text, const QString &pattern)
{
    double v = 0;
    if (!Platform::TextToDouble(text, v))
        return text;   // already carries its unit ("4ns/div", "2V/div")
    return Platform::Format(v, pattern);
}

void KnobControl1::MovePointer(float f)
{
    // Rounds to the nearest whole step: in 0..10 a step is 0.1, so 0.34 becomes 0.3.
    if (m_valueQuantized && m_max - m_min > 0) {
        const float q = 1.0f / float(m_max - m_min);
        f = float(std::nearbyint(f / q)) * q;
    }
    // Degrees clockwise from the left. Start -45 with a sweep of 270 puts fraction 0.5 at 90,
    // straight up.
    m_pointerAngle = m_startAngle + Sweep() * double(f);
    update();
}

// ---------------------------------------------------------------- geometry

double KnobControl1::SweepOf(int startAngle, int stopAngle)
{
    // Always in (0, 360]: equal angles give a full turn, never a zero sweep.
    return 360.0 - Normalise360(double(startAngle) - double(stopAngle));
}

// Start -45 and stop -135 differ by 90, which leaves a sweep of 270 degrees.
double KnobControl1::Sweep() const { return SweepOf(m_startAngle, m_stopAngle); }

void KnobControl1::Layout()
{
    // Paint requests made by slots during the layout are ignored; the one at the end covers them.
    m_inLayout = true;
    const QFontMetricsF fm(m_captionFont);
    const double W = width();
    const double w = fm.horizontalAdvance((m_max < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(std::abs(m_max)));
    // Alignment 3 puts the value to the right of the disk, and the disk gives up the text's width
    // if more than 40 pixels remain.
    double D = (m_valueAlign == 3 && W - w > 40) ? W - w : W;
    // A control smaller than its margins gets an empty disk, not a negative one.
    D = std::max(0.0, D - 2 * Margin);
    const int textH = int(std::ceil(fm.height()));
    const double barCap = 200.0 / Platform::TwipsPerPixelY();
    // The disk, the value text and the fine-adjustment bar stack down the control. A
    // control sized to end above the bar (the zoom knobs) hides it; one whose lower
    // edge would cut the bar to a sliver (one too short for its disk, text and bar)
    // gets a smaller disk instead, so that the bar shows whole.
    {
        // These two lines must agree with the bar positions chosen in the switch below: alignments
        // 1 to 3 put the bar one pixel under the disk's text line start, the others below the
        // text.
        const bool textBelow = m_valueAlign < 1 || m_valueAlign > 3;
        const int above = textBelow ? textH : 1;   // from the text box's top to the bar's
        auto barTop = [&](double d) { return std::lround(Margin + d + 3) + above; };
        auto barBottom = [&](double d) { return barTop(d) + std::lround(std::min(0.2 * d, barCap)); };
        // Example: width 100, text height 12 and a bar of 13 pixels. A disk of 72 puts the bar at
        // 101..114. With height 110 the disk shrinks a pixel at a time to 68, where the bar ends
        // at 110. With height 100 the bar starts past the edge and the disk keeps its 72.
        if (barTop(D) < height())
            while (D > 0 && barBottom(D) > height())
                D = std::max(0.0, std::floor(D) - 1);
    }
    m_diskSize = D;
    m_diskLeft = (W - D) / 2;
    m_diskTop = Margin;
    m_diskRadius = D / 2;
    // One pixel left of and above the exact middle. Pointer, ticks and PointToFraction all take
    // this centre, so they stay in step.
    m_diskCentreX = m_diskLeft + D / 2 - 1;
    m_diskCentreY = m_diskTop + D / 2 - 1;

    const int boxTop = int(std::lround(m_diskTop + D + 3));
    m_textbox->setGeometry(0, boxTop, int(W), textH);
    {
        QPalette pal = m_textbox->palette();
        pal.setColor(QPalette::Base, Colour(m_borderColor));
        pal.setColor(QPalette::Text, Colour(m_textColor));
        m_textbox->setPalette(pal);
    }
    m_textbox->setEnabled(!m_valueFormat.isEmpty());

    // The fine-adjustment bar.
    const double barH = std::min(0.2 * D, barCap);
    int barTop = boxTop + textH;
    // The jump for page keys and clicks beside the thumb, a tenth of the range rounded down:
    // 0..100 gives 10, 1..100 gives 9, a range shorter than 10 gives 1.
    m_scrollStep = (m_max != 0 && m_max - m_min >= 10) ? (m_max - m_min) / 10 : 1;

    // The value label.
    QPalette lp = m_label->palette();
    lp.setColor(QPalette::WindowText, Colour(m_textColor));
    m_label->setAutoFillBackground(m_valueAlign != 1);
    // A value on the disk is read over the zero button in the disk's middle, which
    // would otherwise hide it; the mouse goes through it to the button and the disk.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents, m_valueAlign == 1);
    if (m_valueAlign == 1)
        m_label->raise();
    // Alignment 1 puts the value on the disk, 2 above it, 3 to its right, and other numbers below
    // it.
    switch (m_valueAlign) {
    case 1:
        m_label->setGeometry(int(std::lround(m_diskCentreX - W / 2)), int(std::lround(m_diskCentreY - textH / 2.0)), int(W), textH);
        lp.setColor(QPalette::Window, Colour(m_fillColor));
        barTop = boxTop + 1;
        break;
    case 2:
        m_label->setGeometry(int(std::lround(m_diskCentreX - D / 2)), int(std::lround(m_diskTop - 1 - textH)), int(std::lround(D)), textH);
        lp.setColor(QPalette::Window, Colour(m_borderColor));
        barTop = boxTop + 1;
        break;
    case 3:
        m_label->setGeometry(int(std::lround(m_diskLeft + D + 1)), int(std::lround(m_diskCentreY - textH / 2.0)), int(W), textH);
        lp.setColor(QPalette::Window, Colour(m_borderColor));
        barTop = boxTop + 1;
        break;
    default:
        m_label->setGeometry(int(std::lround(m_diskCentreX - D / 2)), boxTop, int(std::lround(D)), textH);
        lp.setColor(QPalette::Window, Colour(m_borderColor));
        break;
    }
    m_label->setPalette(lp);
    // Painting, presses and thumb drags all work from this rectangle.
    m_scrollRect = QRect(int(std::lround(m_diskLeft)), barTop, int(std::lround(D)), int(std::lround(barH)));
    SetScrollRange(m_min, m_max);

    if (m_zeroButton && m_visible) {
        // The added 1 makes up for the disk centre lying a pixel off the middle.
        m_zero->move(int(std::lround(m_diskCentreX - m_zero->width() / 2.0 + 1)),
                     int(std::lround(m_diskCentreY - m_zero->height() / 2.0 + 1)));
        m_zero->setButtonFillColor(m_fillColor);
        m_zero->setButtonBackColor(m_fillColor);
        m_zero->setButtonForeColor(m_textColor);
        m_zero->show();
    } else {
        m_zero->hide();
    }

    // Brings pointer and text up to date with the new range, angles and font. It also raises
    // Change, even after a mere colour change, so slots must accept an unchanged value.
    if (m_visible)
        KnobScroller_Change();
    m_inLayout = false;
    PaintRequest();
}

// Gives the share of the sweep at a mouse point, 0 at the start angle and 1 at the stop angle.
// With first set it returns the raw share, which exceeds 1 in the gap between stop and start. In a
// drag it holds the result at the end where the pointer left the sweep.
float KnobControl1::PointToFraction(double x, double y, bool first)
{
    const double dx = x - m_diskCentreX;
    const double dy = y - m_diskCentreY;
    double t;
    // The axes are handled apart to keep a zero out of the division; the exact centre counts as a
    // point to the right.
    if (dy == 0) {
        t = dx < 0 ? 180 : 0;
    } else if (dx == 0) {
        t = dy < 0 ? 90 : -90;
    } else {
        const double u = std::atan(std::fabs(dy) / std::fabs(dx)) * 180.0 / Pi;
        if (dx > 0 && dy < 0)
            t = u;
        else if (dx > 0 && dy > 0)
            t = -u;
        else if (dx < 0 && dy > 0)
            t = u - 180;
        else
            t = 180 - u;
    }
    // Turns the counterclockwise angle from the right into a clockwise one from the left, as the
    // pointer uses: left is 0, up 90, right 180, down 270. With start -45 and sweep 270, up gives
    // r = 135 and a share of 0.5.
    const double phi = 180 - t;
    const double s = Sweep();
    // One turn at most is taken off or added: a point exactly at the start angle
    // reached from above (r = 360) lies beyond the sweep, so a press there turns nothing.
    double r = phi - m_startAngle;
    if (r > 360)
        r -= 360;
    else if (r < 0)
        r += 360;
    if (r < 0 || r > 360)
        r = Normalise360(r);   // start angles beyond one turn
    float f = float(r / s);

    // Zero stands for no earlier sample; mouseReleaseEvent sets it back.
    if (m_lastAngle == 0)
        m_clockwise = false;
    else if (m_lastAngle < 90 && phi > 270)
        m_clockwise = false;
    else
        m_clockwise = phi >= m_lastAngle;

    // The start of a turn takes the point as it is and just remembers its angle.
    if (first || (!m_dragging && f <= 1)) {
        m_lastAngle = phi;
        return f;
    }
    // A pin is lifted by turning back into its own half of the sweep. Until then a pointer that
    // has crossed the gap, say to 0.2, still gives 1, so the value does not jump from one end to
    // the other.
    if (!m_clockwise && f > 0.5f && f < 1)
        m_pinnedAtEnd = false;
    if (m_clockwise && f < 0.5f)
        m_pinnedAtStart = false;
    if (m_pinnedAtEnd)
        f = 1;
    else if (m_pinnedAtStart)
        f = 0;
    if (f > 1) {
        // The direction tells which end was passed: clockwise into the gap holds the end,
        // anticlockwise the start.
        if (m_clockwise) {
            m_pinnedAtEnd = true;
            f = 1;
        } else {
            m_pinnedAtStart = true;
            f = 0;
        }
    }
    m_lastAngle = phi;
    return f;
}

// ---------------------------------------------------------------- drawing

void KnobControl1::PaintRequest()
{
    if (m_inLayout)
        return;
    // A further request restarts the 10 ms, so several close together end in one update.
    if (m_visible)
        m_timer1.start();
    else
        m_timer1.stop();
}

void KnobControl1::Timer1_Timer()
{
    m_timer1.stop();
    m_drawPending = true;   // the ticks and bevel go over the parts from now on
    update();
}

void KnobControl1::paintEvent(QPaintEvent *)
{
    if (!m_visible)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(m_diskCentreX, m_diskCentreY);
    const double R = m_diskRadius;

    // The disk: fill, with a 10-pixel outline inside its edge.
    if (R > 0) {
        // The pen straddles its path, so the ellipse is inset by half the pen. A disk of 72 is
        // drawn as 62 with a pen of 10 and fills 72 again.
        const double ring = std::min(10.0, R);
        p.setPen(QPen(Colour(m_borderColor), ring));
        p.setBrush(Colour(m_fillColor));
        p.drawEllipse(QRectF(m_diskLeft + ring / 2, m_diskTop + ring / 2, m_diskSize - ring, m_diskSize - ring));

        // The pointer.
        const double L = R - 5;
        if (L > 0) {
            const double a = m_pointerAngle * Pi / 180.0;
            // Subtracting both parts makes angle 0 point left and, as y grows downward, 90 point
            // up.
            const QPointF outer(c.x() - 0.95 * L * std::cos(a), c.y() - 0.95 * L * std::sin(a));
            const QPointF inner(c.x() - 0.5 * L * std::cos(a), c.y() - 0.5 * L * std::sin(a));
            p.setPen(QPen(Colour(int(0x80000008)), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(outer, inner);
        }
    }

    // The fine-adjustment bar: arrows at both ends, the thumb in between.
    if (m_scrollRect.width() > 0 && m_scrollRect.height() > 0) {
        p.setRenderHint(QPainter::Antialiasing, false);
        const QRect r = m_scrollRect;
        // Arrows and thumb share this width, at most a third of the bar so that the three fit. A
        // bar of 72 by 13 gives 13 and leaves a track of 33. ScrollerPress and mouseMoveEvent
        // repeat the sum and must match it.
        const int a = std::min(r.height(), r.width() / 3);
        const QColor face = Colour(int(0x8000000F)), light = Colour(int(0x80000014)), shadow = Colour(int(0x80000010));
        p.fillRect(r, light.darker(110));
        auto button = [&](const QRect &b) {
            p.fillRect(b, face);
            p.setPen(light);
            p.drawLine(b.topLeft(), b.topRight());
            p.drawLine(b.topLeft(), b.bottomLeft());
            p.setPen(shadow);
            p.drawLine(b.bottomLeft(), b.bottomRight());
            p.drawLine(b.topRight(), b.bottomRight());
        };
        // QRect::right() is the last pixel inside, hence the + 1.
        const QRect leftArrow(r.left(), r.top(), a, r.height()), rightArrow(r.right() - a + 1, r.top(), a, r.height());
        button(leftArrow);
        button(rightArrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Colour(int(0x80000012)));
        const double h = r.height() / 4.0;
        const QPointF lc = QRectF(leftArrow).center(), rc = QRectF(rightArrow).center();
        p.drawPolygon(QPolygonF{QPointF(lc.x() - h / 2, lc.y()), QPointF(lc.x() + h / 2, lc.y() - h), QPointF(lc.x() + h / 2, lc.y() + h)});
        p.drawPolygon(QPolygonF{QPointF(rc.x() + h / 2, rc.y()), QPointF(rc.x() - h / 2, rc.y() - h), QPointF(rc.x() - h / 2, rc.y() + h)});
        p.setRenderHint(QPainter::Antialiasing, false);
        const int span = m_scrollMax - m_scrollMin;
        const int track = r.width() - 3 * a;
        if (track >= 0) {
            // A reversed range makes both parts negative, so the fraction still runs from 0 to 1.
            const double frac = span != 0 ? double(m_position - m_scrollMin) / span : 0.0;
            const int tx = r.left() + a + int(std::lround(frac * track));
            button(QRect(tx, r.top(), a, r.height()));
        }
        p.setRenderHint(QPainter::Antialiasing);
    }

    // Before the first Timer1_Timer the paint ends here.
    if (!m_drawPending || R <= 0)
        return;
    // Marker ticks.
    const int n = MarkerCount();
    // A single tick would divide by n - 1 = 0 below.
    if (n > 1) {
        const double s = Sweep();
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int i = 1; i <= n; ++i) {
            // The first tick sits at the start angle and the last at the stop angle: 11 ticks over
            // 270 degrees stand 27 apart.
            const double a = (m_startAngle + (i - 1) * s / (n - 1)) * Pi / 180.0;
            // Band ends count ticks from 1 and are both included; the default of -1 means no band.
            const bool band = m_band1Start >= 1 && m_band1Stop >= 1 && i >= m_band1Start && i <= m_band1Stop;
            p.setPen(QPen(Colour(band ? m_band1Color : m_markerColor), 1));
            // On whole pixels, so that ticks at the same angle look alike wherever they are.
            p.drawLine(QPoint(int(std::lround(c.x() - (R + 2) * std::cos(a))), int(std::lround(c.y() - (R + 2) * std::sin(a)))),
                       QPoint(int(std::lround(c.x() - (R - 2) * std::cos(a))), int(std::lround(c.y() - (R - 2) * std::sin(a)))));
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    // Bevel arcs: a groove just inside the disk's edge.
    auto arc = [&](double radius, QColor col, int fromDeg, int spanDeg) {
        if (radius <= 0)
            return;
        p.setPen(QPen(col, 1));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), fromDeg * 16, spanDeg * 16);
    };
    // Two thin circles two pixels apart, with black and white swapped between the halves, give the
    // groove its light from one side.
    arc(R - 1, Qt::black, 45, 180);
    arc(R - 1, Qt::white, 225, 180);
    arc(R - 3, Qt::white, 45, 180);
    arc(R - 3, Qt::black, 225, 180);
}

// ---------------------------------------------------------------- input

void KnobControl1::resizeEvent(QResizeEvent *) { Layout(); }

void KnobControl1::showEvent(QShowEvent *e)
{
    // A window coming back from a minimise shows nothing new: no layout, no events.
    if (e->spontaneous())
        return;
    // Chosen afresh here, because m_valueEditable may have changed since setKnobVisible last
    // picked a widget.
    m_label->setVisible(m_visible && !m_valueEditable);
    m_textbox->setVisible(m_visible && m_valueEditable);
    Layout();
}

void KnobControl1::MouseSample(Qt::MouseButtons buttons, double x, double y, bool isPress)
{
    const bool left = buttons & Qt::LeftButton;
    bool outside = false;
    // Before a drag has begun, a point in the gap is ignored, so pressing there does not send the
    // knob to an end.
    if (left && !m_dragging)
        outside = std::fabs(PointToFraction(x, y, true)) > 1;
    const bool moved = !m_haveLastMouse || x != m_lastMouseX || y != m_lastMouseY;
    if (!left || !moved || outside)
        return;
    const float f = PointToFraction(x, y, false);
    // This is a position, so an anticlock knob needs no mirroring here: a share of 0.5 in 0..100
    // stores 50.
    const float v = f * float(m_max - m_min) + float(m_min);
    // m_dragging is set further down, so the press and the first move report at once; later moves
    // are held back.
    m_deferChange = m_dragging;
    StorePosition(Platform::CLng(v));
    m_deferChange = false;
    m_lastMouseX = x;
    m_lastMouseY = y;
    m_haveLastMouse = true;
    if (!isPress)
        m_dragging = true;
    // The throttle runs from the first move it covers; moves do not restart it.
    if (m_timeout.interval() > 0 && !m_timeout.isActive())
        m_timeout.start();
}

void KnobControl1::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    const QPointF pt = e->position();
    // The bar takes the press before the disk, and m_mouseDown stays false, so moves that follow
    // do not turn the disk.
    if (m_visible && m_scrollRect.contains(pt.toPoint()) && !m_dragging) {
        ScrollerPress(pt.toPoint());
        return;
    }
    m_mouseDown = true;
    if (!m_dragging)
        MouseSample(e->buttons(), pt.x(), pt.y(), true);
}

void KnobControl1::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    const QPointF pt = e->position();
    if (m_scrollDrag) {
        const QRect r = m_scrollRect;
        const int a = std::min(r.height(), r.width() / 3);
        const int track = r.width() - 3 * a;
        if (track > 0) {
            // Puts the thumb's middle under the pointer. With arrows of 13 and a track of 33, a
            // point 36 pixels into the bar gives (36 - 13 - 6.5) / 33 = 0.5. Unlike a disk drag,
            // each new position is reported at once.
            const double frac = std::clamp((pt.x() - r.left() - a - a / 2.0) / track, 0.0, 1.0);
            StorePosition(m_scrollMin + Platform::CLng(frac * (m_scrollMax - m_scrollMin)));
        }
        return;
    }
    if (m_mouseDown)
        MouseSample(e->buttons(), pt.x(), pt.y(), false);
}

void KnobControl1::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (m_scrollDrag) {
        m_scrollDrag = false;
        return;
    }
    // A release whose press went to the bar's arrows or track ends here.
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    // The final report is made below, so a throttled one still due is dropped.
    m_timeout.stop();
    m_lastAngle = 0;
    m_pinnedAtStart = m_pinnedAtEnd = false;
    // Sends the text and Change for the last position while m_dragging still holds back done,
    // which then goes out once on the next line.
    if (m_dragging)
        Timeout_Timer();
    emit done();
    m_dragging = false;
}

void KnobControl1::Timeout_Timer()
{
    m_timeout.stop();
    // Reports the position held now, so moves made while the timer ran are merged into one Change.
    KnobScroller_Change();
}

// The ends move by one, the track beside the thumb by m_scrollStep, and the thumb itself starts a
// drag. From 50 in 0..100 the left arrow gives 49 and the track left of the thumb 40.
void KnobControl1::ScrollerPress(const QPoint &pt)
{
    const QRect r = m_scrollRect;
    const int a = std::min(r.height(), r.width() / 3);
    const int track = r.width() - 3 * a;
    const int span = m_scrollMax - m_scrollMin;
    const double frac = span != 0 ? double(m_position - m_scrollMin) / span : 0.0;
    const int thumbX = r.left() + a + int(std::lround(frac * std::max(0, track)));
    // On a reversed range the left side must still lead towards m_scrollMin, so the steps change
    // sign.
    const int dir = span >= 0 ? 1 : -1;
    if (pt.x() < r.left() + a)
        StorePosition(m_position - dir);
    else if (pt.x() > r.right() - a)
        StorePosition(m_position + dir);
    else if (pt.x() < thumbX)
        StorePosition(m_position - dir * m_scrollStep);
    else if (pt.x() >= thumbX + a)
        StorePosition(m_position + dir * m_scrollStep);
    else
        m_scrollDrag = true;
}

void KnobControl1::keyPressEvent(QKeyEvent *e)
{
    const int dir = m_scrollMax >= m_scrollMin ? 1 : -1;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        StorePosition(m_position - dir);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        StorePosition(m_position + dir);
        break;
    case Qt::Key_PageDown:
        StorePosition(m_position - dir * m_scrollStep);
        break;
    case Qt::Key_PageUp:
        StorePosition(m_position + dir * m_scrollStep);
        break;
    default:
        // Other keys go to the base class, which leaves them for the parent.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void KnobControl1::ZeroButton_Click()
{
    // m_zeroButtonValue is a value and has to become a position: 0 in 0..100 is position 100 on an
    // anticlock knob.
    StorePosition(m_anticlock ? m_max + m_min - m_zeroButtonValue : m_zeroButtonValue);
}

void KnobControl1::ValidateText(bool cancelled)
{
    double d = 0;
    if (cancelled || !m_valueEditable || !Platform::TextToDouble(m_textbox->text(), d) || d < m_min || d > m_max) {
        // Rejected or cancelled input is overwritten with the text of the value still held.
        KnobScroller_Change();
        return;
    }
    const int v = Platform::CLng(d);
    StorePosition(m_anticlock ? m_max + m_min - v : v);
}

bool KnobControl1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label) {
        // The value text is not part of the disk: presses on it turn nothing.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick)
            return true;
    } else if (watched == m_textbox && m_valueEditable) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ValidateText(false);
                return true;
            }
            if (key == Qt::Key_Escape) {
                ValidateText(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The typed value is taken, but the event goes on so that the line edit still handles
            // its loss of focus.
            ValidateText(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- persistence

void KnobControl1::ReadProperties(const PropertyBag &bag)
{
    m_startAngle = bag.ReadInt(QStringLiteral("KnobStartAngle"), -45);
    m_stopAngle = bag.ReadInt(QStringLiteral("KnobStopAngle"), -135);
    m_timeout.setInterval(std::max(0, bag.ReadInt(QStringLiteral("KnobTimeout"), 0)));
    m_band1Start = bag.ReadInt(QStringLiteral("KnobBand1Start"), -1);
    m_band1Stop = bag.ReadInt(QStringLiteral("KnobBand1Stop"), -1);
    m_band1Color = bag.ReadInt(QStringLiteral("KnobBand1Color"), 0);
    m_textColor = bag.ReadInt(QStringLiteral("KnobTextColor"), 0);
    m_anticlock = bag.ReadBool(QStringLiteral("KnobAnticlock"), false);
    m_applyLimit = bag.ReadBool(QStringLiteral("KnobApplyLimit"), false);
    // Read ahead of the limits and the zero value, which fall back on the range ends.
    m_min = ToInt16Range(bag.ReadInt(QStringLiteral("KnobMin"), 0));
    m_max = ToInt16Range(bag.ReadInt(QStringLiteral("KnobMax"), 100));
    m_lowerLimit = bag.ReadInt(QStringLiteral("KnobLowerLimit"), m_min);
    m_upperLimit = bag.ReadInt(QStringLiteral("KnobUpperLimit"), m_max);
    m_zeroButton = bag.ReadBool(QStringLiteral("KnobZeroButton"), true);
    m_zeroButtonValue = bag.ReadInt(QStringLiteral("KnobZeroButtonValue"), m_min);
    // Range and bounds must be in place before the value, which would otherwise be clamped to the
    // old range.
    SetScrollRange(m_min, m_max);
    ComputeScrollBounds();
    setKnobValue(Platform::CLng(bag.ReadDouble(QStringLiteral("KnobValue"), 0)));
    m_fillColor = bag.ReadInt(QStringLiteral("KnobFillColor"), int(0x8000000F));
    m_borderColor = bag.ReadInt(QStringLiteral("KnobBorderColor"), int(0x8000000F));
    m_markerColor = bag.ReadInt(QStringLiteral("KnobMarkerColor"), int(0x8000000F));
    m_valueFormat = bag.ReadProperty(QStringLiteral("KnobValueFormat"), QStringLiteral("0.0"));
    m_markers = bag.ReadProperty(QStringLiteral("KnobMarkers"), QStringLiteral("2"));
    m_valueEditable = bag.ReadBool(QStringLiteral("KnobValueEditable"), false);
    m_textbox->setReadOnly(!m_valueEditable);
    m_valueQuantized = bag.ReadBool(QStringLiteral("KnobValueQuantized"), false);
    m_valueAlign = int(int16_t(bag.ReadInt(QStringLiteral("KnobValueAlign"), 0)));
    // Must follow KnobValueEditable, which decides between label and text box.
    setKnobVisible(bag.ReadBool(QStringLiteral("KnobVisible"), true));
    m_captionFont = bag.ReadFont(QStringLiteral("KnobFont"), QString::fromLatin1(ToolkitDefaultFontName), 8);
    setFont(m_captionFont);
    m_label->setFont(m_captionFont);
    m_textbox->setFont(m_captionFont);
}

void KnobControl1::WriteProperties(PropertyBag &bag) const
{
    // Stores the value, not the position, so it reads back through setKnobValue, which mirrors it
    // again on an anticlock knob.
    bag.WriteDouble(QStringLiteral("KnobValue"), double(m_currentValue), 0);
    bag.WriteInt(QStringLiteral("KnobStartAngle"), m_startAngle, -45);
    bag.WriteInt(QStringLiteral("KnobStopAngle"), m_stopAngle, -135);
    bag.WriteInt(QStringLiteral("KnobTimeout"), m_timeout.interval(), 0);
    bag.WriteInt(QStringLiteral("KnobBand1Start"), m_band1Start, -1);
    bag.WriteInt(QStringLiteral("KnobBand1Stop"), m_band1Stop, -1);
    bag.WriteInt(QStringLiteral("KnobBand1Color"), m_band1Color, 0);
    bag.WriteInt(QStringLiteral("KnobTextColor"), m_textColor, 0);
    bag.WriteBool(QStringLiteral("KnobAnticlock"), m_anticlock, false);
    bag.WriteBool(QStringLiteral("KnobZeroButton"), m_zeroButton, true);
    // The fallback is the current minimum, as in ReadProperties; the two limits below likewise
    // fall back on the range ends.
    bag.WriteInt(QStringLiteral("KnobZeroButtonValue"), m_zeroButtonValue, m_min);
    bag.WriteBool(QStringLiteral("KnobApplyLimit"), m_applyLimit, false);
    bag.WriteInt(QStringLiteral("KnobMin"), m_min, 0);
    bag.WriteInt(QStringLiteral("KnobMax"), m_max, 100);
    bag.WriteInt(QStringLiteral("KnobLowerLimit"), m_lowerLimit, m_min);
    bag.WriteInt(QStringLiteral("KnobUpperLimit"), m_upperLimit, m_max);
    bag.WriteInt(QStringLiteral("KnobFillColor"), m_fillColor, int(0x8000000F));
    bag.WriteInt(QStringLiteral("KnobBorderColor"), m_borderColor, int(0x8000000F));
    bag.WriteInt(QStringLiteral("KnobMarkerColor"), m_markerColor, int(0x8000000F));
    bag.WriteInt(QStringLiteral("Knobment"), 2, 2);
    bag.WriteProperty(QStringLiteral("KnobValueFormat"), m_valueFormat, QStringLiteral("0.0"));
    bag.WriteProperty(QStringLiteral("KnobMarkers"), m_markers, QStringLiteral("2"));
    bag.WriteBool(QStringLiteral("KnobValueEditable"), m_valueEditable, false);
    bag.WriteBool(QStringLiteral("KnobValueQuantized"), m_valueQuantized, false);
    bag.WriteInt(QStringLiteral("KnobValueAlign"), m_valueAlign, 0);
    bag.WriteBool(QStringLiteral("KnobVisible"), m_visible, true);
    bag.WriteFont(QStringLiteral("KnobFont"), m_captionFont, QString::fromLatin1(ToolkitDefaultFontName), 8);
}
