#include "PlotCanvas.h"

#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>
#include <cmath>

// ---------------- PictureCanvas ----------------

void PictureCanvas::SetPixelScale()
{
    m_pixelUnits = true;
    m_left = 0;
    m_top = 0;
}

void PictureCanvas::SetScale(double left, double top, double right, double bottom)
{
    m_pixelUnits = false;
    m_left = left;
    m_top = top;
    m_width = right - left;
    m_height = bottom - top;
}

void PictureCanvas::SetForeColor(int32_t colour)
{
    if (colour != m_foreColor) {
        PenChanging();
        m_foreColor = colour;
    }
}

void PictureCanvas::SetDrawWidth(int width)
{
    if (width != m_drawWidth) {
        PenChanging();
        m_drawWidth = width;
    }
}

void PictureCanvas::SetDotted(bool dotted)
{
    if (dotted != m_dotted) {
        PenChanging();
        m_dotted = dotted;
    }
}

void PictureCanvas::SetGroundLabelLeft(int t, double x)
{
    m_labels.at(t).leftPx = ToPixelX(x);
    LabelChanged(t);
}

void PictureCanvas::SetGroundLabelTop(int t, double y)
{
    m_labels.at(t).topPx = ToPixelY(y);
    LabelChanged(t);
}

void PictureCanvas::SetGroundLabelCaption(int t, const QString &caption)
{
    m_labels.at(t).caption = caption;
    LabelChanged(t);
}

void PictureCanvas::SetGroundLabelForeColor(int t, int32_t colour)
{
    m_labels.at(t).foreColor = colour;
    LabelChanged(t);
}

void PictureCanvas::SetGroundLabelVisible(int t, bool visible)
{
    m_labels.at(t).visible = visible;
    LabelChanged(t);
}

void PictureCanvas::SetTriggerLine(double x1, double y1, double x2, double y2)
{
    m_triggerLine.x1Px = ToPixelX(x1);
    m_triggerLine.y1Px = ToPixelY(y1);
    m_triggerLine.x2Px = ToPixelX(x2);
    m_triggerLine.y2Px = ToPixelY(y2);
    TriggerLineChanged();
}

// ---------------- PlotCanvas ----------------

namespace {

// Pixel coordinates far outside the canvas (a math trace can reach ~1e9 counts)
// would overflow the rasteriser's fixed-point arithmetic: every segment is cut to
// this margin around the canvas first.
constexpr double ClipMargin = 16.0;

// Cohen-Sutherland clipping of a segment to [x0, x1] x [y0, y1]; false when nothing
// is left. Each cut puts the moved end exactly on the boundary and interpolates only
// the other coordinate, so ends at 1e300 do not lose the line to rounding.
bool ClipSegment(double &ax, double &ay, double &bx, double &by, double x0, double y0, double x1, double y1)
{
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return false;
    auto code = [&](double x, double y) {
        return (x < x0 ? 1 : 0) | (x > x1 ? 2 : 0) | (y < y0 ? 4 : 0) | (y > y1 ? 8 : 0);
    };
    int ca = code(ax, ay), cb = code(bx, by);
    for (int round = 0; round < 8; ++round) {
        if ((ca | cb) == 0)
            return true;
        if (ca & cb)
            return false;
        const bool moveA = ca != 0;
        const int c = moveA ? ca : cb;
        double &px = moveA ? ax : bx, &py = moveA ? ay : by;
        const double ox = moveA ? bx : ax, oy = moveA ? by : ay;
        if (c & 4) {
            px = px + (ox - px) * ((y0 - py) / (oy - py));
            py = y0;
        } else if (c & 8) {
            px = px + (ox - px) * ((y1 - py) / (oy - py));
            py = y1;
        } else if (c & 1) {
            py = py + (oy - py) * ((x0 - px) / (ox - px));
            px = x0;
        } else {
            py = py + (oy - py) * ((x1 - px) / (ox - px));
            px = x1;
        }
        if (moveA)
            ca = code(ax, ay);
        else
            cb = code(bx, by);
    }
    return (ca | cb) == 0;
}

// Code 26 in a cursor text stands for the arrow between a cursor and the next one.
QString DisplayText(const QString &text)
{
    QString t = text;
    t.replace(QChar(26), QChar(0x2192));
    return t;
}

double ClampCoord(double v, double lo, double hi)
{
    if (!std::isfinite(v))
        return v < 0 ? lo : hi;
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

PlotCanvas::PlotCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_font = Platform::MakeFont(QStringLiteral("Arial"), 8.25);
    m_image = QImage(1, 1, QImage::Format_RGB32);
    m_image.fill(Qt::black);
}

PlotCanvas::~PlotCanvas()
{
    EndPainting();
}

void PlotCanvas::SetBackColor(int32_t colour)
{
    m_backColor = colour;
}

void PlotCanvas::SetCanvasFont(const QFont &font)
{
    Flush();
    m_font = font;
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

QPainter &PlotCanvas::Painter()
{
    if (!m_painter.isActive()) {
        FitImage();
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setFont(m_font);
        ApplyPen();
    }
    return m_painter;
}

void PlotCanvas::ApplyPen()
{
    QPen pen(Platform::ToQColor(uint32_t(ForeColor())));
    pen.setWidth(DrawWidth());
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (Dotted()) {
        pen.setWidth(1);
        pen.setDashPattern({1.0, 1.0});
    }
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
}

void PlotCanvas::Flush()
{
    if (m_pending.size() >= 2) {
        QPainter &p = Painter();
        ApplyPen();
        p.drawPolyline(m_pending);
    }
    m_pending.clear();
}

void PlotCanvas::EndPainting()
{
    Flush();
    if (m_painter.isActive())
        m_painter.end();
}

void PlotCanvas::ScheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        update();
    });
}

