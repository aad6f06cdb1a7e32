// The 24-bit bitmap: memory layout, stretching, pixel reads, resampling and its trace.
#include "TestSupport.h"
#include "TraceCapture.h"
#include "cDIBSection.h"
#include "cDIBSectionRegion.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

namespace {
// GetPixel() returns red in the lowest byte, so this colour reads back there as 0x00C0FFFF.
const QRgb kKey = qRgb(0xFF, 0xFF, 0xC0);

// Builds an image from rows of characters: '.' key colour, letters fixed colours.
QImage Picture(const QStringList &rows)
{
    // The first row sets the width, so there must be at least one row and all rows must have the
    // same length.
    QImage img(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x) {
            const QChar c = rows[y][x];
            // Each letter differs in red only: 'a' gives red 10, 'b' gives red 20, both with green
            // 20 and blue 30.
            img.setPixel(x, y, c == QLatin1Char('.') ? kKey : qRgb(10 * (c.unicode() - 'a' + 1), 20, 30));
        }
    return img;
}

// Turns an expected trace with {name} place holders into a pattern; every {name}
// stands for one upper-case hex handle, the same value each time it appears.
QRegularExpression TracePattern(QString expected, const QMap<QString, QString> &known)
{
    // Known values go in before the escaping, while the braces are still plain text. {any} is left
    // for the step after it.
    for (auto it = known.begin(); it != known.end(); ++it)
        expected.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    QString pattern = QRegularExpression::escape(expected);
    // escape() has put a backslash before each brace, hence the escaped form searched for here.
    // Each {any} matches by itself, so two of them need not stand for the same handle.
    pattern.replace(QStringLiteral("\\{any\\}"), QStringLiteral("[0-9A-F]+"));
    // Anchored at both ends, so a wrong indentation or extra text in a trace line fails the match.
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}
} // namespace

class TestDibSection : public QObject {
    Q_OBJECT
    TestSupport::PrivateConfig m_config;
private slots:
    void scanLineBytes_data();
    void scanLineBytes();
    void pixelLayout();
    void refusesBadSizes_data();
    void refusesBadSizes();
    void recreateFreesFirst();
    void createDibWithAnyDeviceContext_data();
    void createDibWithAnyDeviceContext();
    void pictureWithoutPixelsEmptiesBitmap_data();
    void pictureWithoutPixelsEmptiesBitmap();
    void stretchKeepsExactColours_data();
    void stretchKeepsExactColours();
    void negativeSourceSizeMeansOwnSize();
    void getPixelOutside();
    void resampleSameSizeIsExactCopy();
    void resampleLastColumnSamplesLeftOfEdge();
    void randomiseColourLeavesBlueZero();
    void copyToClipboardAsDibRefuses();
    void traceOfThreeByTwo();
    void paintPictureRasterOperations_data();
    void paintPictureRasterOperations();
    void regionTraceOfEmptyBitmap_data();
    void regionTraceOfEmptyBitmap();
};

void TestDibSection::scanLineBytes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bytesPerLine");
    // Rows take 3 bytes a pixel, rounded up to a multiple of 4: 138 x 3 = 414 becomes 416, 650 x 3
    // = 1950 becomes 1952, 7 x 3 = 21 becomes 24, and 4 x 3 = 12 stays.
    QTest::newRow("tab picture 138") << 138 << 260 << 416;
    QTest::newRow("skin 650") << 650 << 451 << 1952;
    QTest::newRow("7 wide, 3 padding bytes") << 7 << 1 << 24;
    QTest::newRow("1 wide") << 1 << 1 << 4;
    QTest::newRow("4 wide, no padding") << 4 << 2 << 12;
}

void TestDibSection::scanLineBytes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytesPerLine);
    cDIBSection dib;
    QVERIFY(dib.Create(width, height));
    QCOMPARE(dib.BytesPerScanLine(), bytesPerLine);
    QCOMPARE(dib.Width(), width);
    QCOMPARE(dib.Height(), height);
    QVERIFY(dib.DIBSectionBitsPtr() != nullptr);
    QVERIFY(dib.hdc() != 0);
    QVERIFY(dib.hDib() != 0);
}

