// Picture canvases the trace renderer draws on.
//
// PictureCanvas holds what every canvas shares: the coordinate system (pixel units,
// or a user scale whose y grows upward when top > bottom), the pen (fore colour,
// draw width, dotted style), the current point / text position, and the window
// elements that sit on the canvas (six ground labels and the trigger-level line).
// Elements are positioned in the current units at the moment they are set, and kept
// in pixels, so a later change of scale does not move them.
//
// PlotCanvas draws into a QImage back buffer and shows it, on X11 straight from a
// buffer the X server shares (Platform::ScreenSurface); the recording canvas used by
// the tests keeps a list of the operations instead.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <QRegion>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class ScreenSurface;
}


class PictureCanvas {
public:
    virtual ~PictureCanvas() = default;

    // ---- Size (inner area, pixels) ----
    virtual int InnerPixelWidth() const = 0;
    virtual int InnerPixelHeight() const = 0;

    // ---- Coordinate system ----
    void SetPixelScale();
    void SetScale(double left, double top, double right, double bottom);
    bool PixelUnits() const { return m_pixelUnits; }
    double ScaleLeft() const { return m_left; }
    double ScaleTop() const { return m_top; }
    // Signed extents in current units: negative height when y grows upward.
    double ScaleWidth() const { return m_pixelUnits ? InnerPixelWidth() : m_width; }
    double ScaleHeight() const { return m_pixelUnits ? InnerPixelHeight() : m_height; }
    // Positions and lengths from current units to pixels and back.
    double ToPixelX(double x) const { return (x - m_left) * InnerPixelWidth() / ScaleWidth(); }
    double ToPixelY(double y) const { return (y - m_top) * InnerPixelHeight() / ScaleHeight(); }
    double ScaleXToPixels(double length) const { return length * InnerPixelWidth() / ScaleWidth(); }
    double PixelsToScaleX(double pixels) const { return pixels * ScaleWidth() / InnerPixelWidth(); }
    double PixelsToScaleY(double pixels) const { return pixels * ScaleHeight() / InnerPixelHeight(); }

    // ---- Pen ----
    void SetForeColor(int32_t colour);
    int32_t ForeColor() const { return m_foreColor; }
    void SetDrawWidth(int width);
    int DrawWidth() const { return m_drawWidth; }
    void SetDotted(bool dotted);
    bool Dotted() const { return m_dotted; }

    // ---- Current point and text position (current units) ----
    double CurrentX = 0, CurrentY = 0;

    // ---- Drawing (current units) ----
    // Clears to the back colour and resets the current point; keeps scale and pen.
    virtual void Cls() = 0;
    // A line in the fore colour; the current point moves to its end.
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    void LineTo(double x, double y) { Line(CurrentX, CurrentY, x, y); }
    // Lines from the current point through each of the points in turn.
    virtual void PolylineTo(const QPointF *points, int count)
    {
        for (int i = 0; i < count; ++i)
            LineTo(points[i].x(), points[i].y());
    }
    // A box filled with the fore colour, corners included.
    virtual void FillBox(double x1, double y1, double x2, double y2) = 0;
    // One pixel in the fore colour.
    virtual void PSet(double x, double y) = 0;
    // Text at the current position in the fore colour; the position moves one line down.
    virtual void Print(const QString &text) = 0;
    // Text extents in current units (signed like the scale).
    double TextWidth(const QString &text) const { return PixelsToScaleX(TextPixelWidth(text)); }
    double TextHeight(const QString &text) const { return PixelsToScaleY(TextPixelHeight(text)); }
    virtual double TextPixelWidth(const QString &text) const = 0;
    virtual double TextPixelHeight(const QString &text) const = 0;

