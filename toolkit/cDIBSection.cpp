#include "cDIBSection.h"

#include "platform/DebugLog.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <new>

namespace GdiHandles {
namespace {
Handle &Counter()
{
    // Starts well away from zero so that a handle never looks like "no handle".
    static Handle next = 0x00010000;
    return next;
}
QHash<qint64, Handle> &PictureHandles()
{
    static QHash<qint64, Handle> table;
    return table;
}
} // namespace

Handle Next()
{
    Handle &n = Counter();
    n = n + 4;
    if (n < 0x00010000)   // wrapped after four billion objects: start again above zero
        n = 0x00010000;
    return n;
}

Handle OfPicture(const QImage &picture)
{
    if (picture.isNull())
        return 0;
    // Copies of one image share the serial number in the upper half of the cache key.
    const qint64 serial = picture.cacheKey() >> 32;
    auto &table = PictureHandles();
    auto it = table.find(serial);
    if (it != table.end())
        return *it;
    const Handle h = Next();
    table.insert(serial, h);
    return h;
}
} // namespace GdiHandles

namespace {
using Korvane_Global::Log;

// Number text as the trace wants it: a leading blank for values that are not negative.
QString Dec(int64_t v) { return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v); }
QString HexH(uint32_t v) { return Platform::Hex(v) + QLatin1Char('h'); }

// Applies a raster operation to one destination byte; false for operations this bitmap does not do.
inline bool ApplyRop(uint32_t rop, uint8_t src, uint8_t &dst)
{
    switch (rop) {
    case cDIBSection::SRCCOPY: dst = src; return true;
    case cDIBSection::SRCPAINT: dst = uint8_t(dst | src); return true;
    case cDIBSection::SRCAND: dst = uint8_t(dst & src); return true;
    case cDIBSection::SRCINVERT: dst = uint8_t(dst ^ src); return true;
    default: return false;
    }
}

bool KnownRop(uint32_t rop)
{
    uint8_t d = 0;
    return ApplyRop(rop, 0, d);
}

// Round half to even, as every conversion of the bitmap arithmetic does.
inline int RoundEven(float v) { return int(std::nearbyint(v)); }
} // namespace

cDIBSection::~cDIBSection() { ClearUp(); }

int64_t cDIBSection::ScanLineBytesFor(int64_t width)
{
    if (width <= 0)
        return -1;
    const int64_t bytes = ((width + 1) * 3) & ~int64_t(3);
    return bytes > MaxImageBytes ? -1 : bytes;
}

int32_t cDIBSection::BytesPerScanLine() const
{
    const int64_t b = ScanLineBytesFor(m_tHeader.biWidth);
    return b < 0 ? 0 : int32_t(b);
}

uint8_t *cDIBSection::PixelAt(int32_t x, int32_t imageRow)
{
    return m_bits.data() + size_t(m_height - 1 - imageRow) * size_t(BytesPerScanLine()) + size_t(x) * 3;
}

const uint8_t *cDIBSection::PixelAt(int32_t x, int32_t imageRow) const
{
    return m_bits.data() + size_t(m_height - 1 - imageRow) * size_t(BytesPerScanLine()) + size_t(x) * 3;
}

bool cDIBSection::Create(int32_t width, int32_t height)
{
    Log.PrintLog(QStringLiteral(">>> cDIBSection.Create(lWidth: ") + Dec(width) + QStringLiteral(" lHeight: ") +
                 Dec(height) + QLatin1Char(')'));
    Log.IncIndent();
    ClearUp();
    bool ok = false;
    Log.PrintLog(QStringLiteral(">>> cDIBSection.GDI.CreateCompatibleDC"));
    m_hDC = GdiHandles::Next();
    Log.PrintLog(QStringLiteral("<<< cDIBSection.GDI.CreateCompatibleDC returned m_hDC: ") + HexH(m_hDC));
    if (m_hDC != 0) {
        if (CreateDIB(m_hDC, width, height, m_hBitmap)) {
            // Selecting the section into the surface: the surface's stock bitmap is kept aside.
            m_hOldBitmap = GdiHandles::Next();
            Log.PrintLog(QStringLiteral("returning true"));
            ok = true;
        } else {
            m_hDC = 0;
        }
    }
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< cDIBSection.Create"));
    return ok;
}