void TestDibSection::pixelLayout()
{
    // 7 x 2: rows padded to 24 bytes, bottom image row first, bytes blue, green, red.
    QImage img(7, 2, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the pixels not set below need a colour first.
    img.fill(qRgb(0, 0, 0));
    img.setPixel(0, 0, qRgb(0x11, 0x22, 0x33));   // top-left
    img.setPixel(6, 1, qRgb(0x44, 0x55, 0x66));   // bottom-right
    cDIBSection dib;
    dib.CreateFromPicture(img);
    QCOMPARE(dib.BytesPerScanLine(), 24);
    const uint8_t *bits = dib.DIBSectionBitsPtr();
    QVERIFY(bits);
    // top-left pixel: memory row 1 (the last), column 0
    QCOMPARE(int(bits[24 + 0]), 0x33);
    QCOMPARE(int(bits[24 + 1]), 0x22);
    QCOMPARE(int(bits[24 + 2]), 0x11);
    // bottom-right pixel: memory row 0, column 6
    QCOMPARE(int(bits[18 + 0]), 0x66);
    // The seventh pixel begins at 6 x 3 = 18 and fills bytes 18 to 20; bytes 21 to 23 of the row
    // are padding.
    QCOMPARE(int(bits[18 + 1]), 0x55);
    QCOMPARE(int(bits[18 + 2]), 0x44);
    // the padding stays zero
    for (int i = 21; i < 24; ++i) {
        QCOMPARE(int(bits[i]), 0);
        QCOMPARE(int(bits[24 + i]), 0);
    }
    // GetPixel() counts rows from the top although memory starts with the bottom one. It gives
    // 0x00BBGGRR, so red 0x11, green 0x22 and blue 0x33 read as 0x00332211.
    QCOMPARE(dib.GetPixel(0, 0), 0x00332211u);
    QCOMPARE(dib.GetPixel(6, 1), 0x00665544u);
    QCOMPARE(dib.ToImage().pixel(6, 1), qRgb(0x44, 0x55, 0x66));
}

void TestDibSection::refusesBadSizes_data()
{
    QTest::addColumn<bool>("createDib");   // through CreateDIB on the bitmap's own device context, else Create
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("zero width") << false << 0 << 10;
    QTest::newRow("zero height") << false << 10 << 0;
    QTest::newRow("negative") << false << -5 << 10;
    // 3 x 2^31-1 bytes a row would overflow the 32-bit image size
    QTest::newRow("row too long") << false << 0x7FFFFFFF << 1;
    // Each side is acceptable alone, but 65536 x 3 x 65536 bytes is 3 x 2^32, which would wrap to
    // 0 in a 32-bit size.
    QTest::newRow("image too big") << false << 65536 << 65536;
    QTest::newRow("CreateDIB: wider, no rows") << true << 100 << 0;
    QTest::newRow("CreateDIB: no columns") << true << 0 << 4;
    QTest::newRow("CreateDIB: negative width") << true << -3 << 4;
    QTest::newRow("CreateDIB: too big") << true << 65536 << 65536;
}

void TestDibSection::refusesBadSizes()
{
    // A refused size leaves no pixels behind: nothing may read the old ones through
    // the new size's row length.
    QFETCH(bool, createDib);
    QFETCH(int, width);
    QFETCH(int, height);
    cDIBSection dib;
    // A valid bitmap comes first, so that there are old pixels and an old size which the refusal
    // has to drop.
    QVERIFY(dib.Create(4, 4));
    if (createDib) {
        // Starts out non-zero, so that the 0 expected afterwards proves the refused call wrote to
        // it.
        cDIBSection::Handle h = 0x1234;
        QVERIFY(!dib.CreateDIB(dib.hdc(), width, height, h));
        QCOMPARE(h, 0u);
    } else {
        QVERIFY(!dib.Create(width, height));
        // A refused Create() gives up the device context as well as the bitmap.
        QCOMPARE(dib.hdc(), 0u);
        QCOMPARE(dib.hDib(), 0u);
    }
    QVERIFY(dib.DIBSectionBitsPtr() == nullptr);
    QCOMPARE(dib.Width(), 0);
    QCOMPARE(dib.Height(), 0);
    QCOMPARE(dib.GetPixel(0, 0), 0xFFFFFFFFu);
    // (3, 3) lay inside the 4 x 4 bitmap, so it would still read as a colour if the old size and
    // pixels had survived.
    QCOMPARE(dib.GetPixel(3, 3), 0xFFFFFFFFu);
    QVERIFY(dib.ToImage().isNull());
    // Resampling an empty bitmap to a valid size still returns an object. Null is the answer to a
    // refused target size, as resampleSameSizeIsExactCopy() checks.
    QVERIFY(dib.Resample(2, 2) != nullptr);
    // a region of the failed bitmap is empty
    cDIBSectionRegion region;
    region.Create(dib);
    QVERIFY(region.Rects().empty());
}

void TestDibSection::recreateFreesFirst()
{
    cDIBSection dib;
    QVERIFY(dib.Create(4, 4));
    const auto firstDc = dib.hdc();
    const auto firstDib = dib.hDib();
    QVERIFY(dib.Create(2, 3));
    // The old handles are kept as plain numbers for comparison: the new bitmap must not appear
    // under the number of the one just freed.
    QVERIFY(dib.hdc() != firstDc);
    QVERIFY(dib.hDib() != firstDib);
    QCOMPARE(dib.Width(), 2);
    QCOMPARE(dib.Height(), 3);
    // 2 pixels take 6 bytes, padded to 8.
    QCOMPARE(dib.BytesPerScanLine(), 8);
    dib.ClearUp();
    QCOMPARE(dib.hdc(), 0u);
    QVERIFY(dib.DIBSectionBitsPtr() == nullptr);
}

void TestDibSection::createDibWithAnyDeviceContext_data()
{
    QTest::addColumn<bool>("ownDc");
    QTest::newRow("the bitmap's own device context") << true;
    QTest::newRow("no device context") << false;
}

void TestDibSection::createDibWithAnyDeviceContext()
{
    QFETCH(bool, ownDc);
    cDIBSection dib;
    QVERIFY(dib.Create(2, 2));
    cDIBSection::Handle h = 0;
    // CreateDIB() replaces the 2 x 2 bitmap whichever device context it is given, and the object's
    // size and pixels follow the new one.
    QVERIFY(dib.CreateDIB(ownDc ? dib.hdc() : 0u, 5, 3, h));
    QVERIFY(h != 0);
    QCOMPARE(dib.Width(), 5);
    QCOMPARE(dib.Height(), 3);
    QCOMPARE(dib.BytesPerScanLine(), 16);
    QVERIFY(dib.DIBSectionBitsPtr() != nullptr);
    // (4, 2) is the last pixel of the 5 x 3 bitmap; a new bitmap starts out black.
    QCOMPARE(dib.GetPixel(4, 2), 0x00000000u);
}

void TestDibSection::pictureWithoutPixelsEmptiesBitmap_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QStringList>("expected");
    // A null image measures 0 x 0, so CreateDIB() is refused with handle 0, and Create() ends
    // without the "returning true" line that a success would write.
    QTest::newRow("copy") << false
                          << QStringList{">>> cDIBSection.Create(lWidth:  0 lHeight:  0)",
                                         "    >>> cDIBSection.GDI.CreateCompatibleDC",
                                         "    <<< cDIBSection.GDI.CreateCompatibleDC returned m_hDC: {any}h",
                                         "    >>> cDIBSection.CreateDIB(lhDC: {any}h lWidth:  0 lHeight:  0)",
                                         "        >>> cDIBSection.GDI.CreateDIBSection",
                                         "        <<< cDIBSection.GDI.CreateDIBSection returned hDib: 0h",
                                         "        returning False",
                                         "    <<< cDIBSection.CreateDIB",
                                         "<<< cDIBSection.Create"};
    // Here the bitmap takes the requested 3 x 2 and is made successfully; only the source measures
    // 0 x 0, so the copying step runs without drawing anything.
    QTest::newRow("stretch") << true
                             << QStringList{">>> cDIBSection.CreateFromPictureStretchBlt(picThis.handle: 0h form_width:  3 form_height:  2)",
                                            "    >>> cDIBSection.GDI.GetObjectAPI",
                                            "    <<< cDIBSection.GDI.GetObjectAPI",
                                            "    >>> cDIBSection.Create(lWidth:  3 lHeight:  2)",
                                            "        >>> cDIBSection.GDI.CreateCompatibleDC",
                                            "        <<< cDIBSection.GDI.CreateCompatibleDC returned m_hDC: {any}h",
                                            "        >>> cDIBSection.CreateDIB(lhDC: {any}h lWidth:  3 lHeight:  2)",
                                            "            >>> cDIBSection.GDI.CreateDIBSection",
                                            "            <<< cDIBSection.GDI.CreateDIBSection returned hDib: {any}h",
                                            "            returning True",
                                            "        <<< cDIBSection.CreateDIB",
                                            "        returning true",
                                            "    <<< cDIBSection.Create",
                                            "    >>> cDIBSection.GDI.GetDC",
                                            "    <<< cDIBSection.GDI.GetDC returned lhDCDesktop: {any}h",
                                            "    >>> cDIBSection.GDI.CreateCompatibleDC",
                                            "    <<< cDIBSection.GDI.CreateCompatibleDC returned lhDC: {any}h",
                                            "    >>> cDIBSection.LoadPictureStretchBlt(lhDC: {any}h lSrcLeft:  0 lSrcTop:  0 lSrcWidth:  0 lSrcHeight:  0 eRop:  13369376)",
                                            "        >>> cDIBSection.GDI.StretchBlt",
                                            "        <<< cDIBSection.GDI.StretchBlt",
                                            "    <<< cDIBSection.LoadPictureStretchBlt",
                                            "<<< cDIBSection.CreateFromPictureStretchBlt"};
}