    // ---- Elements on the canvas ----
    struct Label {
        bool present = false;        // the canvas's window has this label
        QString caption;
        double leftPx = 0, topPx = 0;
        double heightPx = 0;
        int32_t foreColor = 0xFFFFFF;
        bool visible = false;
    };
    struct LineElement {
        bool present = false;
        double x1Px = 0, y1Px = 0, x2Px = 0, y2Px = 0;
    };
    // Ground labels 1..6.
    const Label &GroundLabel(int t) const { return m_labels.at(t); }
    void SetGroundLabelLeft(int t, double x);
    void SetGroundLabelTop(int t, double y);
    void SetGroundLabelCaption(int t, const QString &caption);
    void SetGroundLabelForeColor(int t, int32_t colour);
    void SetGroundLabelVisible(int t, bool visible);
    double GroundLabelHeight(int t) const { return PixelsToScaleY(m_labels.at(t).heightPx); }
    const LineElement &TriggerLine() const { return m_triggerLine; }
    void SetTriggerLine(double x1, double y1, double x2, double y2);

protected:
    // Hooks for canvases with real elements and batched pens.
    virtual void PenChanging() {}
    virtual void LabelChanged(int) {}
    virtual void TriggerLineChanged() {}

    std::array<Label, 7> m_labels{};
    LineElement m_triggerLine;

private:
    bool m_pixelUnits = true;
    double m_left = 0, m_top = 0, m_width = 1, m_height = 1;
    int32_t m_foreColor = 0xFFFFFF;
    int m_drawWidth = 1;
    bool m_dotted = false;
};

// The real canvas: a widget that shows a QImage back buffer. The window that
// owns it may attach its ground labels and trigger line, which then follow the
// renderer's placement.
class PlotCanvas : public QWidget, public PictureCanvas {
    Q_OBJECT
public:
    explicit PlotCanvas(QWidget *parent = nullptr);
    ~PlotCanvas() override;

    // The widget's size: a hidden canvas has its size before its first resize event.
    int InnerPixelWidth() const override { return width(); }
    int InnerPixelHeight() const override { return height(); }

    void SetBackColor(int32_t colour);
    int32_t BackColor() const { return m_backColor; }
    void SetCanvasFont(const QFont &font);

    void Cls() override;
    void Line(double x1, double y1, double x2, double y2) override;
    void PolylineTo(const QPointF *points, int count) override;
    void FillBox(double x1, double y1, double x2, double y2) override;
    void PSet(double x, double y) override;
    void Print(const QString &text) override;
    double TextPixelWidth(const QString &text) const override;
    double TextPixelHeight(const QString &text) const override;

    // Label t (1..6) and the trigger-level line of the owning window.
    void AttachGroundLabel(int t, QLabel *label);
    void AttachTriggerLine(QWidget *line);

    // The picture as drawn so far.
    const QImage &Image();

    // A crosshair shown inverted over the picture (every colour bit flipped), at a
    // pixel column and row; a position that is not a number shows no line.
    void SetInvertedCross(double columnPx, double rowPx);

signals:
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

    void LabelChanged(int t) override;
    void TriggerLineChanged() override;

