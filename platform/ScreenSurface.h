// A widget's picture shown on an X11 screen straight from memory that the X server
// shares with the program (MIT-SHM).
//
// Through the toolkit a picture that changes at every frame travels twice: it is
// copied into the window's backing store, and the server copies it from there; and
// before the toolkit repaints an area it has sent that way, it waits for the server
// to answer a request (a round trip, and a wake of two threads), so that the server
// is not reading what is being painted. Here the widget draws into a buffer the
// server maps, and the server copies from it once, straight into the window.
//
// Two buffers take turns: the next picture is drawn into one while the server may
// still be reading the other. After each show the surface sends a request whose
// reply it does not wait for; the server handles requests in order, so once that
// reply has come the buffer is free again. Taking a buffer back therefore normally
// costs nothing, and waits only when the server has fallen a whole picture behind.
//
// The widget becomes a native window of its own. Areas the toolkit repaints (an
// expose, a child widget that changed) still go through the backing store, painted
// from the same buffer, so both ways show the same picture.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QWidget;

namespace Platform {

class ScreenSurface {
public:
    // A surface for the widget, or null where pictures cannot be shown this way:
    // another window system than X11, a server without shared memory (a display
    // across the network) or with an image format other than 32-bit pixels. `show`
    // shows the widget's picture (with Show and ShowImage) when asked by Schedule.
    static std::unique_ptr<ScreenSurface> Make(QWidget *widget, std::function<void()> show);
    // A surface for a small widget that keeps the window it lies in: only ShowImage,
    // which draws into that window where the widget lies, without shared memory.
    static std::unique_ptr<ScreenSurface> MakeInPlace(QWidget *widget, std::function<void()> show);
    ~ScreenSurface();
    ScreenSurface(const ScreenSurface &) = delete;
    ScreenSurface &operator=(const ScreenSurface &) = delete;

    // Which of the two buffers is drawn into now (0 or 1); a turn changes it.
    int Index() const { return m_current; }
    // The buffer drawn into now: 32-bit pixels in QImage::Format_RGB32's layout.
    uchar *Bits() const { return m_buffers[m_current].bits; }
    qsizetype Stride() const { return m_buffers[m_current].stride; }
    QSize Size() const { return m_buffers[m_current].size; }
    // The buffer drawn into now, as an image over its memory (the image does not own
    // it): for reading, never for drawing through QImage's own functions, which would
    // copy the memory away from the server the moment the image is shared.
    const QImage &Image() const { return m_buffers[m_current].image; }

    // Turns to the other buffer, of the given size, once the server is done with it.
    // Its pixels are those drawn into it last, or undefined when it was made anew
    // (returns true then).
    bool Turn(QSize size);
    // Waits until the server is done with the buffer drawn into now, when it was
    // shown since (before drawing into it again without a turn).
    void Release();
    // False when the server refused the shared memory; the widget then shows its
    // picture through the toolkit.
    bool Usable() const { return m_usable; }

    // Shows the rectangles of the buffer drawn into now at the same place in the
    // widget's window. They must not overlap. Several go out as one copy of their
    // bounding rectangle clipped to them: the server handles each request on its own
    // (a look-up, a clip against the window), which for a few hundred small
    // rectangles a frame cost it more than copying their pixels.
    void Show(std::span<const QRect> rects);
    // Shows an image (32-bit pixels, copied into the request) with its top left
    // corner at `at` in the widget's window.
    void ShowImage(const QImage &image, QPoint at);
    // Asks for the picture to be shown once the event loop comes round: every
    // surface asked for by then is shown, and one message to the server carries
    // them all, with the one request that tells when it is done.
    void Schedule();

    // While one lives, the shows asked for wait for its end, which shows them: for
    // work known to end soon (an acquisition tick), whose pictures then go out
    // together without an event of the loop's own.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

private:
    struct Buffer {
        uchar *bits = nullptr;
        qsizetype stride = 0;
        size_t bytes = 0;
        QSize size;
        QImage image;
        uint32_t segment = 0;
        unsigned fence = 0;     // the reply that frees the buffer, 0 when none is due
        bool shown = false;     // shown since its fence was sent
    };
    explicit ScreenSurface(QWidget *widget);
    static std::unique_ptr<ScreenSurface> Start(QWidget *widget, std::function<void()> show, bool ownWindow);
    // The window the pictures go to and where the widget lies in it.
    uint32_t Target(QPoint &offset) const;
    // Sends what was shown to the server, with the request that tells when it is done.
    void Flush();
    static void ShowScheduled();
    bool Allocate(Buffer &b, QSize size);
    void Free(Buffer &b);
    void Wait(Buffer &b);

    QWidget *m_widget;
    std::function<void()> m_show;
    bool m_scheduled = false;
    bool m_ownWindow = true;
    void *m_connection = nullptr;   // xcb_connection_t, owned by the toolkit
    uint32_t m_gc = 0;
    uint32_t m_clipGc = 0;   // the one whose clip Show sets
    uint8_t m_depth = 0;
    bool m_usable = true;
    std::array<Buffer, 2> m_buffers{};
    int m_current = 0;
};

} // namespace Platform
