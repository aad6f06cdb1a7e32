#include "ScreenSurface.h"

#include <QTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

namespace Platform {

namespace {

xcb_connection_t *Connection(void *c) { return static_cast<xcb_connection_t *>(c); }

// The replies that free the buffers, oldest first: each is taken from the
// connection exactly once, so none is left in its queue.
std::deque<unsigned> &Fences(void *connection)
{
    static std::deque<unsigned> fences;
    static void *owner = nullptr;
    if (owner != connection) {
        fences.clear();
        owner = connection;
    }
    return fences;
}

// The surfaces that exist, for showing the scheduled ones together.
std::vector<ScreenSurface *> &Surfaces()
{
    static std::vector<ScreenSurface *> surfaces;
    return surfaces;
}

// Sequence numbers wrap at 32 bits.
bool NotAfter(unsigned a, unsigned b) { return int(a - b) <= 0; }

// Takes the fences up to `until`, waiting for those that have not come; or, with
// `until` null, only those that have come.
void TakeFences(xcb_connection_t *c, const unsigned *until)
{
    std::deque<unsigned> &fences = Fences(c);
    while (!fences.empty() && (!until || NotAfter(fences.front(), *until))) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (!xcb_poll_for_reply(c, fences.front(), &reply, &error)) {
            if (!until)
                break;
            reply = xcb_get_input_focus_reply(c, xcb_get_input_focus_cookie_t{fences.front()}, &error);
        }
        std::free(reply);
        std::free(error);
        fences.pop_front();
    }
}

// The server's visual for the window must take 32-bit pixels as QImage::Format_RGB32
// stores them: 8 bits a colour, red high, in the machine's byte order.
bool PixelsMatch(xcb_connection_t *c, xcb_window_t window, uint8_t &depth)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (setup->image_byte_order != (littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return false;
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    bool ok = geometry && attributes;
    if (ok) {
        depth = geometry->depth;
        bool formatOk = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == depth)
                formatOk = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
        bool visualOk = false;
        for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
            for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == attributes->visual)
                        visualOk = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                                   v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
        ok = formatOk && visualOk && (depth == 24 || depth == 32);
    }
    std::free(geometry);
    std::free(attributes);
    return ok;
}

} // namespace

std::unique_ptr<ScreenSurface> ScreenSurface::Make(QWidget *widget, std::function<void()> show)
{
    return Start(widget, std::move(show), true);
}

std::unique_ptr<ScreenSurface> ScreenSurface::MakeInPlace(QWidget *widget, std::function<void()> show)
{
    return Start(widget, std::move(show), false);
}

std::unique_ptr<ScreenSurface> ScreenSurface::Start(QWidget *widget, std::function<void()> show, bool ownWindow)
{
    if (!widget || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    if (ownWindow) {
        const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
        if (!shm || !shm->present)
            return nullptr;
        // Segments are handed over as file descriptors, from version 1.2 on.
        xcb_shm_query_version_reply_t *version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
        const bool fds =
            version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
        std::free(version);
        if (!fds)
            return nullptr;
        // A window of its own, inside its parent's; its parent and the widgets beside
        // it stay without (the toolkit would otherwise give every one of them a window).
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        widget->setAttribute(Qt::WA_DontCreateNativeAncestors);
        widget->setAttribute(Qt::WA_NativeWindow);
        widget->winId();
        // The toolkit places the new window at the widget's place in its parent; inside a
        // parent without a window of its own (the spectrum window's area within its sizing
        // border) that is not where the widget lies in the window that holds it, and the
        // plot would cover the border and the read-out above it.
        if (QWindow *w = widget->windowHandle())
            if (const QWidget *host = widget->nativeParentWidget())
                w->setPosition(widget->mapTo(host, QPoint()));
    }
    std::unique_ptr<ScreenSurface> s(new ScreenSurface(widget));
    s->m_ownWindow = ownWindow;
    s->m_connection = c;
    QPoint offset;
    const xcb_window_t window = s->Target(offset);
    uint8_t depth = 0;
    if (!window || !PixelsMatch(c, window, depth))
        return nullptr;
    s->m_show = std::move(show);
    s->m_depth = depth;
    const uint32_t noExposures = 0;
    for (uint32_t *gc : {&s->m_gc, &s->m_clipGc}) {
        *gc = xcb_generate_id(c);
        xcb_create_gc(c, *gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    return s;
}

uint32_t ScreenSurface::Target(QPoint &offset) const
{
    if (m_ownWindow) {
        offset = QPoint();
        return uint32_t(m_widget->internalWinId());
    }
    const QWidget *host = m_widget->nativeParentWidget();
    if (!host)
        return 0;
    offset = m_widget->mapTo(host, QPoint());
    return uint32_t(host->internalWinId());
}

ScreenSurface::ScreenSurface(QWidget *widget) : m_widget(widget) { Surfaces().push_back(this); }

ScreenSurface::~ScreenSurface()
{
    std::vector<ScreenSurface *> &all = Surfaces();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    for (Buffer &b : m_buffers)
        Free(b);
    for (uint32_t gc : {m_gc, m_clipGc})
        if (gc)
            xcb_free_gc(Connection(m_connection), gc);
    xcb_flush(Connection(m_connection));
}

bool ScreenSurface::Allocate(Buffer &b, QSize size)
{
    Free(b);
    xcb_connection_t *c = Connection(m_connection);
    b.size = size.expandedTo(QSize(1, 1));
    b.stride = qsizetype(b.size.width()) * 4;
    b.bytes = size_t(b.stride) * size_t(b.size.height());
    const int fd = ::memfd_create("korvane-picture", MFD_CLOEXEC);
    void *memory = MAP_FAILED;
    if (fd >= 0 && ::ftruncate(fd, off_t(b.bytes)) == 0)
        memory = ::mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    b.bits = static_cast<uchar *>(memory);
    // The connection closes the descriptor once it is sent; the server only reads.
    b.segment = xcb_generate_id(c);
    xcb_generic_error_t *error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, b.segment, fd, 1));
    if (error) {
        std::free(error);
        b.segment = 0;
        Free(b);
        return false;
    }
    b.image = QImage(b.bits, b.size.width(), b.size.height(), b.stride, QImage::Format_RGB32);
    return true;
}

void ScreenSurface::Free(Buffer &b)
{
    Wait(b);
    if (b.segment)
        xcb_shm_detach(Connection(m_connection), b.segment);
    if (b.bits)
        ::munmap(b.bits, b.bytes);
    b = Buffer();
}

void ScreenSurface::Wait(Buffer &b)
{
    if (b.shown)
        Flush();
    if (b.fence)
        TakeFences(Connection(m_connection), &b.fence);
    b.fence = 0;
}

bool ScreenSurface::Turn(QSize size)
{
    m_current = 1 - m_current;
    Buffer &b = m_buffers[m_current];
    Wait(b);
    if (b.bits && b.size == size)
        return false;
    if (!Allocate(b, size))
        m_usable = false;
    return true;
}

void ScreenSurface::Release() { Wait(m_buffers[m_current]); }

void ScreenSurface::Show(std::span<const QRect> rects)
{
    const Buffer &b = m_buffers[m_current];
    const auto window = xcb_window_t(m_widget->internalWinId());
    if (!m_usable || !b.segment || !window)
        return;
    xcb_connection_t *c = Connection(m_connection);
    const QRect bounds(QPoint(), b.size);
    auto put = [&](uint32_t gc, const QRect &s) {
        xcb_shm_put_image(c, window, gc, uint16_t(b.size.width()), uint16_t(b.size.height()), int16_t(s.x()),
                          int16_t(s.y()), uint16_t(s.width()), uint16_t(s.height()), int16_t(s.x()), int16_t(s.y()),
                          m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, b.segment, 0);
    };
    std::vector<xcb_rectangle_t> clip;
    QRect span;
    // A clip list well within the smallest request length a server may allow.
    constexpr size_t MaxClip = 4096;
    auto putClipped = [&] {
        if (clip.size() == 1) {
            put(m_gc, span);
        } else if (!clip.empty()) {
            xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, m_clipGc, 0, 0, uint32_t(clip.size()), clip.data());
            put(m_clipGc, span);
        }
        clip.clear();
        span = QRect();
    };
    for (const QRect &r : rects) {
        const QRect s = r & bounds;
        if (s.isEmpty())
            continue;
        clip.push_back({int16_t(s.x()), int16_t(s.y()), uint16_t(s.width()), uint16_t(s.height())});
        span |= s;
        if (clip.size() == MaxClip)
            putClipped();
    }
    putClipped();
    m_buffers[m_current].shown = true;
}

