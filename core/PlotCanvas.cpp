#include "PlotCanvas.h"

#include "platform/Platform.h"
#include "platform/ScreenSurface.h"

#include <QBackingStore>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPaintEvent>
#include <QPicture>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <bit>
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

// Calls f(first, last) for each run of set bits, lowest first.
template <typename F>
void ForEachBitRun(uint64_t bits, F f)
{
    while (bits) {
        const int first = std::countr_zero(bits);
        const int last = first + std::countr_one(bits >> first) - 1;
        bits &= last >= 63 ? 0 : ~uint64_t(0) << (last + 1);
        f(first, last);
    }
}

} // namespace

PlotCanvas::PlotCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_font = Platform::MakeFont(QStringLiteral("Arial"), 8.25);
    m_image = QImage(1, 1, QImage::Format_RGB32);
    m_image.fill(Qt::black);
}

PlotCanvas::~PlotCanvas() = default;

void PlotCanvas::SetBackColor(int32_t colour)
{
    m_backColor = colour;
}

void PlotCanvas::SetCanvasFont(const QFont &font)
{
    m_font = font;
}

bool PlotCanvas::OnSurface() const { return m_surface && m_surface->Usable(); }

PlotCanvas::Written &PlotCanvas::WrittenNow() { return m_written[size_t(OnSurface() ? m_surface->Index() : 0)]; }

void PlotCanvas::FitImage()
{
    const QSize s = size().expandedTo(QSize(1, 1));
    if (m_image.size() == s)
        return;
    if (OnSurface()) {
        TurnSurface(s);
        if (OnSurface()) {
            FillBack();
            return;
        }
    }
    m_image = QImage(s, QImage::Format_RGB32);
    FillBack();
}

// Draws into the surface's other buffer from now on; the image is the one it shows.
// A surface whose memory the server refused gives way to a buffer of the canvas's
// own, with the picture as it was.
void PlotCanvas::TurnSurface(QSize s)
{
    const bool made = m_surface->Turn(s);
    if (OnSurface()) {
        if (made)
            m_written[size_t(m_surface->Index())].all = true;
        m_image = m_surface->Image();
    } else {
        m_image = m_image.copy();
        m_surface.reset();
    }
}

void PlotCanvas::FillBack()
{
    BeginRaster();
    const QRgb colour = Platform::ToQColor(uint32_t(m_backColor)).rgb();
    for (int y = 0; y < m_h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(m_bits + y * m_stride);
        std::fill(row, row + m_w, colour);
    }
    m_writing->Clear(m_w, m_h);
}

void PlotCanvas::Written::Clear(int width, int height)
{
    tileShift = 5;
    while ((width - 1) >> tileShift >= 64)
        ++tileShift;
    tiles.assign(size_t(((height - 1) >> BandShift) + 1), 0);
    dotted.clear();
    all = false;
    kept.clear();
    cleared.clear();
    keptAgain = 0;
}

// Pixels from column left to right in rows top to bottom, all on the picture.
inline void PlotCanvas::Written::Add(int left, int right, int top, int bottom)
{
    if (all)
        return;
    const int first = left >> tileShift, last = right >> tileShift;
    const uint64_t bits = (~uint64_t(0) >> (63 - (last - first))) << first;
    for (int b = top >> BandShift, end = bottom >> BandShift; b <= end; ++b)
        tiles[size_t(b)] |= bits;
}

template <typename F>
void PlotCanvas::Written::ForEachRun(int width, int height, F f) const
{
    for (size_t b = 0; b < tiles.size(); ++b) {
        const int top = int(b) << BandShift, bottom = std::min(height, top + (1 << BandShift)) - 1;
        ForEachBitRun(tiles[b], [&](int first, int last) {
            f(first << tileShift, std::min(width, (last + 1) << tileShift) - 1, top, bottom);
        });
    }
}