void PlotCanvas::FitImage()
{
    const QSize s = size().expandedTo(QSize(1, 1));
    if (m_image.size() == s)
        return;
    EndPainting();
    m_image = QImage(s, QImage::Format_RGB32);
    m_image.fill(Platform::ToQColor(uint32_t(m_backColor)));
}

void PlotCanvas::Cls()
{
    m_pending.clear();
    FitImage();
    Painter().fillRect(m_image.rect(), Platform::ToQColor(uint32_t(m_backColor)));
    CurrentX = 0;
    CurrentY = 0;
    ScheduleUpdate();
}

void PlotCanvas::Line(double x1, double y1, double x2, double y2)
{
    CurrentX = x2;
    CurrentY = y2;
    const double w = InnerPixelWidth(), h = InnerPixelHeight();
    if (w <= 0 || h <= 0)
        return;
    double ax = ToPixelX(x1), ay = ToPixelY(y1), bx = ToPixelX(x2), by = ToPixelY(y2);
    const double ox = ax, oy = ay;
    if (!ClipSegment(ax, ay, bx, by, -ClipMargin, -ClipMargin, w + ClipMargin, h + ClipMargin)) {
        Flush();
        return;
    }
    const QPointF a(ax, ay), b(bx, by);
    // A segment that starts where the previous one ended (and was not cut at its
    // start) continues the pending polyline.
    if (!m_pending.isEmpty() && ax == ox && ay == oy && m_pending.last() == a) {
        m_pending.append(b);
    } else {
        Flush();
        m_pending.append(a);
        m_pending.append(b);
    }
    // A cut end means the next segment cannot continue this one.
    if (bx != ToPixelX(x2) || by != ToPixelY(y2))
        Flush();
    ScheduleUpdate();
}

void PlotCanvas::FillBox(double x1, double y1, double x2, double y2)
{
    Flush();
    const double w = InnerPixelWidth(), h = InnerPixelHeight();
    const double lo = -ClipMargin;
    const double ax = ClampCoord(ToPixelX(x1), lo, w + ClipMargin), bx = ClampCoord(ToPixelX(x2), lo, w + ClipMargin);
    const double ay = ClampCoord(ToPixelY(y1), lo, h + ClipMargin), by = ClampCoord(ToPixelY(y2), lo, h + ClipMargin);
    const int left = int(std::floor(std::min(ax, bx) + 0.5)), right = int(std::floor(std::max(ax, bx) + 0.5));
    const int top = int(std::floor(std::min(ay, by) + 0.5)), bottom = int(std::floor(std::max(ay, by) + 0.5));
    Painter().fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), Platform::ToQColor(uint32_t(ForeColor())));
    ScheduleUpdate();
}

void PlotCanvas::PSet(double x, double y)
{
    Flush();
    const double px = ToPixelX(x), py = ToPixelY(y);
    if (!std::isfinite(px) || !std::isfinite(py))
        return;
    const int ix = int(std::floor(px + 0.5)), iy = int(std::floor(py + 0.5));
    if (ix >= 0 && iy >= 0 && ix < m_image.width() && iy < m_image.height()) {
        EndPainting();
        m_image.setPixel(ix, iy, Platform::ToQColor(uint32_t(ForeColor())).rgb());
    }
    CurrentX = x;
    CurrentY = y;
    ScheduleUpdate();
}

void PlotCanvas::Print(const QString &text)
{
    Flush();
    const double px = ToPixelX(CurrentX), py = ToPixelY(CurrentY);
    if (std::isfinite(px) && std::isfinite(py) && std::fabs(px) < 1e6 && std::fabs(py) < 1e6) {
        QPainter &p = Painter();
        p.setPen(Platform::ToQColor(uint32_t(ForeColor())));
        const QFontMetricsF fm(m_font);
        p.drawText(QPointF(px, py + fm.ascent()), DisplayText(text));
        ApplyPen();
    }
    CurrentY += TextHeight(text);
    ScheduleUpdate();
}

