/*
 * Turns the pixels of a bitmap that differ from its key colour into a list of rectangles, and
 * hands that list to windows as their mask. The same list can be written out as a block of
 * little-endian bytes and read back from a file or a resource. Both ways in leave the rectangles
 * in banded order, which the conversion for Qt relies on. A non-zero handle marks that a region
 * exists, even one with no rectangles. Making a new region first unmasks the windows that wore the
 * old one, so a window has to be applied again after each load.
 */
#include "cDIBSectionRegion.h"

#include "cDIBSection.h"
#include "platform/DebugLog.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <algorithm>
#include <cstring>

namespace {
using Korvane_Global::Log;
using Rect = cDIBSectionRegion::Rect;

// Puts a space before numbers that are not negative, where the minus sign would stand.
// FormatDecPadded later turns that space into a zero.
QString Dec(int64_t v) { return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v); }
// Keeps only the low 32 bits, so two 64-bit window ids that differ just in their upper half look
// the same in the trace.
QString HexH(uint64_t v) { return Platform::Hex(uint32_t(v)) + QLatin1Char('h'); }

// File errors keep the numbers a BASIC runtime gives them.
constexpr int32_t kErrFileNotFound = 53;
constexpr int32_t kErrPathFileAccess = 75;
constexpr int32_t kErrPathNotFound = 76;

// The folder a file name points into is missing.
bool FolderMissing(const QString &fileName)
{
    // A bare file name resolves against the current directory, so it passes as long as that
    // directory exists.
    return !QFileInfo(QFileInfo(fileName).absolutePath()).isDir();
}

void PutLE32(char *p, int32_t v)
{
    // Going through an unsigned value keeps the shifts well defined for negative coordinates: -2
    // is written as FE FF FF FF on any host byte order.
    const uint32_t u = uint32_t(v);
    p[0] = char(u & 0xFF);
    p[1] = char((u >> 8) & 0xFF);
    p[2] = char((u >> 16) & 0xFF);
    p[3] = char((u >> 24) & 0xFF);
}

int32_t GetLE32(const char *p)
{
    // Plain char may be signed, and a byte such as FF would then spread ones over the higher bytes
    // when combined. The caller must have checked that four bytes are there.
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

// Collects bands of spans from top to bottom and merges a band into the one above
// when they touch and hold the same spans: the canonical form of a region.
class BandBuilder {
public:
    // Writes straight into the caller's vector, which must outlive the builder and not be changed
    // by others meanwhile. Bands have to arrive from top to bottom without overlapping.
    explicit BandBuilder(std::vector<Rect> &out) : m_out(out) {}
    // spans: sorted, merged [left, right) pairs of one band from y0 to y1.
    void Add(int32_t y0, int32_t y1, const std::vector<std::pair<int32_t, int32_t>> &spans)
    {
        // A band without spans leaves no rectangle. The gap also stops merging, because the bottom
        // of the last stored band no longer equals the next y0.
        if (spans.empty() || y1 <= y0)
            return;
        // Rows 0 and 1 that both hold [2, 5) become one rectangle: the first call stores 2,0,5,1
        // and the second only moves its bottom to 2. All rectangles from m_lastStart on belong to
        // the last band, so they are stretched together.
        if (m_lastStart < m_out.size() && m_out[m_lastStart].bottom == y0 && m_lastSpans == spans) {
            for (size_t i = m_lastStart; i < m_out.size(); ++i)
                m_out[i].bottom = y1;
            return;
        }
        m_lastStart = m_out.size();
        for (const auto &s : spans)
            m_out.push_back(Rect{s.first, y0, s.second, y1});
        m_lastSpans = spans;
    }

private:
    std::vector<Rect> &m_out;
    // The largest size_t fails the "less than size" test, so the first band is never taken for a
    // continuation.
    size_t m_lastStart = size_t(-1);
    std::vector<std::pair<int32_t, int32_t>> m_lastSpans;
};
} // namespace

cDIBSectionRegionError::cDIBSectionRegionError(int32_t number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description),
      m_source(Platform::ProgramName() + QStringLiteral(".cDIBSectionRegion"))
{
}