bool cDIBSection::CreateDIB(Handle hdc, int32_t width, int32_t height, Handle &hDib)
{
    Log.PrintLog(QStringLiteral(">>> cDIBSection.CreateDIB(lhDC: ") + HexH(hdc) + QStringLiteral(" lWidth: ") +
                 Dec(width) + QStringLiteral(" lHeight: ") + Dec(height) + QLatin1Char(')'));
    Log.IncIndent();
    m_tHeader.biSize = 40;
    m_tHeader.biWidth = width;
    m_tHeader.biHeight = height;
    m_tHeader.biPlanes = 1;
    m_tHeader.biBitCount = 24;
    m_tHeader.biCompression = 0;
    const int64_t line = ScanLineBytesFor(width);
    const int64_t image = (line > 0 && height > 0) ? line * int64_t(height) : -1;
    m_tHeader.biSizeImage = (image > 0 && image <= MaxImageBytes) ? uint32_t(image) : 0;

    Log.PrintLog(QStringLiteral(">>> cDIBSection.GDI.CreateDIBSection"));
    hDib = 0;
    // The pixel pointer is whatever this attempt hands back: a failed one leaves none,
    // so no reader walks the old pixels with the new header's row length.
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_width = 0;
    m_height = 0;
    // A size the header cannot describe is refused before anything is allocated. The
    // device context is not needed: the pixels are RGB triples, not palette indexes.
    if (image > 0 && image <= MaxImageBytes) {
        try {
            m_bits.assign(size_t(image), 0);
            m_width = width;
            m_height = height;
            hDib = GdiHandles::Next();
        } catch (const std::bad_alloc &) {
            m_bits.clear();
            m_bits.shrink_to_fit();
            m_width = 0;
            m_height = 0;
        }
    }
    Log.PrintLog(QStringLiteral("<<< cDIBSection.GDI.CreateDIBSection returned hDib: ") + HexH(hDib));
    const bool result = hDib != 0;
    Log.PrintLog(QStringLiteral("returning ") + Platform::BoolText(result));
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< cDIBSection.CreateDIB"));
    return result;
}

void cDIBSection::CreateFromPictureStretchBlt(const QImage &picture, int32_t width, int32_t height)
{
    const Handle hPicture = GdiHandles::OfPicture(picture);
    Log.PrintLog(QStringLiteral(">>> cDIBSection.CreateFromPictureStretchBlt(picThis.handle: ") + HexH(hPicture) +
                 QStringLiteral(" form_width: ") + Dec(width) + QStringLiteral(" form_height: ") + Dec(height) +
                 QLatin1Char(')'));
    Log.IncIndent();
    Log.PrintLog(QStringLiteral(">>> cDIBSection.GDI.GetObjectAPI"));
    const int32_t picWidth = picture.width();
    const int32_t picHeight = picture.height();
    Log.PrintLog(QStringLiteral("<<< cDIBSection.GDI.GetObjectAPI"));
    if (Create(width, height)) {
        Log.PrintLog(QStringLiteral(">>> cDIBSection.GDI.GetDC"));
        const Handle desktop = GdiHandles::Next();
        Log.PrintLog(QStringLiteral("<<< cDIBSection.GDI.GetDC returned lhDCDesktop: ") + HexH(desktop));
        Handle memDC = 0;
        if (desktop != 0) {
            Log.PrintLog(QStringLiteral(">>> cDIBSection.GDI.CreateCompatibleDC"));
            memDC = GdiHandles::Next();
            Log.PrintLog(QStringLiteral("<<< cDIBSection.GDI.CreateCompatibleDC returned lhDC: ") + HexH(memDC));
        }
        if (memDC != 0) {
            LoadPictureStretchBlt(SourceDC{memDC, picture}, 0, 0, picWidth, picHeight, width, height, SRCCOPY);
        }
    }
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< cDIBSection.CreateFromPictureStretchBlt"));
}

void cDIBSection::CreateFromPicture(const QImage &picture)
{
    // Quietly, like the copy it makes: only Create below traces itself. A picture
    // without pixels still goes through Create, which empties the bitmap.
    if (Create(picture.width(), picture.height()))
        LoadPictureBlt(SourceDC{GdiHandles::Next(), picture}, 0, 0, -1, -1, SRCCOPY);
}