void PlotCanvas::ClearWritten()
{
    BeginRaster();
    SettleKeptLines();
    Written &w = *m_writing;
    if (w.all || w.tiles.size() != size_t(((m_h - 1) >> Written::BandShift) + 1)) {
        FillBack();
        return;
    }
    const QRgb colour = Platform::ToQColor(uint32_t(m_backColor)).rgb();
    w.ForEachRun(m_w, m_h, [&](int left, int right, int top, int bottom) {
        for (int y = top; y <= bottom; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(m_bits + y * m_stride);
            std::fill(row + left, row + right + 1, colour);
        }
    });
    // The graticule comes again with the next picture, the same lines in the same
    // order: rows and columns are left where the clear did not reach, to be drawn
    // again only within the cleared tiles (SettleKeptLines erases them should the
    // picture differ). Any other dotted line is erased now, a walk setting the same
    // pixels.
    std::vector<DottedLine> kept = std::move(w.dotted);
    std::vector<uint64_t> cleared = std::move(w.tiles);
    const bool keep = std::all_of(kept.begin(), kept.end(), [](const DottedLine &d) { return d.AxisAligned(); });
    if (!keep)
        for (const DottedLine &d : kept)
            DotLine(d.x0, d.y0, d.x1, d.y1, colour);
    w.Clear(m_w, m_h);
    if (keep && !kept.empty()) {
        w.kept = std::move(kept);
        w.cleared = std::move(cleared);
    }
}

void PlotCanvas::SettleKeptLines()
{
    if (WrittenNow().kept.empty())
        return;
    BeginRaster();
    Written &w = *m_writing;
    // Drawn again whole: the buffer is as the clear left it plus these lines.
    if (w.keptAgain < w.kept.size()) {
        const QRgb back = Platform::ToQColor(uint32_t(m_backColor)).rgb();
        for (const DottedLine &d : w.kept)
            DotLine(d.x0, d.y0, d.x1, d.y1, back);
        for (const DottedLine &d : w.dotted)
            DotLine(d.x0, d.y0, d.x1, d.y1, d.colour);
    }
    w.kept.clear();
    w.cleared.clear();
    w.keptAgain = 0;
}

// Every other pixel from the start, as DotLine sets them, of a row or a column.
void PlotCanvas::DotLineInTiles(const DottedLine &d, const std::vector<uint64_t> &cleared, int tileShift)
{
    auto set = [&](int x, int y) { reinterpret_cast<QRgb *>(m_bits + y * m_stride)[x] = d.colour; };
    if (d.y0 == d.y1) {
        const int lo = std::min(d.x0, d.x1), hi = std::max(d.x0, d.x1);
        ForEachBitRun(cleared[size_t(d.y0 >> Written::BandShift)], [&](int first, int last) {
            int x = std::max(lo, first << tileShift);
            const int end = std::min(hi, ((last + 1) << tileShift) - 1);
            x += (x - d.x0) & 1;
            for (; x <= end; x += 2)
                set(x, d.y0);
        });
        return;
    }
    const int lo = std::min(d.y0, d.y1), hi = std::max(d.y0, d.y1);
    const int column = d.x0 >> tileShift;
    for (int b = lo >> Written::BandShift; b <= hi >> Written::BandShift; ++b) {
        if (!((cleared[size_t(b)] >> column) & 1))
            continue;
        int y = std::max(lo, b << Written::BandShift);
        const int end = std::min(hi, ((b + 1) << Written::BandShift) - 1);
        y += (y - d.y0) & 1;
        for (; y <= end; y += 2)
            set(d.x0, y);
    }
}

// What may differ between the picture on show and the one drawn now: what either
// wrote over the back colour, the dotted lines when they are not the same ones,
// where the crosshair was shown before, and what the toolkit has repainted since
// (from whatever picture there was then).
std::vector<QRect> PlotCanvas::Changed()
{
    const Written &now = WrittenNow();
    const QRect picture(QPoint(), m_image.size());
    std::vector<QRect> r;
    QRegion more = m_repainted;
    m_repainted = QRegion();
    if (now.all || m_shown.all || m_shown.tiles.size() != now.tiles.size() || m_shownSize != picture.size()) {
        r.push_back(picture);
    } else {
        // One show copies the tiles either picture wrote, whatever their cut into
        // rectangles: the server makes one region of them.
        Written either;
        either.tileShift = now.tileShift;
        either.tiles = now.tiles;
        for (size_t b = 0; b < either.tiles.size(); ++b)
            either.tiles[b] |= m_shown.tiles[b];
        either.ForEachRun(picture.width(), picture.height(), [&](int left, int right, int top, int bottom) {
            r.emplace_back(left, top, right - left + 1, bottom - top + 1);
        });
        if (now.dotted != m_shown.dotted)
            for (const Written *w : {&now, const_cast<const Written *>(&m_shown)})
                for (const DottedLine &d : w->dotted)
                    more += QRect(QPoint(std::min(d.x0, d.x1), std::min(d.y0, d.y1)),
                                  QPoint(std::max(d.x0, d.x1), std::max(d.y0, d.y1)));
        auto sameCross = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        if (!sameCross(m_shownCrossX, m_crossX) && std::isfinite(m_shownCrossX))
            more += QRect(int(m_shownCrossX), 0, 1, picture.height());
        if (!sameCross(m_shownCrossY, m_crossY) && std::isfinite(m_shownCrossY))
            more += QRect(0, int(m_shownCrossY), picture.width(), 1);
        // What is shown at once must not overlap: the rest joins the tiles as one region.
        more &= picture;
        if (!more.isEmpty()) {
            for (const QRect &t : r)
                more += t;
            r.assign(more.begin(), more.end());
        }
    }
    m_shown = now;
    m_shownSize = picture.size();
    m_shownCrossX = m_crossX;
    m_shownCrossY = m_crossY;
    return r;
}