// Windows still listed lose their mask here, so the object has to live as long as the shape should
// stay visible.
cDIBSectionRegion::~cDIBSectionRegion() { Destroy(); }

// Sweeps down through the distinct top and bottom edges and merges the spans that are active
// between each two. For example 0,0,4,2 and 2,1,6,3 give three bands: [0, 4) for y 0 to 1, [0, 6)
// for 1 to 2 and [2, 6) for 2 to 3.
std::vector<Rect> cDIBSectionRegion::Canonical(std::vector<Rect> rects)
{
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const Rect &r) { return r.left >= r.right || r.top >= r.bottom; }),
                rects.end());
    std::vector<Rect> out;
    if (rects.empty())
        return out;
    std::vector<int32_t> ys;
    ys.reserve(rects.size() * 2);
    for (const Rect &r : rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    // Every edge is a band limit, so a rectangle that is active in a band covers its full height.
    // Duplicates would only produce bands of no height.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(rects.begin(), rects.end(), [](const Rect &a, const Rect &b) { return a.top < b.top; });

    BandBuilder bands(out);
    std::vector<Rect> active;
    size_t next = 0;
    std::vector<std::pair<int32_t, int32_t>> xs, spans;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i], y1 = ys[i + 1];
        // Bottom edges are exclusive: a rectangle that ends at y0 has no part in the band starting
        // there.
        active.erase(std::remove_if(active.begin(), active.end(), [y0](const Rect &r) { return r.bottom <= y0; }),
                     active.end());
        // Sorting by top lets this index move forward only, so each rectangle enters the active
        // list once.
        while (next < rects.size() && rects[next].top <= y0)
            active.push_back(rects[next++]);
        xs.clear();
        for (const Rect &r : active)
            xs.emplace_back(r.left, r.right);
        std::sort(xs.begin(), xs.end());
        spans.clear();
        for (const auto &x : xs) {
            // Touching spans join as well as overlapping ones, so [0, 4) and [4, 6) become [0, 6).
            // The maximum matters for nested spans: after [0, 9), a span [2, 5) must not shorten
            // it.
            if (!spans.empty() && x.first <= spans.back().second)
                spans.back().second = std::max(spans.back().second, x.second);
            else
                spans.push_back(x);
        }
        bands.Add(y0, y1, spans);
    }
    return out;
}