void cDIBSection::LoadPictureStretchBlt(const SourceDC &src, int32_t srcLeft, int32_t srcTop, int32_t srcWidth,
                                        int32_t srcHeight, int32_t destWidth, int32_t destHeight, uint32_t rop)
{
    Log.PrintLog(QStringLiteral(">>> cDIBSection.LoadPictureStretchBlt(lhDC: ") + HexH(src.handle) +
                 QStringLiteral(" lSrcLeft: ") + Dec(srcLeft) + QStringLiteral(" lSrcTop: ") + Dec(srcTop) +
                 QStringLiteral(" lSrcWidth: ") + Dec(srcWidth) + QStringLiteral(" lSrcHeight: ") + Dec(srcHeight) +
                 QStringLiteral(" eRop: ") + Dec(int64_t(rop)) + QLatin1Char(')'));
    Log.IncIndent();
    if (srcWidth < 0)
        srcWidth = m_width;
    if (srcHeight < 0)
        srcHeight = m_height;
    Log.PrintLog(QStringLiteral(">>> cDIBSection.GDI.StretchBlt"));
    // Nearest pixel: destination pixel d takes source pixel floor((d + 0.5) * srcSize / destSize),
    // so every colour of the result, the transparent key included, is a colour of the source.
    if (!m_bits.empty() && !src.image.isNull() && srcWidth > 0 && srcHeight > 0 && destWidth > 0 && destHeight > 0 &&
        KnownRop(rop)) {
        const QImage img = src.image.format() == QImage::Format_RGB32 ? src.image
                                                                      : src.image.convertToFormat(QImage::Format_RGB32);
        const int32_t w = std::min(destWidth, m_width);
        const int32_t h = std::min(destHeight, m_height);
        std::vector<int32_t> xs(static_cast<size_t>(w));
        for (int32_t dx = 0; dx < w; ++dx)
            xs[size_t(dx)] = int32_t(srcLeft + (int64_t(2 * dx + 1) * srcWidth) / (2 * int64_t(destWidth)));
        for (int32_t dy = 0; dy < h; ++dy) {
            const int32_t sy = int32_t(srcTop + (int64_t(2 * dy + 1) * srcHeight) / (2 * int64_t(destHeight)));
            if (sy < 0 || sy >= img.height())
                continue;
            const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(sy));
            uint8_t *out = PixelAt(0, dy);
            for (int32_t dx = 0; dx < w; ++dx) {
                const int32_t sx = xs[size_t(dx)];
                if (sx < 0 || sx >= img.width())
                    continue;
                const QRgb c = line[sx];
                uint8_t *p = out + size_t(dx) * 3;
                ApplyRop(rop, uint8_t(qBlue(c)), p[0]);
                ApplyRop(rop, uint8_t(qGreen(c)), p[1]);
                ApplyRop(rop, uint8_t(qRed(c)), p[2]);
            }
        }
    }
    Log.PrintLog(QStringLiteral("<<< cDIBSection.GDI.StretchBlt"));
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< cDIBSection.LoadPictureStretchBlt"));
}

void cDIBSection::LoadPictureBlt(const SourceDC &src, int32_t srcLeft, int32_t srcTop, int32_t width, int32_t height,
                                 uint32_t rop)
{
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    if (m_bits.empty() || src.image.isNull() || !KnownRop(rop))
        return;
    const QImage img = src.image.format() == QImage::Format_RGB32 ? src.image
                                                                  : src.image.convertToFormat(QImage::Format_RGB32);
    const int32_t w = std::min(width, m_width);
    const int32_t h = std::min(height, m_height);
    for (int32_t y = 0; y < h; ++y) {
        const int64_t sy = int64_t(srcTop) + y;
        if (sy < 0 || sy >= img.height())
            continue;
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(int(sy)));
        uint8_t *out = PixelAt(0, y);
        for (int32_t x = 0; x < w; ++x) {
            const int64_t sx = int64_t(srcLeft) + x;
            if (sx < 0 || sx >= img.width())
                continue;
            const QRgb c = line[sx];
            uint8_t *p = out + size_t(x) * 3;
            ApplyRop(rop, uint8_t(qBlue(c)), p[0]);
            ApplyRop(rop, uint8_t(qGreen(c)), p[1]);
            ApplyRop(rop, uint8_t(qRed(c)), p[2]);
        }
    }
}

void cDIBSection::PaintPicture(QPainter &dest, int32_t destLeft, int32_t destTop, int32_t width, int32_t height,
                               int32_t srcLeft, int32_t srcTop, uint32_t rop) const
{
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    if (m_bits.empty() || width == 0 || height == 0)
        return;
    QPainter::CompositionMode mode;
    switch (rop) {
    case SRCCOPY: mode = QPainter::CompositionMode_Source; break;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    default: return;
    }
    const QPainter::CompositionMode before = dest.compositionMode();
    dest.setCompositionMode(mode);
    dest.drawImage(QPoint(destLeft, destTop), ToImage(), QRect(srcLeft, srcTop, width, height));
    dest.setCompositionMode(before);
}

