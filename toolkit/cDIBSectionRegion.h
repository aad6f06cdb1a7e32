// A window region made from a bitmap: every pixel except those of the bitmap's
// transparent key colour (its top-right pixel). Windows are shaped with it
// through QWidget::setMask.
//
// The region is kept as rectangles in canonical banded order: bands sorted from
// top to bottom, rectangles within a band sorted from left to right, touching
// rectangles in a band merged, and a band merged with the one above when both
// have the same rectangles. The region data format of files and resources is the
// classic one, little-endian:
//   32-byte header: header size (32), type (1 = rectangles), rectangle count,
//                   rectangle bytes (16 x count), bounding box left, top, right, bottom
//   then each rectangle: left, top, right, bottom (signed 32-bit).
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <stdexcept>
#include <vector>

class cDIBSection;

// An error raised by the region class: its number, its description and the source
// (program name + ".cDIBSectionRegion").
class cDIBSectionRegionError : public std::runtime_error {
public:
    cDIBSectionRegionError(int32_t number, const QString &description);
    int32_t Number() const { return m_number; }
    QString Description() const { return m_description; }
    QString Source() const { return m_source; }

private:
    int32_t m_number;
    QString m_description;
    QString m_source;
};

class cDIBSectionRegion {
public:
    using Handle = uint32_t;
    struct Rect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Rect &) const = default;
    };
    static constexpr int32_t HeaderBytes = 32;

    cDIBSectionRegion() = default;
    ~cDIBSectionRegion();
    cDIBSectionRegion(const cDIBSectionRegion &) = delete;
    cDIBSectionRegion &operator=(const cDIBSectionRegion &) = delete;

    // True when the region is applied to that window.
    bool Applied(QWidget *window) const;
    // True shapes the window with the region (adding it to the list); false takes any shape off it.
    void SetApplied(QWidget *window, bool state);
    int32_t AppliedToCount() const { return int32_t(m_hWindows.size()); }
    // The window at place 1 .. AppliedToCount; null outside.
    QWidget *hWndForIndex(int32_t index) const;

    void Destroy();
    // Builds the region from the bitmap's non-key pixels; `colour` is accepted and not used.
    void Create(const cDIBSection &cDib, int32_t colour = 0);
    // Region data in and out; the loaders return false for data that is not a valid region.
    bool Save(const QString &fileName);
    bool LoadFromFile(const QString &fileName);
    // A region stored as a resource: from the program's own resources (":/rcdata/<name>")
    // when libraryFile is empty, else from that resource file (a compiled .rcc).
    // Numeric identifiers are looked up as "#" + identifier.
    bool LoadFromResource(const QString &identifier, const QString &libraryFile = QString());

    // ---- Reading the region ----
    Handle hRgn() const { return m_hRgn; }
    const std::vector<Rect> &Rects() const { return m_rects; }
    Rect BoundingBox() const;
    QRegion ToQRegion() const;
    // The region data bytes, exactly as Save writes them (empty without a region).
    QByteArray RegionData() const;
    // Builds a region from region data; false (and no region) when the data is not valid.
    bool CreateFromRegionData(const QByteArray &bytes);

    // Number text of the bitmap dump.
    static QString FormatHexPadded(uint32_t value, int32_t width);
    static QString FormatDecPadded(int64_t value, int32_t width);
    // Canonical banded rectangles of the union of any rectangles (empty ones ignored).
    static std::vector<Rect> Canonical(std::vector<Rect> rects);

private:
    int32_t IndexOfWindow(QWidget *window) const;
    void UnapplyAll();
    void DumpBitmap(const cDIBSection &cDib) const;

    Handle m_hRgn = 0;
    std::vector<Rect> m_rects;
    std::vector<QPointer<QWidget>> m_hWindows;
};