void ScreenSurface::ShowImage(const QImage &image, QPoint at)
{
    QPoint offset;
    const xcb_window_t window = Target(offset);
    at += offset;
    if (!m_usable || !window || image.isNull() || image.depth() != 32)
        return;
    xcb_connection_t *c = Connection(m_connection);
    // Whole rows a request, within the server's request length.
    const size_t rowBytes = size_t(image.width()) * 4;
    const size_t room = size_t(xcb_get_maximum_request_length(c)) * 4 - sizeof(xcb_put_image_request_t);
    const int rowsPerPut = int(std::max<size_t>(1, room / rowBytes));
    for (int y = 0; y < image.height(); y += rowsPerPut) {
        const int rows = std::min(rowsPerPut, image.height() - y);
        // A QImage of 32-bit pixels has no padding between rows.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, m_gc, uint16_t(image.width()), uint16_t(rows),
                      int16_t(at.x()), int16_t(at.y() + y), 0, m_depth, uint32_t(rowBytes * size_t(rows)),
                      image.constScanLine(y));
    }
}

namespace {
int batches = 0;
}

ScreenSurface::Batch::Batch() { ++batches; }

ScreenSurface::Batch::~Batch()
{
    if (--batches == 0)
        ShowScheduled();
}

void ScreenSurface::Schedule()
{
    m_scheduled = true;
    if (batches > 0)
        return;
    // One event of the loop's own shows every surface asked for in this pass.
    static bool posted = false;
    if (!posted) {
        posted = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            posted = false;
            ShowScheduled();
        });
    }
}

void ScreenSurface::ShowScheduled()
{
    bool shown = false;
    // A show may end in a surface being made or going away: the list is read anew.
    for (size_t i = 0; i < Surfaces().size(); ++i) {
        ScreenSurface *s = Surfaces()[i];
        if (!s->m_scheduled)
            continue;
        s->m_scheduled = false;
        s->m_show();
        shown = true;
    }
    if (shown && !Surfaces().empty())
        Surfaces().front()->Flush();
}

// One request tells when the server is done with every buffer shown so far.
void ScreenSurface::Flush()
{
    xcb_connection_t *c = Connection(m_connection);
    // The replies that have come are taken at every flush, so few wait in the queue.
    TakeFences(c, nullptr);
    unsigned fence = 0;
    for (ScreenSurface *s : Surfaces()) {
        for (Buffer &b : s->m_buffers) {
            if (!b.shown)
                continue;
            if (!fence) {
                fence = xcb_get_input_focus(c).sequence;
                Fences(c).push_back(fence);
            }
            b.fence = fence;
            b.shown = false;
        }
    }
    xcb_flush(c);
}

} // namespace Platform