    // Called before the picture is shown, for a canvas that adds to it what it keeps
    // outside the buffer (the spectrum window's crosshair).
    virtual void PrepareShow() {}

private:
    void RasterLine(double ax, double ay, double bx, double by);
    // The pixels between two pixel centres on the canvas, in the pen's style.
    void WalkLine(int x0, int y0, int x1, int y1);
    void WalkDotted(int x0, int y0, int x1, int y1);
    void DotLine(int x0, int y0, int x1, int y1, QRgb colour);
    void WalkSolid(int x0, int y0, int x1, int y1);
    void WalkWithPen(int x0, int y0, int x1, int y1);   // WalkSolid once TakeSolidPen has run
    QRgb PenRgb();
    void TakeSolidPen();
    void AddColumn(int x, int ya, int yb, bool wide);
    // Solid pixels go through column runs: a run joins the pending run when they
    // touch, so a dense trace writes most pixels once. A pair run also covers the
    // column to its right (the second pixel of a wide steep line).
    struct Run {
        int x = -1, lo = 0, hi = -1;
        bool pair = false;
    };
    void AddRun(int x, int lo, int hi, bool pair);
    void FlushRuns();
    // The back buffer as RasterLine writes it, read once per line or polyline.
    void BeginRaster();
    uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_w = 0, m_h = 0;
    // What has been drawn into a buffer since it was last cleared: the next clear
    // resets only that, and a show sends only what changed since the last one. Each
    // band of rows keeps which of its tiles of columns were written, one bit a tile,
    // and the dotted lines (the graticule, which crosses every row and is the same
    // from one picture to the next) are kept apart.
    struct DottedLine {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        QRgb colour = 0;
        bool operator==(const DottedLine &) const = default;
        bool AxisAligned() const { return x0 == x1 || y0 == y1; }
    };
    struct Written {
        static constexpr int BandShift = 3;   // bands of 8 rows
        int tileShift = 5;                    // tiles of 32 columns, wider on a canvas over 2048 pixels
        std::vector<uint64_t> tiles;          // per band
        std::vector<DottedLine> dotted;       // in the order drawn
        bool all = true;                      // any pixel may differ from the back colour
        // After a clear that left the last picture's dotted lines in place outside
        // the tiles it cleared: those lines, the tiles cleared, and how many of the
        // lines the new picture has drawn again, in the same order, so far.
        std::vector<DottedLine> kept;
        std::vector<uint64_t> cleared;
        size_t keptAgain = 0;
        void Clear(int width, int height);
        void Add(int left, int right, int top, int bottom);
        // Calls f(left, right, top, bottom) for each run of written tiles.
        template <typename F>
        void ForEachRun(int width, int height, F f) const;
    };
    Written &WrittenNow();
    // Resets the buffer drawn into now to the back colour where it was written.
    void ClearWritten();
    // The part of the picture that may differ from the one on show, as rectangles
    // that do not overlap.
    std::vector<QRect> Changed();
    // The dotted line's pixels within the tiles cleared (see Written::kept).
    void DotLineInTiles(const DottedLine &d, const std::vector<uint64_t> &cleared, int tileShift);
    // Brings the buffer to what it would be had the clear erased the dotted lines it
    // kept: before anything but those lines, drawn again in order, goes into it.
    void SettleKeptLines();
    void ScheduleUpdate();
    void FitImage();
    void FillBack();
    void BeginDrawing();
    void InvertCross();
    // Shows the picture: straight from the screen surface's buffer where there is one.
    void Present();
    void ShowWidgetsOver(const QRect &picture);
    bool OnSurface() const;
    void TurnSurface(QSize s);
    QImage ShownPixels(const QRect &r) const;

    double m_crossX = std::nan(""), m_crossY = std::nan("");
    std::array<Written, 2> m_written;   // each buffer's, by its index
    Written *m_writing = &m_written[0];  // the buffer's the raster functions draw into
    Written m_shown;                     // the picture on show: all when unknown
    QSize m_shownSize;
    double m_shownCrossX = std::nan(""), m_shownCrossY = std::nan("");
    QRegion m_repainted;                 // shown since by the toolkit's repaint
    Run m_run;
    QRgb m_runColour = 0;

    // The picture: a buffer of the canvas's own, or a view of the surface's.
    QImage m_image;
    std::unique_ptr<Platform::ScreenSurface> m_surface;
    bool m_surfaceTried = false;
    int32_t m_backColor = 0;
    int32_t m_rgbFor = -1;     // the fore colour m_rgb was made from
    QRgb m_rgb = 0;
    QFont m_font;
    bool m_updateScheduled = false;
    std::array<QLabel *, 7> m_labelWidgets{};
    QWidget *m_triggerLineWidget = nullptr;
};

// A label over a plot, such as a ground marker. The plot under it repaints with
// every frame, and each repaint of a label lays out its text again; this one keeps
// the picture of its text and draws that until the text, font, colour or size
// changes.
class PlotLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A read-out whose text changes with every frame is sized to its text each
    // time. A label works its size hints out from three layouts of the text; for
    // plain text one layout gives the same size.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_picture;
    QString m_pictureText;
    QFont m_pictureFont;
    QColor m_pictureColour;
    QSize m_pictureSize;
    Qt::Alignment m_pictureAlignment;
};

// A channel's ground marker on a plot. It keeps the mouse to itself: a press on it
// must not reach the plot underneath, where a left press would set the trigger level
// on the main window or start a drag on the full-screen window, and a right press
// would send the full-screen window back.
class GroundMarkerLabel : public PlotLabel {
public:
    using PlotLabel::PlotLabel;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
};