void TestDibSection::pictureWithoutPixelsEmptiesBitmap()
{
    QFETCH(bool, stretch);
    QFETCH(QStringList, expected);
    cDIBSection dib;
    // Gives the bitmap contents first, so that the checks below can tell an emptied bitmap from
    // one left as it was.
    dib.CreateFromPicture(Picture({QStringLiteral("ab."), QStringLiteral("aaa")}));
    QCOMPARE(dib.Width(), 3);
    QStringList lines;
    {
        // The capture lasts for this block only. Its lines are copied out before it ends, and the
        // pixel reads further down stay outside it.
        TraceCapture trace;
        if (stretch)
            dib.CreateFromPictureStretchBlt(QImage(), 3, 2);
        else
            dib.CreateFromPicture(QImage());
        lines = trace.Lines();
    }
    // every making of a bitmap starts by dropping the one held before
    if (stretch) {
        // The requested size counts even without a source picture, and no colour of the earlier
        // picture may show through.
        QCOMPARE(dib.Width(), 3);
        QCOMPARE(dib.GetPixel(0, 0), 0x00000000u);
    } else {
        QCOMPARE(dib.Width(), 0);
        QCOMPARE(dib.hdc(), 0u);
        QVERIFY(dib.DIBSectionBitsPtr() == nullptr);
    }
    // A failing QCOMPARE leaves the function, so the loop below cannot index past the end of the
    // shorter list.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(TracePattern(expected[i], {}).match(lines[i]).hasMatch(),
                 qPrintable(QStringLiteral("line %1: got \"%2\", want \"%3\"").arg(i).arg(lines[i], expected[i])));
}