uint32_t cDIBSection::GetPixel(int32_t x, int32_t y) const
{
    if (m_bits.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0xFFFFFFFFu;
    const uint8_t *p = PixelAt(x, y);
    return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
}

QImage cDIBSection::ToImage() const
{
    if (m_bits.empty())
        return QImage();
    QImage img(m_width, m_height, QImage::Format_RGB32);
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t *p = PixelAt(0, y);
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int32_t x = 0; x < m_width; ++x, p += 3)
            line[x] = qRgb(p[2], p[1], p[0]);
    }
    return img;
}

bool cDIBSection::CopyToClipboard(bool asDIB)
{
    if (asDIB) {
        Platform::MsgBox(QStringLiteral("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"),
                         Platform::vbOKOnly, Platform::ProgramName());
        return false;
    }
    QClipboard *clip = QGuiApplication::clipboard();
    if (!clip || m_bits.empty())
        return false;
    clip->setImage(ToImage());
    return true;
}

void cDIBSection::RandomiseBits(bool grey)
{
    if (m_bits.empty())
        return;
    QRandomGenerator rng{quint32(QDateTime::currentMSecsSinceEpoch())};
    auto sample = [&rng] { return uint8_t(RoundEven(float(rng.generateDouble()) * 255.0f)); };
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            uint8_t *p = PixelAt(x, y);
            if (grey) {
                const uint8_t v = sample();
                p[0] = p[1] = p[2] = v;
            } else {
                p[0] = 0;
                p[1] = sample();
                p[2] = sample();
            }
        }
    }
}

void cDIBSection::ClearUp()
{
    // The section is deselected before it goes, then the surface itself.
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_hDC = 0;
    m_hBitmap = 0;
    m_hOldBitmap = 0;
    // An emptied bitmap describes itself as 0 x 0, so no reader walks memory that is gone.
    m_width = 0;
    m_height = 0;
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(int32_t newHeight, int32_t newWidth) const
{
    auto result = std::make_unique<cDIBSection>();
    if (!result->Create(newWidth, newHeight))
        return nullptr;
    if (newWidth == m_width && newHeight == m_height) {
        if (!m_bits.empty())
            result->m_bits = m_bits;
    } else {
        ResampleDib(*result);
    }
    return result;
}

void cDIBSection::ResampleDib(cDIBSection &target) const
{
    // Bilinear needs two source pixels each way; smaller sources are left black.
    if (m_bits.empty() || m_width < 2 || m_height < 2)
        return;
    const float xScale = float(m_width - 1) / float(target.m_width);
    const float yScale = float(m_height - 1) / float(target.m_height);
    const size_t srcLine = size_t(BytesPerScanLine());
    const size_t dstLine = size_t(target.BytesPerScanLine());
    for (int32_t y = 0; y < target.m_height; ++y) {
        const float fY = float(y) * yScale;
        const int32_t iY = int32_t(std::floor(fY));
        const float dy = fY - float(iY);
        const int32_t iY1 = std::min(iY + 1, m_height - 1);
        for (int32_t x = 0; x < target.m_width; ++x) {
            const float fX = float(x) * xScale;
            const int32_t iX = int32_t(std::floor(fX));
            const float dx = fX - float(iX);
            const int32_t iX1 = std::min(iX + 1, m_width - 1);
            const uint8_t *p1 = m_bits.data() + size_t(iY) * srcLine + size_t(iX) * 3;
            const uint8_t *p2 = m_bits.data() + size_t(iY) * srcLine + size_t(iX1) * 3;
            const uint8_t *p3 = m_bits.data() + size_t(iY1) * srcLine + size_t(iX) * 3;
            const uint8_t *p4 = m_bits.data() + size_t(iY1) * srcLine + size_t(iX1) * 3;
            uint8_t *out = target.m_bits.data() + size_t(y) * dstLine + size_t(x) * 3;
            for (int c = 0; c < 3; ++c) {
                const int a = RoundEven((1.0f - dy) * float(p1[c]) + dy * float(p3[c]));
                const int b = RoundEven((1.0f - dy) * float(p2[c]) + dy * float(p4[c]));
                const int v = RoundEven((1.0f - dx) * float(a) + dx * float(b));
                out[c] = uint8_t(std::clamp(v, 0, 255));
            }
        }
    }
}
