// libFuzzer harness: the bitmap path of window shaping. Any bytes are decoded as a
// BMP picture, stretched into the 24-bit bitmap and scanned into a region; the
// region must hold exactly the pixels that differ from the top-right pixel.
#include "cDIBSection.h"
#include "cDIBSectionRegion.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_bmp_shape";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    QImageReader::setAllocationLimit(64);   // megabytes
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // the first two bytes choose the window size the picture is stretched to
    const int w = 1 + data[0] % 96;
    const int h = 1 + data[1] % 96;
    QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "BMP");
    const QImage picture = reader.read();

    cDIBSection dib;
    dib.CreateFromPictureStretchBlt(picture, w, h);
    cDIBSectionRegion region;
    region.Create(dib);
    if (dib.DIBSectionBitsPtr() == nullptr) {
        if (!region.Rects().empty())
            std::abort();
        return 0;
    }
    if (dib.Width() != w || dib.Height() != h)
        std::abort();
    const QRegion q = region.ToQRegion();
    const uint32_t key = dib.GetPixel(w - 1, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (q.contains(QPoint(x, y)) != (dib.GetPixel(x, y) != key))
                std::abort();
    return 0;
}