Rect cDIBSectionRegion::BoundingBox() const
{
    if (m_rects.empty())
        return Rect{};
    // Starts from a real rectangle; starting from a default one could pull the box towards
    // coordinates that the region does not touch.
    Rect b = m_rects.front();
    for (const Rect &r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

QRegion cDIBSectionRegion::ToQRegion() const
{
    // QRect takes its corners as inclusive, while right and bottom are exclusive here, hence the
    // minus one: left 2 and right 5 become columns 2 to 4, three wide.
    std::vector<QRect> qr;
    qr.reserve(m_rects.size());
    for (const Rect &r : m_rects)
        qr.emplace_back(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    QRegion region;
    // The rectangles are already in the banded order QRegion keeps.
    region.setRects(qr.data(), int(qr.size()));
    return region;
}

// An empty array means there is no region. A region without rectangles still yields its header,
// with a count of 0, so the two cases stay distinguishable for the caller.
QByteArray cDIBSectionRegion::RegionData() const
{
    if (m_hRgn == 0)
        return QByteArray();
    const Rect b = BoundingBox();
    QByteArray bytes(HeaderBytes + qsizetype(m_rects.size()) * 16, '\0');
    char *p = bytes.data();
    // Header fields in order: header size, type, rectangle count, bytes taken by the rectangles,
    // then the bounding box. CreateFromRegionData checks the same offsets, so both must change
    // together.
    PutLE32(p + 0, HeaderBytes);
    PutLE32(p + 4, 1);
    PutLE32(p + 8, int32_t(m_rects.size()));
    PutLE32(p + 12, int32_t(m_rects.size() * 16));
    PutLE32(p + 16, b.left);
    PutLE32(p + 20, b.top);
    PutLE32(p + 24, b.right);
    PutLE32(p + 28, b.bottom);
    p += HeaderBytes;
    for (const Rect &r : m_rects) {
        PutLE32(p + 0, r.left);
        PutLE32(p + 4, r.top);
        PutLE32(p + 8, r.right);
        PutLE32(p + 12, r.bottom);
        p += 16;
    }
    return bytes;
}

bool cDIBSectionRegion::CreateFromRegionData(const QByteArray &bytes)
{
    // The old region goes before the input is looked at, so rejected data leaves no region and no
    // masked windows.
    Destroy();
    const qsizetype size = bytes.size();
    // Has to come before the reads below, which touch the header without checking the length
    // themselves.
    if (size < HeaderBytes)
        return false;
    const char *p = bytes.constData();
    const int32_t headerSize = GetLE32(p + 0);
    const int32_t type = GetLE32(p + 4);
    const int32_t count = GetLE32(p + 8);
    const int32_t rectBytes = GetLE32(p + 12);
    const Rect bound{GetLE32(p + 16), GetLE32(p + 20), GetLE32(p + 24), GetLE32(p + 28)};
    if (headerSize != HeaderBytes || type != 1 || count < 0)
        return false;
    // The count, the stated rectangle bytes and the real length must all agree.
    if (int64_t(rectBytes) != int64_t(count) * 16 || int64_t(size) != HeaderBytes + int64_t(count) * 16)
        return false;
    std::vector<Rect> rects;
    // The count has been matched against the real length by now, so a made-up count cannot ask for
    // more memory than the data justifies. The comparison is done in 64 bits because 134217728
    // rectangles times 16 would already overflow 32.
    rects.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const char *q = p + HeaderBytes + qsizetype(i) * 16;
        const Rect r{GetLE32(q), GetLE32(q + 4), GetLE32(q + 8), GetLE32(q + 12)};
        // Rectangles of zero width or height pass this test and are dropped by Canonical. The
        // stated bounds serve for checking only; BoundingBox works them out anew from the
        // rectangles.
        if (r.left > r.right || r.top > r.bottom || r.left < bound.left || r.top < bound.top ||
            r.right > bound.right || r.bottom > bound.bottom)
            return false;
        rects.push_back(r);
    }
    // The input may hold overlapping or unordered rectangles, which ToQRegion could not pass on to
    // Qt as they are.
    m_rects = Canonical(std::move(rects));
    m_hRgn = GdiHandles::Next();
    return m_hRgn != 0;
}

bool cDIBSectionRegion::Applied(QWidget *window) const { return window && IndexOfWindow(window) > 0; }

// Positions count from 1, so 1 gives the first window in the list; anything outside the list gives
// null.
QWidget *cDIBSectionRegion::hWndForIndex(int32_t index) const
{
    if (index < 1 || index > AppliedToCount())
        return nullptr;
    return m_hWindows[size_t(index - 1)].data();
}

// Returns a position counted from 1, with 0 for "not listed". Callers test for null beforehand,
// since a null argument would match an entry whose window pointer has become null.
int32_t cDIBSectionRegion::IndexOfWindow(QWidget *window) const
{
    for (size_t i = 0; i < m_hWindows.size(); ++i)
        if (m_hWindows[i].data() == window)
            return int32_t(i + 1);
    return 0;
}

// Applying a window twice keeps one list entry and just sets the mask again from the current
// rectangles. A null window is only traced.
void cDIBSectionRegion::SetApplied(QWidget *window, bool state)
{
    // Asking for winId makes Qt create a native window if the widget has none yet, and this
    // happens whether or not the log is enabled.
    const uint64_t handle = window ? uint64_t(window->winId()) : 0;
    Log.PrintLog(QStringLiteral(">>> cDIBSectionRegion.Applied(hWnd: ") + HexH(handle) + QStringLiteral(" bState: ") +
                 Platform::BoolText(state) + QLatin1Char(')'));
    Log.IncIndent();
    if (window) {
        const int32_t i = IndexOfWindow(window);
        if (state) {
            if (i == 0)
                m_hWindows.emplace_back(window);
            // The window gets its own copy of the region. An empty region hides the whole
            // window; Qt reads an empty mask as "no mask", so it gets a mask outside itself.
            window->setMask(m_rects.empty() ? QRegion(-1, -1, 1, 1) : ToQRegion());
        } else {
            // The mask is removed even from a window that was never listed here.
            window->clearMask();
            if (i > 0)
                m_hWindows.erase(m_hWindows.begin() + (i - 1));
        }
    }
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< cDIBSectionRegion.Applied"));
}

void cDIBSectionRegion::UnapplyAll()
{
    for (auto &w : m_hWindows) {
        if (w)
            w->clearMask();
    }
    m_hWindows.clear();
}

// Returns to the state of having no region. Clearing the handle is what makes Save refuse and
// RegionData come back empty; a cleared list alone would still count as an empty region.
void cDIBSectionRegion::Destroy()
{
    UnapplyAll();
    m_rects.clear();
    m_hRgn = 0;
}

QString cDIBSectionRegion::FormatHexPadded(uint32_t value, int32_t width)
{
    QString t = Platform::Hex(value);
    if (t.size() < width)
        t = QString(width - t.size(), QLatin1Char(' ')) + t;
    return t.replace(QLatin1Char(' '), QLatin1Char('0'));
}

// Pads on the left and then turns every space into a zero: 7 at width 4 goes from " 7" to "0007".
// The sign space counts towards the width, so 12345 at width 4 comes out as "012345", and longer
// text is never cut.
QString cDIBSectionRegion::FormatDecPadded(int64_t value, int32_t width)
{
    QString t = Dec(value);
    if (t.size() < width)
        t = QString(width - t.size(), QLatin1Char(' ')) + t;
    return t.replace(QLatin1Char(' '), QLatin1Char('0'));
}

void cDIBSectionRegion::DumpBitmap(const cDIBSection &cDib) const
{
    const int32_t w = cDib.Width(), h = cDib.Height();
    const uint8_t *bits = cDib.DIBSectionBitsPtr();
    const size_t line = size_t(cDib.BytesPerScanLine());
    Log.PrintLog(QStringLiteral("Here's the whole bitmap (BGRh)..."));
    QString heading = QStringLiteral("X       ");
    for (int32_t x = 0; x < w; ++x)
        heading += QLatin1Char('(') + FormatDecPadded(x, 6) + QLatin1Char(')');
    Log.PrintLog(heading);
    for (int32_t r = 0; r < h && bits; ++r) {
        // Rows are traced from the top of the image while memory starts at the bottom: with a
        // height of 3, row 0 is the third row in memory. The step is the padded row length, 12
        // bytes for a width of 3, not width times 3.
        const uint8_t *row = bits + size_t(h - 1 - r) * line;
        QString text = QStringLiteral("Y:") + FormatDecPadded(r, 4) + QStringLiteral("  ");
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t *p = row + size_t(x) * 3;
            text += QLatin1Char('(') + FormatHexPadded(p[0], 2) + FormatHexPadded(p[1], 2) +
                    FormatHexPadded(p[2], 2) + QLatin1Char(')');
        }
        Log.PrintLog(text);
    }
}

// The key colour is read from the bitmap and the second argument has no effect. Without pixels, or
// when every pixel has the key colour, the result is an existing region with no rectangles, which
// SetApplied shows as a hidden window.
void cDIBSectionRegion::Create(const cDIBSection &cDib, int32_t /*colour: the key is the bitmap's own*/)
{
    Log.PrintLog(QStringLiteral(">>> cDIBSectionRegion.Create(cDib.hDib: ") + HexH(cDib.hDib()) + QLatin1Char(')'));
    Log.IncIndent();
    // Also empties m_rects, to which the band builder below appends directly; old rectangles would
    // otherwise remain in the new region.
    Destroy();
    Log.PrintLog(QStringLiteral(">>> cDIBSectionRegion.GDI.CreateRectRgn"));
    m_hRgn = GdiHandles::Next();
    const int32_t W = cDib.Width(), H = cDib.Height();
    const uint8_t *bits = cDib.DIBSectionBitsPtr();
    // A bitmap without pixels gives the empty region.
    const bool havePixels = bits && W > 0 && H > 0;
    Log.PrintLog(QStringLiteral("<<< cDIBSectionRegion.GDI.CreateRectRgn returned m_hRgn: ") + HexH(m_hRgn));
    if (m_hRgn != 0) {
        Log.PrintLog(QStringLiteral("About to scan the dib section..."));
        Log.PrintLog(QStringLiteral("lWidth is ") + Dec(W));
        Log.PrintLog(QStringLiteral("lHeight is ") + Dec(H));
        if (Korvane_Global::DebugMode)
            DumpBitmap(cDib);
        Log.PrintLog(QStringLiteral("Here comes the region creation...(X from 0 to (lWidth-1), Y from 0 to (lHeight-1))"));
        if (havePixels) {
            const size_t line = size_t(cDib.BytesPerScanLine());
            auto pixel = [&](int32_t x, int32_t r) { return bits + size_t(H - 1 - r) * line + size_t(x) * 3; };
            // The top right pixel of the image sets the key colour, so that corner is always
            // outside the region.
            const uint8_t *k = pixel(W - 1, 0);
            const uint8_t kb = k[0], kg = k[1], kr = k[2];
            auto isKey = [&](int32_t x, int32_t r) {
                const uint8_t *p = pixel(x, r);
                return p[0] == kb && p[1] == kg && p[2] == kr;
            };
            // The trace walks the columns as the runs of key pixels are found.
            if (Log.enabled()) {
                // Only writes the trace and leaves the region alone. The stop position is the
                // first row after the run: key pixels in rows 1 and 2 give start Y:1 and stop Y:3.
                for (int32_t x = 0; x < W; ++x) {
                    bool inRun = false;
                    for (int32_t r = 0; r < H; ++r) {
                        if (isKey(x, r)) {
                            if (!inRun) {
                                Log.PrintLog(QStringLiteral("Found start pixel at X:") + Dec(x) + QStringLiteral(" Y:") + Dec(r));
                                inRun = true;
                            }
                        } else if (inRun) {
                            Log.PrintLog(QStringLiteral("Found stop  pixel at X:") + Dec(x) + QStringLiteral(" Y:") + Dec(r));
                            inRun = false;
                        }
                    }
                    // A run that reaches the bottom edge meets no other pixel to end it, so it is
                    // closed here at the height.
                    if (inRun)
                        Log.PrintLog(QStringLiteral("Found stop  pixel at X:") + Dec(x) + QStringLiteral(" Y:") + Dec(H) +
                                     QStringLiteral("(at last Y step)"));
                }
            }
            // The region itself: the spans of non-key pixels of each row, banded.
            BandBuilder bands(m_rects);
            // In a row of six pixels with the key colour at 0, 3 and 5, the spans are [1, 3) and
            // [4, 5).
            std::vector<std::pair<int32_t, int32_t>> spans;
            for (int32_t r = 0; r < H; ++r) {
                spans.clear();
                int32_t x = 0;
                while (x < W) {
                    while (x < W && isKey(x, r))
                        ++x;
                    // Key pixels at the end of a row would otherwise add an empty span from W to
                    // W.
                    if (x >= W)
                        break;
                    const int32_t start = x;
                    while (x < W && !isKey(x, r))
                        ++x;
                    spans.emplace_back(start, x);
                }
                bands.Add(r, r + 1, spans);
            }
        }
    }
    Log.DecIndent();
    Log.PrintLog(QStringLiteral("<<< cDIBSectionRegion.Create"));
}

// Reports failure by throwing and never returns false. A region without rectangles can be saved
// and gives a file holding just the header.
bool cDIBSectionRegion::Save(const QString &fileName)
{
    if (m_hRgn == 0)
        throw cDIBSectionRegionError(26010, QStringLiteral("No region to save"));
    const QByteArray data = RegionData();
    if (data.size() < 1)
        throw cDIBSectionRegionError(26011, QStringLiteral("Unable to determine size of region"));
    if (data.size() != HeaderBytes + qsizetype(m_rects.size()) * 16)
        throw cDIBSectionRegionError(26012, QStringLiteral("Unable to get region data"));
    // The new file is written completely beside the old one and only then takes
    // its place (a file that may not be written, or that is no regular file, is left
    // alone), so a failed save never leaves a truncated region file behind.
    if (FolderMissing(fileName))
        throw cDIBSectionRegionError(kErrPathNotFound, QStringLiteral("Path not found"));
    QString reason;
    if (!Platform::ReplaceRegularFile(fileName, data, reason))
        throw cDIBSectionRegionError(kErrPathFileAccess, QStringLiteral("Path/File access error"));
    return true;
}

// Throws when the file cannot be found, opened or read in full, and then the present region stays.
// Returns false when the content is no valid region, and then the present region is gone.
bool cDIBSectionRegion::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    const QFileInfo info(fileName);
    if (!info.exists())
        throw FolderMissing(fileName) ? cDIBSectionRegionError(kErrPathNotFound, QStringLiteral("Path not found"))
                                      : cDIBSectionRegionError(kErrFileNotFound, QStringLiteral("File not found"));
    // A folder or device of that name is there but cannot be opened as a file.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw cDIBSectionRegionError(kErrPathFileAccess, QStringLiteral("Path/File access error"));
    const qint64 length = file.size();
    // Only a file whose length matches its own header is read in full.
    if (length >= HeaderBytes) {
        const QByteArray header = file.read(HeaderBytes);
        if (header.size() != HeaderBytes)
            throw cDIBSectionRegionError(kErrPathFileAccess, QStringLiteral("Path/File access error"));
        // Held in 64 bits so that the multiplication by 16 cannot overflow. A count of 3 requires
        // exactly 48 bytes after the header.
        const int64_t count = GetLE32(header.constData() + 8);
        if (count < 0 || length != HeaderBytes + count * 16) {
            Destroy();
            return false;
        }
        const QByteArray rest = file.read(length - HeaderBytes);
        if (rest.size() != length - HeaderBytes)
            throw cDIBSectionRegionError(kErrPathFileAccess, QStringLiteral("Path/File access error"));
        return CreateFromRegionData(header + rest);
    }
    // Too short to hold a header. The call still goes through so that the old region is dropped
    // and false comes back, as for other bad content.
    return CreateFromRegionData(file.readAll());
}