void PlotCanvas::ScheduleUpdate()
{
    if (OnSurface()) {
        m_surface->Schedule();
        return;
    }
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        Present();
    });
}

// Shows the picture: straight from the surface's buffer where the window system
// allows it, else through the toolkit's repaint. A window of the canvas's own would
// hide what lies over it, its child widgets (the ground markers, the trigger line)
// and its parent's widgets stacked above it that reach into it: those are shown over
// the picture as the toolkit composes them (ShowWidgetsOver).
void PlotCanvas::Present()
{
    if (!isVisible())
        return;
    if (!m_surfaceTried) {
        m_surfaceTried = true;
        m_surface = Platform::ScreenSurface::Make(this, [this] { Present(); });
        if (m_surface) {
            // The picture drawn so far moves into the surface's buffer.
            const QImage drawn = m_image;
            TurnSurface(drawn.size());
            if (OnSurface()) {
                BeginRaster();
                for (int y = 0; y < std::min(m_h, drawn.height()); ++y)
                    std::copy_n(drawn.constScanLine(y), size_t(std::min(m_w, drawn.width())) * 4,
                                m_bits + y * m_stride);
                *m_writing = m_written[0];
                m_written[size_t(1 - m_surface->Index())].all = true;
                if (QWindow *w = windowHandle())
                    w->installEventFilter(this);
                m_surface->Schedule();
                return;
            }
        }
    }
    if (!OnSurface()) {
        update();
        return;
    }
    SettleKeptLines();
    PrepareShow();
    const QRect picture(QPoint(), m_image.size());
    m_surface->Show(Changed());
    if (std::isfinite(m_crossX) && m_crossX >= 0 && m_crossX < m_image.width())
        m_surface->ShowImage(ShownPixels(QRect(int(m_crossX), 0, 1, m_image.height())), QPoint(int(m_crossX), 0));
    if (std::isfinite(m_crossY) && m_crossY >= 0 && m_crossY < m_image.height())
        m_surface->ShowImage(ShownPixels(QRect(0, int(m_crossY), m_image.width(), 1)), QPoint(0, int(m_crossY)));
    ShowWidgetsOver(picture);
}

// The widgets over the picture, bottom first. Where they overlap (the ground markers
// all stand at one level until the offsets part them), each shows through the others'
// open parts, stacked as the toolkit stacks them: overlapping widgets form a group,
// drawn once each into one piece over the group's span, and each goes out as its own
// part of that piece, so no more is sent than the widgets cover.
void PlotCanvas::ShowWidgetsOver(const QRect &picture)
{
    struct Over {
        QWidget *widget;
        QPoint at;    // in the canvas
        QRect shown;  // the part on the picture
        size_t group;
    };
    std::vector<Over> over;
    auto add = [&](QObject *o, QPoint offset) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isWindow() && w->isVisible())
            over.push_back({w, w->pos() - offset, QRect(w->pos() - offset, w->size()) & picture, over.size()});
    };
    for (QObject *o : children())
        add(o, QPoint());
    if (const QWidget *parent = parentWidget()) {
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(this) + 1; i > 0 && i < siblings.size(); ++i)
            add(siblings[i], pos());
    }
    auto root = [&](size_t i) {
        while (over[i].group != i)
            i = over[i].group = over[over[i].group].group;
        return i;
    };
    for (size_t i = 0; i < over.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (over[i].shown.intersects(over[j].shown))
                over[root(i)].group = root(j);
    for (size_t g = 0; g < over.size(); ++g) {
        QRect span;
        for (size_t i = 0; i < over.size(); ++i)
            if (root(i) == g)
                span |= over[i].shown;
        if (span.isEmpty())
            continue;
        QImage piece = ShownPixels(span);
        QPainter p(&piece);
        for (size_t i = 0; i < over.size(); ++i)
            if (root(i) == g && !over[i].shown.isEmpty())
                over[i].widget->render(&p, over[i].at - span.topLeft(), QRegion(), QWidget::DrawChildren);
        p.end();
        for (size_t i = 0; i < over.size(); ++i) {
            const QRect &r = over[i].shown;
            if (root(i) != g || r.isEmpty())
                continue;
            m_surface->ShowImage(r == span ? piece : piece.copy(r.translated(-span.topLeft())), r.topLeft());
        }
    }
}