double PlotCanvas::TextPixelWidth(const QString &text) const
{
    return QFontMetricsF(m_font).horizontalAdvance(DisplayText(text));
}

double PlotCanvas::TextPixelHeight(const QString &) const
{
    return QFontMetricsF(m_font).height();
}

void PlotCanvas::AttachGroundLabel(int t, QLabel *label)
{
    m_labelWidgets.at(t) = label;
    m_labels.at(t).present = label != nullptr;
    if (label) {
        m_labels.at(t).caption = label->text();
        m_labels.at(t).heightPx = label->height();
        m_labels.at(t).leftPx = label->x();
        m_labels.at(t).topPx = label->y();
        m_labels.at(t).visible = !label->isHidden();
    }
}

void PlotCanvas::AttachTriggerLine(QWidget *line)
{
    m_triggerLineWidget = line;
    m_triggerLine.present = line != nullptr;
}

void PlotCanvas::LabelChanged(int t)
{
    QLabel *w = m_labelWidgets.at(t);
    if (!w)
        return;
    const Label &l = m_labels.at(t);
    if (w->text() != l.caption)
        w->setText(l.caption);
    QPalette pal = w->palette();
    const QColor fore = Platform::ToQColor(uint32_t(l.foreColor));
    if (pal.color(QPalette::WindowText) != fore) {
        pal.setColor(QPalette::WindowText, fore);
        w->setPalette(pal);
    }
    const double lo = -1e5, hi = 1e5;
    const QPoint pos(int(std::lround(ClampCoord(l.leftPx, lo, hi))), int(std::lround(ClampCoord(l.topPx, lo, hi))));
    if (w->pos() != pos)
        w->move(pos);
    if (w->isHidden() == l.visible)
        w->setVisible(l.visible);
}

void PlotCanvas::TriggerLineChanged()
{
    if (!m_triggerLineWidget)
        return;
    const double lo = -1e5, hi = 1e5;
    const double x1 = ClampCoord(std::min(m_triggerLine.x1Px, m_triggerLine.x2Px), lo, hi);
    const double x2 = ClampCoord(std::max(m_triggerLine.x1Px, m_triggerLine.x2Px), lo, hi);
    const double y = ClampCoord(m_triggerLine.y1Px, lo, hi);
    m_triggerLineWidget->setGeometry(int(std::lround(x1)), int(std::lround(y)), std::max(1, int(std::lround(x2 - x1)) + 1), 1);
}

const QImage &PlotCanvas::Image()
{
    EndPainting();
    return m_image;
}

void PlotCanvas::paintEvent(QPaintEvent *e)
{
    EndPainting();
    QPainter p(this);
    p.drawImage(e->rect().topLeft(), m_image, e->rect());
}

void PlotCanvas::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    FitImage();
}

void PlotCanvas::mousePressEvent(QMouseEvent *e)
{
    const int button = (e->button() == Qt::LeftButton) ? 1 : (e->button() == Qt::RightButton) ? 2 : (e->button() == Qt::MiddleButton) ? 4 : 0;
    const int shift = ((e->modifiers() & Qt::ShiftModifier) ? 1 : 0) | ((e->modifiers() & Qt::ControlModifier) ? 2 : 0) |
                      ((e->modifiers() & Qt::AltModifier) ? 4 : 0);
    const QPointF p = e->position();
    const float x = float(PixelUnits() ? p.x() : ScaleLeft() + p.x() * ScaleWidth() / std::max(1, InnerPixelWidth()));
    const float y = float(PixelUnits() ? p.y() : ScaleTop() + p.y() * ScaleHeight() / std::max(1, InnerPixelHeight()));
    emit MouseDown(button, shift, x, y);
}

void PlotCanvas::mouseMoveEvent(QMouseEvent *e)
{
    int buttons = 0;
    if (e->buttons() & Qt::LeftButton)
        buttons |= 1;
    if (e->buttons() & Qt::RightButton)
        buttons |= 2;
    if (e->buttons() & Qt::MiddleButton)
        buttons |= 4;
    const int shift = ((e->modifiers() & Qt::ShiftModifier) ? 1 : 0) | ((e->modifiers() & Qt::ControlModifier) ? 2 : 0) |
                      ((e->modifiers() & Qt::AltModifier) ? 4 : 0);
    const QPointF p = e->position();
    const float x = float(PixelUnits() ? p.x() : ScaleLeft() + p.x() * ScaleWidth() / std::max(1, InnerPixelWidth()));
    const float y = float(PixelUnits() ? p.y() : ScaleTop() + p.y() * ScaleHeight() / std::max(1, InnerPixelHeight()));
    emit MouseMove(buttons, shift, x, y);
}
