// A 24-bit device-independent bitmap with its own drawing surface.
//
// Pixel memory is laid out exactly like a bottom-up 24-bit DIB: three bytes per
// pixel (blue, green, red), the first row in memory is the bottom image row, and
// every row is padded to a multiple of four bytes. The region class and the skin
// colour sampling read that memory directly.
//
// The "device context" of the bitmap is the object itself: it copies and
// stretches pictures into its memory and paints itself onto a QPainter. Graphics
// objects are identified in the debug log by small handle numbers that this
// process hands out (GdiHandles), so that traces read like the ones of a GDI
// program and two objects never share a number.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace GdiHandles {
using Handle = uint32_t;
// A new, never zero, never repeated handle number.
Handle Next();
// The handle under which a picture appears in traces (stable for one image and its copies).
Handle OfPicture(const QImage &picture);
}

class cDIBSection {
public:
    using Handle = GdiHandles::Handle;
    static constexpr uint32_t SRCCOPY = 0x00CC0020;
    static constexpr uint32_t SRCPAINT = 0x00EE0086;
    static constexpr uint32_t SRCAND = 0x008800C6;
    static constexpr uint32_t SRCINVERT = 0x00660046;
    // The largest pixel memory accepted (the header's image-size field is 32-bit).
    static constexpr int64_t MaxImageBytes = 0x7FFFFFFF;

    // A source of pixels for the copy operations: a picture and the handle it is
    // known by in traces.
    struct SourceDC {
        Handle handle = 0;
        QImage image;
    };

    cDIBSection() = default;
    ~cDIBSection();
    cDIBSection(const cDIBSection &) = delete;
    cDIBSection &operator=(const cDIBSection &) = delete;

    // Copies the bitmap to the clipboard (asDIB: not supported, says so and returns false).
    bool CopyToClipboard(bool asDIB);
    bool CreateDIB(Handle hdc, int32_t width, int32_t height, Handle &hDib);
    // Makes a width x height bitmap and stretches the whole picture into it
    // (nearest pixel, so colours are never blended).
    void CreateFromPictureStretchBlt(const QImage &picture, int32_t width, int32_t height);
    void CreateFromPicture(const QImage &picture);
    bool Create(int32_t width, int32_t height);

    int32_t BytesPerScanLine() const;
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    void LoadPictureBlt(const SourceDC &src, int32_t srcLeft = 0, int32_t srcTop = 0, int32_t width = -1,
                        int32_t height = -1, uint32_t rop = SRCCOPY);
    void LoadPictureStretchBlt(const SourceDC &src, int32_t srcLeft, int32_t srcTop, int32_t srcWidth,
                               int32_t srcHeight, int32_t destWidth, int32_t destHeight, uint32_t rop = SRCCOPY);
    void PaintPicture(QPainter &dest, int32_t destLeft = 0, int32_t destTop = 0, int32_t width = -1,
                      int32_t height = -1, int32_t srcLeft = 0, int32_t srcTop = 0, uint32_t rop = SRCCOPY) const;

    Handle hdc() const { return m_hDC; }
    Handle hDib() const { return m_hBitmap; }
    uint8_t *DIBSectionBitsPtr() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const uint8_t *DIBSectionBitsPtr() const { return m_bits.empty() ? nullptr : m_bits.data(); }

    void RandomiseBits(bool grey);
    void ClearUp();
    // A new bitmap of the given size (height first) holding a bilinear copy; null when it cannot be made.
    std::unique_ptr<cDIBSection> Resample(int32_t newHeight, int32_t newWidth) const;

    // Reading the surface: pixel (x, y) of the image (y = 0 at the top) as 0x00BBGGRR,
    // or 0xFFFFFFFF outside the bitmap or when there is none.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    // The surface as an image (top row first), for drawing and for looking at it.
    QImage ToImage() const;
    // This bitmap as a copy source.
    SourceDC AsSource() const { return SourceDC{m_hDC, ToImage()}; }

    // Bytes per row for a width, as the header computes it; -1 when the width is not positive
    // or the row would not fit the header.
    static int64_t ScanLineBytesFor(int64_t width);

private:
    void ResampleDib(cDIBSection &target) const;
    uint8_t *PixelAt(int32_t x, int32_t imageRow);
    const uint8_t *PixelAt(int32_t x, int32_t imageRow) const;

    struct InfoHeader {
        uint32_t biSize = 0;
        int32_t biWidth = 0;
        int32_t biHeight = 0;
        uint16_t biPlanes = 0;
        uint16_t biBitCount = 0;
        uint32_t biCompression = 0;
        uint32_t biSizeImage = 0;
    };

    Handle m_hBitmap = 0;
    Handle m_hOldBitmap = 0;
    Handle m_hDC = 0;
    InfoHeader m_tHeader;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint8_t> m_bits;
};