void TestDibSection::stretchKeepsExactColours_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The source is 138 x 260 in each row, so this one grows in width while losing a single line
    // in height.
    QTest::newRow("tab 138x260 to 140x259") << 140 << 259;
    QTest::newRow("shrink to half") << 69 << 130;
    QTest::newRow("grow x3") << 414 << 780;
    QTest::newRow("same size") << 138 << 260;
}

void TestDibSection::stretchKeepsExactColours()
{
    QFETCH(int, width);
    QFETCH(int, height);
    // a picture with a two-colour checker of 1-pixel cells and a key border
    QImage img(138, 260, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x < 3 || y < 3) ? kKey : ((x + y) % 2 ? qRgb(1, 2, 3) : qRgb(200, 100, 50)));
    cDIBSection dib;
    dib.CreateFromPictureStretchBlt(img, width, height);
    QCOMPARE(dib.Width(), width);
    QCOMPARE(dib.Height(), height);
    // The three source colours as GetPixel() gives them: qRgb(200, 100, 50) is 0x003264C8. With
    // checker cells of one pixel, any averaging between neighbours would produce a colour outside
    // this set.
    const QSet<uint32_t> allowed{0x00C0FFFFu, 0x00030201u, 0x003264C8u};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QVERIFY2(allowed.contains(dib.GetPixel(x, y)), qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    // the top-right corner keeps the key, the bottom-left stays picture
    QCOMPARE(dib.GetPixel(width - 1, 0), 0x00C0FFFFu);
    // The border covers only the left three columns and the top three rows, so the bottom-right
    // corner must not show the key colour.
    QVERIFY(dib.GetPixel(width - 1, height - 1) != 0x00C0FFFFu);
}