bool cDIBSectionRegion::LoadFromResource(const QString &identifier, const QString &libraryFile)
{
    bool numeric = false;
    // Only the success flag is wanted: an identifier that reads as a number is looked up with a
    // leading #, so 101 becomes #101.
    identifier.toLongLong(&numeric);
    const QString name = numeric ? QLatin1Char('#') + identifier : identifier;
    if (libraryFile.isEmpty()) {
        QFile res(QStringLiteral(":/rcdata/") + name);
        if (!res.exists())
            throw cDIBSectionRegionError(26014, QStringLiteral("Resource with ID ") + identifier +
                                                    QStringLiteral(" could not be found"));
        if (!res.open(QIODevice::ReadOnly))
            throw cDIBSectionRegionError(26014, QStringLiteral("Cannot access data for resource with ID ") +
                                                    identifier + QStringLiteral(" could not be found"));
        return CreateFromRegionData(res.readAll());
    }
    // A resource library is a compiled resource file, mounted only for the look-up.
    const QString root = QStringLiteral("/korvane_region_library");
    if (!QFileInfo(libraryFile).isFile() || !QResource::registerResource(libraryFile, root))
        throw cDIBSectionRegionError(26013, QStringLiteral("Can't open DLL for Resource Access"));
    // Unmounts the library on every way out, including the throws below. It is declared before the
    // resource file, so that file is destroyed, and thereby closed, first.
    struct Release {
        QString file, root;
        ~Release() { QResource::unregisterResource(file, root); }
    } release{libraryFile, root};
    QFile res(QLatin1Char(':') + root + QStringLiteral("/rcdata/") + name);
    if (!res.exists())
        throw cDIBSectionRegionError(26014, QStringLiteral("Resource with ID ") + identifier +
                                                QStringLiteral(" could not be found"));
    if (!res.open(QIODevice::ReadOnly))
        throw cDIBSectionRegionError(26014, QStringLiteral("Cannot access data for resource with ID ") + identifier +
                                                QStringLiteral(" could not be found"));
    const QByteArray bytes = res.readAll();
    // An empty resource in a library leaves the present region in place, whereas an empty built-in
    // one goes through CreateFromRegionData and drops it.
    if (bytes.isEmpty())
        return false;
    return CreateFromRegionData(bytes);
}