// The toolkit answers an expose of a window whose widgets it thinks unchanged by
// sending what its backing store holds, which for a canvas on a surface is the
// picture of its last repaint, not the one on show: the canvas is marked for
// repainting first, so that the toolkit paints it anew.
bool PlotCanvas::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Expose && watched == windowHandle())
        update();
    return QWidget::eventFilter(watched, e);
}

// The pixels of the picture in `r` as they are shown: the crosshair inverted over it.
QImage PlotCanvas::ShownPixels(const QRect &r) const
{
    QImage piece = m_image.copy(r);
    const int w = piece.width(), h = piece.height();
    if (std::isfinite(m_crossX) && m_crossX >= r.left() && m_crossX < r.left() + w) {
        const int x = int(m_crossX) - r.left();
        for (int y = 0; y < h; ++y)
            reinterpret_cast<QRgb *>(piece.scanLine(y))[x] ^= 0x00FFFFFFu;
    }
    if (std::isfinite(m_crossY) && m_crossY >= r.top() && m_crossY < r.top() + h) {
        QRgb *row = reinterpret_cast<QRgb *>(piece.scanLine(int(m_crossY) - r.top()));
        for (int x = 0; x < w; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
    return piece;
}

void PlotCanvas::BeginRaster()
{
    if (OnSurface()) {
        m_bits = m_surface->Bits();
        m_stride = m_surface->Stride();
    } else {
        m_bits = m_image.bits();
        m_stride = m_image.bytesPerLine();
    }
    m_w = m_image.width();
    m_h = m_image.height();
    m_writing = &WrittenNow();
}

// Before drawing into a buffer the screen may still be reading.
void PlotCanvas::BeginDrawing()
{
    FitImage();
    if (OnSurface())
        m_surface->Release();
    BeginRaster();
}

// Lines, boxes and points are written straight into the back buffer: a trace is
// thousands of short segments, and QPainter's per-call overhead (a wide pen is
// stroked as an outline) would cost several milliseconds per redraw. Pixel i
// covers [i - 0.5, i + 0.5) in pixel coordinates.
void PlotCanvas::RasterLine(double ax, double ay, double bx, double by)
{
    const int w = m_w, h = m_h;
    const double right = w - 0.5, bottom = h - 0.5;
    // Most segments of a trace lie inside the canvas; only the others need cutting.
    const bool inside = ax >= -0.5 && ax < right && bx >= -0.5 && bx < right && ay >= -0.5 && ay < bottom &&
                        by >= -0.5 && by < bottom;
    if (!inside && !ClipSegment(ax, ay, bx, by, -0.5, -0.5, right, bottom))
        return;
    // after the cut every end lies in [-0.5, size - 0.5]: truncation rounds
    auto toPixel = [](double v, int hi) { return std::clamp(int(v + 0.5), 0, hi); };
    WalkLine(toPixel(ax, w - 1), toPixel(ay, h - 1), toPixel(bx, w - 1), toPixel(by, h - 1));
}

QRgb PlotCanvas::PenRgb()
{
    if (ForeColor() != m_rgbFor) {
        m_rgbFor = ForeColor();
        m_rgb = Platform::ToQColor(uint32_t(m_rgbFor)).rgb();
    }
    return m_rgb;
}

void PlotCanvas::WalkLine(int x0, int y0, int x1, int y1)
{
    if (Dotted())
        WalkDotted(x0, y0, x1, y1);
    else
        WalkSolid(x0, y0, x1, y1);
}

// Every other pixel of the error-term walk, starting with the first.
void PlotCanvas::WalkDotted(int x0, int y0, int x1, int y1)
{
    FlushRuns();
    Written &w = *m_writing;
    const DottedLine d{x0, y0, x1, y1, PenRgb()};
    if (!w.kept.empty()) {
        if (w.keptAgain < w.kept.size() && w.kept[w.keptAgain] == d) {
            // Outside the cleared tiles the line is still there.
            DotLineInTiles(d, w.cleared, w.tileShift);
            ++w.keptAgain;
            w.dotted.push_back(d);
            return;
        }
        SettleKeptLines();
    }
    DotLine(x0, y0, x1, y1, d.colour);
    if (!w.all)
        w.dotted.push_back(d);
}

void PlotCanvas::DotLine(int x0, int y0, int x1, int y1, QRgb colour)
{
    uchar *bits = m_bits;
    const qsizetype stride = m_stride;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // The graticule is rows and columns: their walk steps one axis only.
    if (dy == 0) {
        QRgb *row = reinterpret_cast<QRgb *>(bits + y0 * stride);
        for (int k = 0; k <= dx; k += 2)
            row[x0 + sx * k] = colour;
        return;
    }
    if (dx == 0) {
        const qsizetype step = 2 * sy * stride;
        uchar *p = bits + y0 * stride + qsizetype(x0) * qsizetype(sizeof(QRgb));
        for (int k = 0; k <= -dy; k += 2, p += step)
            *reinterpret_cast<QRgb *>(p) = colour;
        return;
    }
    int err = dx + dy;
    for (int step = 0;; ++step) {
        if ((step & 1) == 0)
            reinterpret_cast<QRgb *>(bits + y0 * stride)[x0] = colour;
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Runs of another colour are written out before runs in the pen's colour start.
void PlotCanvas::TakeSolidPen()
{
    SettleKeptLines();
    const QRgb colour = PenRgb();
    if (colour != m_runColour) {
        FlushRuns();
        m_runColour = colour;
    }
}

// The pixels of a solid line within one pixel column, from row ya to row yb.
inline void PlotCanvas::AddColumn(int x, int ya, int yb, bool wide)
{
    if (ya == yb)   // a dot counts as shallow: its second pixel goes below
        AddRun(x, ya, (wide && ya + 1 < m_h) ? ya + 1 : ya, false);
    else
        AddRun(x, std::min(ya, yb), std::max(ya, yb), wide && x + 1 < m_w);
}

void PlotCanvas::WalkSolid(int x0, int y0, int x1, int y1)
{
    TakeSolidPen();
    WalkWithPen(x0, y0, x1, y1);
}

void PlotCanvas::WalkWithPen(int x0, int y0, int x1, int y1)
{
    const int w = m_w, h = m_h;
    const int dx = std::abs(x1 - x0), D = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool wide = DrawWidth() >= 2;

    // The pixels of the error-term line walk from (x0, y0) to (x1, y1), worked out a
    // column at a time. The walk steps the long axis at every pixel and the short
    // one when the error allows: pixel k along a steep line (|dy| > dx) sits
    // floor((2 k dx + |dy|) / (2 |dy|)) columns on, pixel k along any other line
    // floor((2 k |dy| + dx) / (2 dx)) rows on. A two-pixel line gets its second pixel
    // across its long direction, right of a steep line and below any other, left out
    // where it falls off the canvas.
    // Sizes are bounded by the image, so 2 x width x height fits an int.
    if (dx == 0) {   // within one column, the most common step of a dense trace
        AddColumn(x0, y0, y1, wide);
        return;
    }
    if (dx == 1) {   // into the next column, the other common step: the walks below, worked out
        if (D > 1) {
            // pixels 0..(D - 1) / 2 in the first column, the rest in the second
            const int yEnd = y0 + sy * ((D - 1) >> 1);
            AddRun(x0, std::min(y0, yEnd), std::max(y0, yEnd), wide && x0 + 1 < w);
            const int yNext = yEnd + sy;
            AddRun(x1, std::min(yNext, y1), std::max(yNext, y1), wide && x1 + 1 < w);
        } else {
            AddRun(x0, y0, (wide && y0 + 1 < h) ? y0 + 1 : y0, false);
            AddRun(x1, y1, (wide && y1 + 1 < h) ? y1 + 1 : y1, false);
        }
        return;
    }
    if (dx < D) {
        // Column j + 1 starts at pixel ceil((2 j + 1) D / 2dx); the quotient is carried
        // from column to column.
        const int m = 2 * dx;
        int a = 0, b = 0, f = 0, r = 0;
        if (m == 2) {   // the common one-column step, without a division
            a = D;
            f = (D - 1) >> 1;
            r = (D - 1) & 1;
        } else {
            a = (2 * D) / m;
            b = (2 * D) % m;
            f = (D - 1) / m;
            r = (D - 1) % m;
        }
        int kStart = 0;
        for (int j = 0; j <= dx; ++j) {
            const int kEnd = j == dx ? D : f;
            const int ya = y0 + sy * kStart, yb = y0 + sy * kEnd;
            const int x = x0 + sx * j;
            AddRun(x, std::min(ya, yb), std::max(ya, yb), wide && x + 1 < w);
            kStart = kEnd + 1;
            f += a;
            r += b;
            if (r >= m) {
                r -= m;
                ++f;
            }
        }
    } else {
        // Row offset floor((2 k D + dx) / 2dx), carried from pixel to pixel: each step
        // adds 2D <= 2dx, so at most one carry.
        const int m = 2 * dx;
        int q = 0, r = dx;
        for (int k = 0; k <= dx; ++k) {
            const int y = y0 + sy * q;
            AddRun(x0 + sx * k, y, (wide && y + 1 < h) ? y + 1 : y, false);
            r += 2 * D;
            if (r >= m) {
                r -= m;
                ++q;
            }
        }
    }
}

// A run joins the pending one when it is of the same column and kind and they
// overlap or touch; otherwise the pending run is written out and this one waits.
inline void PlotCanvas::AddRun(int x, int lo, int hi, bool pair)
{
    Run &r = m_run;
    if (r.x == x && r.pair == pair && lo <= r.hi + 1 && hi >= r.lo - 1) {
        r.lo = std::min(r.lo, lo);
        r.hi = std::max(r.hi, hi);
        return;
    }
    FlushRuns();
    r = Run{x, lo, hi, pair};
}

void PlotCanvas::FlushRuns()
{
    Run &r = m_run;
    if (r.x < 0)
        return;
    const qsizetype stride = m_stride;
    QRgb *p = reinterpret_cast<QRgb *>(m_bits + r.lo * stride) + r.x;
    const QRgb colour = m_runColour;
    const int n = r.hi - r.lo + 1;
    if (r.pair) {
        for (int i = 0; i < n; ++i, p = reinterpret_cast<QRgb *>(reinterpret_cast<uchar *>(p) + stride)) {
            p[0] = colour;
            p[1] = colour;
        }
    } else {
        for (int i = 0; i < n; ++i, p = reinterpret_cast<QRgb *>(reinterpret_cast<uchar *>(p) + stride))
            *p = colour;
    }
    m_writing->Add(r.x, r.pair ? r.x + 1 : r.x, r.lo, r.hi);
    r.x = -1;
}

void PlotCanvas::Cls()
{
    // A new picture goes into the buffer the screen is not reading.
    SettleKeptLines();
    if (OnSurface() && m_image.size() == size().expandedTo(QSize(1, 1)))
        TurnSurface(m_image.size());
    FitImage();
    ClearWritten();
    CurrentX = 0;
    CurrentY = 0;
    ScheduleUpdate();
}

void PlotCanvas::Line(double x1, double y1, double x2, double y2)
{
    CurrentX = x2;
    CurrentY = y2;
    if (InnerPixelWidth() <= 0 || InnerPixelHeight() <= 0)
        return;
    BeginDrawing();
    RasterLine(ToPixelX(x1), ToPixelY(y1), ToPixelX(x2), ToPixelY(y2));
    FlushRuns();
    ScheduleUpdate();
}

void PlotCanvas::PolylineTo(const QPointF *points, int count)
{
    if (count <= 0)
        return;
    const double w = InnerPixelWidth(), h = InnerPixelHeight();
    if (w > 0 && h > 0) {
        BeginDrawing();
        const double kx = w / ScaleWidth(), ky = h / ScaleHeight();
        const double left = ScaleLeft(), top = ScaleTop();
        // Each point is converted and rounded once; a segment between two points on
        // the canvas goes straight to the walk, any other through RasterLine's cut.
        const double right = m_w - 0.5, bottom = m_h - 0.5;
        auto onCanvas = [&](double x, double y) { return x >= -0.5 && x < right && y >= -0.5 && y < bottom; };
        // The pen stays as it is for the whole polyline: a solid one takes its colour
        // once, and a segment within one pixel column, most of a dense trace, is one
        // run without the walk.
        const bool solid = !Dotted(), wide = DrawWidth() >= 2;
        if (solid)
            TakeSolidPen();
        double px = (CurrentX - left) * kx, py = (CurrentY - top) * ky;
        bool pIn = onCanvas(px, py);
        int pix = pIn ? int(px + 0.5) : 0, piy = pIn ? int(py + 0.5) : 0;
        for (int i = 0; i < count; ++i) {
            const double nx = (points[i].x() - left) * kx, ny = (points[i].y() - top) * ky;
            const bool nIn = onCanvas(nx, ny);
            const int nix = nIn ? int(nx + 0.5) : 0, niy = nIn ? int(ny + 0.5) : 0;
            if (pIn && nIn) {
                if (!solid)
                    WalkDotted(pix, piy, nix, niy);
                else if (pix == nix)
                    AddColumn(pix, piy, niy, wide);
                else
                    WalkWithPen(pix, piy, nix, niy);
            } else {
                RasterLine(px, py, nx, ny);
            }
            px = nx;
            py = ny;
            pIn = nIn;
            pix = nix;
            piy = niy;
        }
        FlushRuns();
        ScheduleUpdate();
    }
    CurrentX = points[count - 1].x();
    CurrentY = points[count - 1].y();
}

void PlotCanvas::FillBox(double x1, double y1, double x2, double y2)
{
    if (InnerPixelWidth() <= 0 || InnerPixelHeight() <= 0)
        return;
    BeginDrawing();
    SettleKeptLines();
    const int w = m_w, h = m_h;
    const double ax = ClampCoord(ToPixelX(x1), -1, w), bx = ClampCoord(ToPixelX(x2), -1, w);
    const double ay = ClampCoord(ToPixelY(y1), -1, h), by = ClampCoord(ToPixelY(y2), -1, h);
    const int left = std::max(0, int(std::floor(std::min(ax, bx) + 0.5)));
    const int right = std::min(w - 1, int(std::floor(std::max(ax, bx) + 0.5)));
    const int top = std::max(0, int(std::floor(std::min(ay, by) + 0.5)));
    const int bottom = std::min(h - 1, int(std::floor(std::max(ay, by) + 0.5)));
    if (left > right || top > bottom)
        return;
    const QRgb colour = Platform::ToQColor(uint32_t(ForeColor())).rgb();
    for (int y = top; y <= bottom; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(m_bits + y * m_stride);
        std::fill(row + left, row + right + 1, colour);
    }
    m_writing->Add(left, right, top, bottom);
    ScheduleUpdate();
}

void PlotCanvas::PSet(double x, double y)
{
    CurrentX = x;
    CurrentY = y;
    if (InnerPixelWidth() <= 0 || InnerPixelHeight() <= 0)
        return;
    BeginDrawing();
    SettleKeptLines();
    const double px = ToPixelX(x), py = ToPixelY(y);
    if (!std::isfinite(px) || !std::isfinite(py))
        return;
    const double ix = std::floor(px + 0.5), iy = std::floor(py + 0.5);
    if (ix >= 0 && iy >= 0 && ix < m_w && iy < m_h) {
        reinterpret_cast<QRgb *>(m_bits + int(iy) * m_stride)[int(ix)] = Platform::ToQColor(uint32_t(ForeColor())).rgb();
        m_writing->Add(int(ix), int(ix), int(iy), int(iy));
    }
    ScheduleUpdate();
}

void PlotCanvas::Print(const QString &text)
{
    const double px = ToPixelX(CurrentX), py = ToPixelY(CurrentY);
    if (InnerPixelWidth() > 0 && InnerPixelHeight() > 0 && std::isfinite(px) && std::isfinite(py) &&
        std::fabs(px) < 1e6 && std::fabs(py) < 1e6) {
        BeginDrawing();
        SettleKeptLines();
        // An image of its own over the buffer: painting on a shared one would copy it.
        QImage target(m_bits, m_w, m_h, m_stride, QImage::Format_RGB32);
        QPainter p(&target);
        p.setFont(m_font);
        p.setPen(Platform::ToQColor(uint32_t(ForeColor())));
        const QFontMetricsF fm(m_font);
        const QPointF at(px, py + fm.ascent());
        p.drawText(at, DisplayText(text));
        // The text's box, with room for its smoothed edges.
        const QRect box = (fm.boundingRect(DisplayText(text)).translated(at).toAlignedRect().adjusted(-2, -2, 2, 2)) &
                          QRect(0, 0, m_w, m_h);
        if (!box.isEmpty())
            m_writing->Add(box.left(), box.right(), box.top(), box.bottom());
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
    SettleKeptLines();
    return m_image;
}

void PlotCanvas::SetInvertedCross(double columnPx, double rowPx)
{
    m_crossX = columnPx;
    m_crossY = rowPx;
}

// Flips the colour bits of the crosshair's pixels in the back buffer; twice is
// nothing, which also leaves the crossing point as drawn, as an XOR pen would.
// The buffer is changed only for the length of one paint: an XOR pen on the
// window would make the raster engine hand its spans to worker threads.
void PlotCanvas::InvertCross()
{
    BeginRaster();
    const int w = std::min(width(), m_w), h = std::min(height(), m_h);
    if (std::isfinite(m_crossX) && m_crossX >= 0 && m_crossX < w) {
        const int x = int(m_crossX);
        for (int y = 0; y < h; ++y)
            reinterpret_cast<QRgb *>(m_bits + y * m_stride)[x] ^= 0x00FFFFFFu;
    }
    if (std::isfinite(m_crossY) && m_crossY >= 0 && m_crossY < h) {
        QRgb *row = reinterpret_cast<QRgb *>(m_bits + int(m_crossY) * m_stride);
        for (int x = 0; x < w; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

void PlotCanvas::paintEvent(QPaintEvent *e)
{
    // A repaint for the screen goes into the window's backing store (a grab paints
    // into a picture of its own).
    QBackingStore *store = window()->backingStore();
    if (store && redirected(nullptr) == store->paintDevice())
        m_repainted += e->rect();
    SettleKeptLines();
    PrepareShow();
    QPainter p(this);
    if (OnSurface()) {
        // The screen may be reading the buffer: the crosshair goes on a copy.
        p.drawImage(e->rect().topLeft(), ShownPixels(e->rect()));
        return;
    }
    InvertCross();
    p.drawImage(e->rect().topLeft(), m_image, e->rect());
    InvertCross();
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

// ---------------- PlotLabel ----------------

QSize PlotLabel::sizeHint() const
{
    // Only non-empty plain text without wrapping, indent, buddy or text interaction
    // is laid out here; anything else is the label's own business.
    const Qt::TextFormat format = textFormat();
    const QString t = text();
    const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(t));
    const bool indented = indent() > 0 || (indent() < 0 && frameWidth() > 0);
    const bool interactive =
        textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    if (t.isEmpty() || !plain || indented || wordWrap() || buddy() || !pixmap().isNull() || !picture().isNull() ||
        movie() || interactive)
        return QLabel::sizeHint();
    ensurePolished();
    const QMargins cm = contentsMargins();
    const QSize contentsMargin(cm.left() + cm.right(), cm.top() + cm.bottom());
    const int extra = 2 * margin();
    // As the label does: no centring, whose halving only rounds, for a size.
    const int flags = int(QStyle::visualAlignment(t.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment())) &
                      ~int(Qt::AlignVCenter | Qt::AlignHCenter);
    const QRect br = fontMetrics().boundingRect(0, 0, 2000 - extra - contentsMargin.width(), 2000, flags, t);
    return (QSize(br.width() + extra, br.height() + extra) + contentsMargin).expandedTo(minimumSize());
}

void PlotLabel::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QColor colour = palette().color(foregroundRole());
    if (m_picture.isNull() || m_pictureText != text() || m_pictureFont != font() || m_pictureColour != colour ||
        m_pictureSize != size() || m_pictureAlignment != alignment() || m_picture.devicePixelRatio() != ratio) {
        m_pictureText = text();
        m_pictureFont = font();
        m_pictureColour = colour;
        m_pictureSize = size();
        m_pictureAlignment = alignment();
        m_picture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        p.setFont(font());
        style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), text(), foregroundRole());
    }
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

void GroundMarkerLabel::mousePressEvent(QMouseEvent *e) { e->accept(); }
void GroundMarkerLabel::mouseReleaseEvent(QMouseEvent *e) { e->accept(); }
void GroundMarkerLabel::mouseDoubleClickEvent(QMouseEvent *e) { e->accept(); }