void TestDibSection::negativeSourceSizeMeansOwnSize()
{
    TraceCapture trace;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(qRgb(9, 8, 7));
    cDIBSection dib;
    QVERIFY(dib.Create(4, 4));
    // Pairs a handle number with the image to draw from. The number 0xABC is made up and has to
    // turn up in the trace only.
    const cDIBSection::SourceDC src{0xABCu, img};
    // -1 for the source width and height stands for the image's own 4 x 4, so the last pixel is
    // covered too. The trace line checked below must show the -1 as passed, not the size worked
    // out from it.
    dib.LoadPictureStretchBlt(src, 0, 0, -1, -1, 4, 4, cDIBSection::SRCCOPY);
    QCOMPARE(dib.GetPixel(3, 3), 0x00070809u);
    QVERIFY(trace.Lines().contains(QStringLiteral(
        ">>> cDIBSection.LoadPictureStretchBlt(lhDC: ABCh lSrcLeft:  0 lSrcTop:  0 lSrcWidth: -1 lSrcHeight: -1 eRop:  13369376)")));
}

void TestDibSection::getPixelOutside()
{
    cDIBSection dib;
    // No bitmap yet, so even (0, 0) is outside. 0xFFFFFFFF cannot be mistaken for a colour,
    // because colours have a zero top byte.
    QCOMPARE(dib.GetPixel(0, 0), 0xFFFFFFFFu);
    QVERIFY(dib.Create(3, 3));
    QCOMPARE(dib.GetPixel(0, 0), 0u);
    // Valid columns of a bitmap 3 wide are 0 to 2, so 3 is the first one outside.
    QCOMPARE(dib.GetPixel(3, 0), 0xFFFFFFFFu);
    QCOMPARE(dib.GetPixel(0, -1), 0xFFFFFFFFu);
}

void TestDibSection::resampleSameSizeIsExactCopy()
{
    cDIBSection dib;
    QVERIFY(dib.Create(5, 3));
    // Random contents make a shifted row or column show up, which a plain fill would hide.
    dib.RandomiseBits(true);
    // Resample() takes the height before the width: (3, 5) asks for a bitmap 5 wide and 3 high.
    auto copy = dib.Resample(3, 5);
    QVERIFY(copy);
    QCOMPARE(copy->Width(), 5);
    QCOMPARE(copy->Height(), 3);
    // Compares the memory itself, 3 rows of 16 bytes, so the padding byte at the end of each row
    // has to match as well.
    QVERIFY(std::equal(dib.DIBSectionBitsPtr(), dib.DIBSectionBitsPtr() + 3 * dib.BytesPerScanLine(),
                       copy->DIBSectionBitsPtr()));
    // A target without rows is refused with null.
    QVERIFY(!dib.Resample(0, 5));
}

void TestDibSection::resampleLastColumnSamplesLeftOfEdge()
{
    // A horizontal ramp: blue = 100 x column, source 3 wide. Target 4 wide: the last
    // column samples at 3 x 2 / 4 = 1.5, between columns 1 and 2 -> 150 (not 200).
    QImage img(3, 2, QImage::Format_RGB32);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            img.setPixel(x, y, qRgb(0, 0, 100 * x));
    cDIBSection dib;
    dib.CreateFromPicture(img);
    // Height first again: 2 rows, 4 columns.
    auto out = dib.Resample(2, 4);
    QVERIFY(out);
    // Blue is the first byte of a pixel, so column x is at byte 3 x x of the first row in memory.
    // Both image rows are alike, so it makes no difference that this is the bottom one.
    const uint8_t *bits = out->DIBSectionBitsPtr();
    QCOMPARE(int(bits[0]), 0);            // x 0 -> 0
    QCOMPARE(int(bits[3]), 50);           // x 1 -> 0.5
    QCOMPARE(int(bits[6]), 100);          // x 2 -> 1.0
    QCOMPARE(int(bits[9]), 150);          // x 3 -> 1.5
}

void TestDibSection::randomiseColourLeavesBlueZero()
{
    cDIBSection dib;
    QVERIFY(dib.Create(16, 8));
    dib.RandomiseBits(false);
    // Without this a bitmap left entirely black would pass, since its blue is zero as well.
    bool anyGreen = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = dib.GetPixel(x, y);
            // The shift leaves blue and the top byte, so the value for a pixel outside the bitmap
            // would fail here too.
            QCOMPARE(c >> 16, 0u);
            anyGreen = anyGreen || ((c >> 8) & 0xFF) != 0;
        }
    QVERIFY(anyGreen);
}

void TestDibSection::copyToClipboardAsDibRefuses()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("automation.txt"));
    // With this variable set, the refusal's message can be read back from the named file.
    qputenv("KORVANEX7_AUTOMATION", file.toLocal8Bit());
    cDIBSection dib;
    QVERIFY(dib.Create(2, 2));
    // The argument true asks for the DIB form, which is refused with false and a message.
    QVERIFY(!dib.CopyToClipboard(true));
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    qunsetenv("KORVANEX7_AUTOMATION");
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"));
}

void TestDibSection::traceOfThreeByTwo()
{
    // The dump of the pixels in the region's trace is written only in debug mode.
    Korvane_Global::DebugMode = true;
    const QImage img = Picture({QStringLiteral("a.."), QStringLiteral(".aa")});
    // Taken from the same image that is passed on below, so the trace must name this very handle.
    const auto pic = GdiHandles::OfPicture(img);
    QStringList lines;
    cDIBSection dib;
    cDIBSectionRegion region;
    {
        TraceCapture trace;
        dib.CreateFromPictureStretchBlt(img, 3, 2);
        // The key colour in the byte order of GetPixel(), blue highest: kKey with red 0xFF, green
        // 0xFF and blue 0xC0.
        region.Create(dib, 0xC0FFFF);
        lines = trace.Lines();
    }
    // The flag is shared by the whole program, so it is reset before the first check that could
    // leave the function.
    Korvane_Global::DebugMode = false;

    // These handles are read from the objects afterwards, so the trace has to show the ones they
    // really hold. The temporary device contexts cannot be asked for and are matched by {any}.
    const QMap<QString, QString> known{{QStringLiteral("pic"), Platform::Hex(pic)},
                                       {QStringLiteral("hdc"), Platform::Hex(dib.hdc())},
                                       {QStringLiteral("dib"), Platform::Hex(dib.hDib())},
                                       {QStringLiteral("rgn"), Platform::Hex(region.hRgn())}};
    // The dump writes blue, green, red, so 'a' (10, 20, 30) appears as 1E140A. The scan goes down
    // one column after another and looks for runs of the key colour: column 0 has it at Y 1 only,
    // and that run ends at Y 2, one past the last row. eRop 13369376 is SRCCOPY, 0x00CC0020.
    const QStringList expected{
        ">>> cDIBSection.CreateFromPictureStretchBlt(picThis.handle: {pic}h form_width:  3 form_height:  2)",
        "    >>> cDIBSection.GDI.GetObjectAPI",
        "    <<< cDIBSection.GDI.GetObjectAPI",
        "    >>> cDIBSection.Create(lWidth:  3 lHeight:  2)",
        "        >>> cDIBSection.GDI.CreateCompatibleDC",
        "        <<< cDIBSection.GDI.CreateCompatibleDC returned m_hDC: {hdc}h",
        "        >>> cDIBSection.CreateDIB(lhDC: {hdc}h lWidth:  3 lHeight:  2)",
        "            >>> cDIBSection.GDI.CreateDIBSection",
        "            <<< cDIBSection.GDI.CreateDIBSection returned hDib: {dib}h",
        "            returning True",
        "        <<< cDIBSection.CreateDIB",
        "        returning true",
        "    <<< cDIBSection.Create",
        "    >>> cDIBSection.GDI.GetDC",
        "    <<< cDIBSection.GDI.GetDC returned lhDCDesktop: {any}h",
        "    >>> cDIBSection.GDI.CreateCompatibleDC",
        "    <<< cDIBSection.GDI.CreateCompatibleDC returned lhDC: {any}h",
        "    >>> cDIBSection.LoadPictureStretchBlt(lhDC: {any}h lSrcLeft:  0 lSrcTop:  0 lSrcWidth:  3 lSrcHeight:  2 eRop:  13369376)",
        "        >>> cDIBSection.GDI.StretchBlt",
        "        <<< cDIBSection.GDI.StretchBlt",
        "    <<< cDIBSection.LoadPictureStretchBlt",
        "<<< cDIBSection.CreateFromPictureStretchBlt",
        ">>> cDIBSectionRegion.Create(cDib.hDib: {dib}h)",
        "    >>> cDIBSectionRegion.GDI.CreateRectRgn",
        "    <<< cDIBSectionRegion.GDI.CreateRectRgn returned m_hRgn: {rgn}h",
        "    About to scan the dib section...",
        "    lWidth is  3",
        "    lHeight is  2",
        "    Here's the whole bitmap (BGRh)...",
        "    X       (000000)(000001)(000002)",
        "    Y:0000  (1E140A)(C0FFFF)(C0FFFF)",
        "    Y:0001  (C0FFFF)(1E140A)(1E140A)",
        "    Here comes the region creation...(X from 0 to (lWidth-1), Y from 0 to (lHeight-1))",
        "    Found start pixel at X: 0 Y: 1",
        "    Found stop  pixel at X: 0 Y: 2(at last Y step)",
        "    Found start pixel at X: 1 Y: 0",
        "    Found stop  pixel at X: 1 Y: 1",
        "    Found start pixel at X: 2 Y: 0",
        "    Found stop  pixel at X: 2 Y: 1",
        "<<< cDIBSectionRegion.Create",
    };
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(TracePattern(expected[i], known).match(lines[i]).hasMatch(),
                 qPrintable(QStringLiteral("line %1: got \"%2\", want \"%3\"").arg(i).arg(lines[i], expected[i])));
    // the region is the two non-key runs
    const std::vector<cDIBSectionRegion::Rect> want{{0, 0, 1, 1}, {1, 1, 3, 2}};
    // Edges are left, top, right, bottom, with right and bottom exclusive: {1, 1, 3, 2} joins
    // columns 1 and 2 of row 1 into one rectangle.
    QVERIFY(region.Rects() == want);
}

void TestDibSection::regionTraceOfEmptyBitmap_data()
{
    QTest::addColumn<bool>("debugMode");
    QTest::addColumn<QStringList>("dump");
    // With no columns the heading line stops after its label, and no "Y:" line follows.
    QTest::newRow("debug mode: the dump has its heading only") << true
        << QStringList{"    Here's the whole bitmap (BGRh)...", "    X       "};
    QTest::newRow("no debug mode: no dump") << false << QStringList{};
}

void TestDibSection::regionTraceOfEmptyBitmap()
{
    QFETCH(bool, debugMode);
    QFETCH(QStringList, dump);
    // Never created, so its handle and both its sizes are 0.
    cDIBSection dib;
    cDIBSectionRegion region;
    QStringList lines;
    {
        TraceCapture trace;
        Korvane_Global::DebugMode = debugMode;
        region.Create(dib, 0xC0FFFF);
        // Reset before the comparisons, since a failing one leaves the function and would keep
        // debug mode on for later tests.
        Korvane_Global::DebugMode = false;
        lines = trace.Lines();
    }
    QStringList expected{">>> cDIBSectionRegion.Create(cDib.hDib: 0h)",
                         "    >>> cDIBSectionRegion.GDI.CreateRectRgn",
                         "    <<< cDIBSectionRegion.GDI.CreateRectRgn returned m_hRgn: {any}h",
                         "    About to scan the dib section...",
                         "    lWidth is  0",
                         "    lHeight is  0"};
    // The dump belongs between the size lines and the start of the scan; without debug mode the
    // two parts adjoin.
    expected += dump;
    expected += QStringList{"    Here comes the region creation...(X from 0 to (lWidth-1), Y from 0 to (lHeight-1))",
                            "<<< cDIBSectionRegion.Create"};
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(TracePattern(expected[i], {}).match(lines[i]).hasMatch(),
                 qPrintable(QStringLiteral("line %1: got \"%2\", want \"%3\"").arg(i).arg(lines[i], expected[i])));
    // An empty bitmap still yields a real region handle; only its list of rectangles is empty.
    QVERIFY(region.hRgn() != 0);
    QVERIFY(region.Rects().empty());
}

void TestDibSection::paintPictureRasterOperations_data()
{
    QTest::addColumn<uint>("rop");
    QTest::addColumn<uint>("expected");   // destination pixel afterwards, 0xRRGGBB
    // source pixel 0x0F0F0F drawn onto 0x3C3C3C
    QTest::newRow("copy") << uint(cDIBSection::SRCCOPY) << 0x0F0F0Fu;
    // Worked on one byte: 0x0F or 0x3C is 0x3F, 0x0F and 0x3C is 0x0C, 0x0F xor 0x3C is 0x33.
    QTest::newRow("or") << uint(cDIBSection::SRCPAINT) << 0x3F3F3Fu;
    QTest::newRow("and") << uint(cDIBSection::SRCAND) << 0x0C0C0Cu;
    QTest::newRow("xor") << uint(cDIBSection::SRCINVERT) << 0x333333u;
    // A raster operation the method does not handle draws nothing, rather than falling back to a
    // plain copy.
    QTest::newRow("unknown leaves the destination") << 0x00330008u << 0x3C3C3Cu;
}

void TestDibSection::paintPictureRasterOperations()
{
    QFETCH(uint, rop);
    QFETCH(uint, expected);
    QImage src(2, 1, QImage::Format_RGB32);
    src.fill(qRgb(0x0F, 0x0F, 0x0F));
    cDIBSection dib;
    dib.CreateFromPicture(src);
    // One pixel wider than the source, so that column 0 stays free to show that nothing is drawn
    // left of the target position.
    QImage dest(3, 1, QImage::Format_RGB32);
    dest.fill(qRgb(0x3C, 0x3C, 0x3C));
    {
        // The painter lives in this block only, so it has finished with the image before the
        // pixels are read.
        QPainter p(&dest);
        // -1 for width and height means the bitmap's own 2 x 1, which drawn at x 1 covers columns
        // 1 and 2.
        dib.PaintPicture(p, 1, 0, -1, -1, 0, 0, rop);
        // The caller's painter must come back with its default mode, or whatever it draws next
        // would be combined by the raster operation.
        QCOMPARE(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    }
    // The mask removes the alpha byte, so only the colour is compared.
    QCOMPARE(dest.pixel(0, 0) & 0xFFFFFFu, 0x3C3C3Cu);
    QCOMPARE(dest.pixel(1, 0) & 0xFFFFFFu, expected);
    QCOMPARE(dest.pixel(2, 0) & 0xFFFFFFu, expected);
}

QTEST_MAIN(TestDibSection)
#include "test_dib_section.moc"
