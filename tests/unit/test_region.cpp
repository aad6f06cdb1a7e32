// The bitmap region: its rectangles, the region data it saves and loads, and its errors.
#include "TestSupport.h"
#include "cDIBSection.h"
#include "cDIBSectionRegion.h"
#include "TestFiles.h"

#include <QLibraryInfo>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

using Rect = cDIBSectionRegion::Rect;
using Rects = std::vector<Rect>;
// Registers the vector type with Qt's meta-type system, through which QTest carries the column of
// expected rectangles from the data slots to QFETCH.
Q_DECLARE_METATYPE(Rects)

namespace {
// BuildRegion does not pass this colour on; the region has to find it in the picture itself. That
// is why the pictures need a '.' at the top right.
const QRgb kKey = qRgb(0xFF, 0xFF, 0xC0);

// Rows of characters: '.' the key colour (which must be the top-right pixel), letters opaque.
QImage Picture(const QStringList &rows)
{
    // The first row sets the width for all, so the rows must be equally long: a longer one would
    // write outside the image, a shorter one would leave pixels with no defined colour. The list
    // must hold at least one row.
    QImage img(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            img.setPixel(x, y, rows[y][x] == QLatin1Char('.') ? kKey : qRgb(40, 80, 120));
    // Letters differ only for the reader of a test: "abab." gives four neighbouring pixels of one
    // colour, hence a single run.
    return img;
}

// The bitmap lives only until this returns, while the tests go on using the region, so the region
// must not need the bitmap afterwards.
void BuildRegion(cDIBSectionRegion &region, const QStringList &rows)
{
    cDIBSection dib;
    dib.CreateFromPicture(Picture(rows));
    region.Create(dib);
}

// Puts the numbers in file order whatever the byte order of the machine, so the expected bytes are
// the same on each host: 1 becomes 01 00 00 00.
QByteArray Le32(const QList<int32_t> &values)
{
    QByteArray out;
    for (int32_t v : values) {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        out.append(b, 4);
    }
    return out;
}

// Region data with the header computed from the rectangles unless given.
QByteArray RegionBytes(const QList<int32_t> &bound, const QList<int32_t> &rects)
{
    // Four numbers make one rectangle: left, top, right, bottom. Eight numbers give count 2 and 32
    // rectangle bytes; with the 16 header bytes and the 16 of the bounding box the whole is 64
    // bytes. A group of fewer than four would be written but not counted.
    const int32_t count = int32_t(rects.size() / 4);
    return Le32({32, 1, count, 16 * count}) + Le32(bound) + Le32(rects);
}

// A compiled resource file holding region data under the given names; empty when
// the resource compiler is not available.
QString MakeResourceLibrary(const QTemporaryDir &dir, const QMap<QString, QByteArray> &entries)
{
    // An empty result also stands for a file that could not be written or a run of rcc that
    // failed, so a caller cannot tell these from a missing compiler.
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    if (!QFileInfo(rcc).isExecutable())
        return QString();
    QString qrc = QStringLiteral("<RCC><qresource prefix=\"/rcdata\">");
    int i = 0;
    // The contents go into files with plain numbered names, and the entry's own name appears only
    // as the alias. The key "#101" is thus reached as rcdata/#101 without having to be a file
    // name.
    for (auto it = entries.begin(); it != entries.end(); ++it, ++i) {
        const QString file = QStringLiteral("entry%1.bin").arg(i);
        if (!TestSupport::WriteFileBytes(dir.filePath(file), it.value()))
            return QString();
        // The name goes into the XML unescaped, so it must not hold a quote, "<" or "&".
        qrc += QStringLiteral("<file alias=\"%1\">%2</file>").arg(it.key(), file);
    }
    qrc += QStringLiteral("</qresource></RCC>");
    if (!TestSupport::WriteFileBytes(dir.filePath(QStringLiteral("lib.qrc")), qrc.toUtf8()))
        return QString();
    QProcess p;
    // The file names given to rcc are relative, so it has to run inside the temporary folder,
    // where lib.qrc is and lib.rcc is to appear.
    p.setWorkingDirectory(dir.path());
    p.start(rcc, {QStringLiteral("--binary"), QStringLiteral("-o"), QStringLiteral("lib.rcc"), QStringLiteral("lib.qrc")});
    // The wait also fails when rcc does not start or takes longer than a minute; the exit code
    // catches a run that ended with an error.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return dir.filePath(QStringLiteral("lib.rcc"));
}
} // namespace

// Slots ending in _data only supply rows, and the slot of the same name without the ending runs
// once for each row. Each test makes its own region and, where it needs files, its own temporary
// folder, so the tests do not depend on their order.
class TestRegion : public QObject {
    Q_OBJECT
    TestSupport::PrivateConfig m_config;
private slots:
    void rectanglesFromBitmap_data();
    void rectanglesFromBitmap();
    void savedBytesAreExact();
    void roundTrip();
    void loadMakesCanonicalRegion();
    void badRegionDataRejected_data();
    void badRegionDataRejected();
    void saveReplacesOldFileCompletely();
    void errors_data();
    void errors();
    void resourceByNumberAndName();
    void padded_data();
    void padded();
};

// Right and bottom lie just outside the rectangle: {0, 0, 2, 1} covers x 0 and 1 of row 0.
// Rectangles are listed by band from the top, and from left to right within a band.
void TestRegion::rectanglesFromBitmap_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<Rects>("rects");
    QTest::newRow("only the top-right pixel is key")
        << QStringList{"aa.", "aaa"} << Rects{{0, 0, 2, 1}, {0, 1, 3, 2}};
    QTest::newRow("key column down to the bottom edge")
        << QStringList{"a.", "a."} << Rects{{0, 0, 1, 2}};
    QTest::newRow("7 wide: key from column 6, padding ignored")
        << QStringList{"aaaaaa.", "aaaaaaa"} << Rects{{0, 0, 6, 1}, {0, 1, 7, 2}};
    // Rows 0 and 2 are equal but do not touch, so they stay separate bands; only neighbouring
    // equal rows are joined.
    QTest::newRow("two key runs in one column")
        << QStringList{"a.", ".a", "a.", ".a"} << Rects{{0, 0, 1, 1}, {1, 1, 2, 2}, {0, 2, 1, 3}, {1, 3, 2, 4}};
    QTest::newRow("equal rows merge into one band")
        << QStringList{"aa.", "aa.", "aa."} << Rects{{0, 0, 2, 3}};
    // In the middle row "a..aa", x 0 gives {0, 1, 1, 2} and x 3 to 4 give {3, 1, 5, 2}; the gap
    // between them is the hole.
    QTest::newRow("enclosed key pixels are cut out")
        << QStringList{"aaaa.", "a..aa", "aaaaa"} << Rects{{0, 0, 4, 1}, {0, 1, 1, 2}, {3, 1, 5, 2}, {0, 2, 5, 3}};
    QTest::newRow("all key") << QStringList{"..", ".."} << Rects{};
}

void TestRegion::rectanglesFromBitmap()
{
    QFETCH(QStringList, rows);
    QFETCH(Rects, rects);
    cDIBSectionRegion region;
    BuildRegion(region, rows);
    // This holds for the picture of nothing but key pixels too: a region without rectangles is
    // still a region, unlike the 0 left after a failed load.
    QVERIFY(region.hRgn() != 0);
    // The comparison depends on order and on how the area is divided; the pixel check below would
    // accept any division that covers the same area.
    QVERIFY(region.Rects() == rects);
    // the region covers exactly the opaque pixels
    const QRegion q = region.ToQRegion();
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            QCOMPARE(q.contains(QPoint(x, y)), rows[y][x] != QLatin1Char('.'));
}

void TestRegion::savedBytesAreExact()
{
    QTemporaryDir dir;
    cDIBSectionRegion region;
    BuildRegion(region, {"aa..", "a..a", "aaaa"});
    const QString path = dir.filePath(QStringLiteral("shape.rgn"));
    QVERIFY(region.Save(path));
    // Four rectangles of 16 bytes make the 64 in the header. The box 0, 0, 4, 3 encloses them all,
    // and the file is 32 + 64 = 96 bytes long.
    const QByteArray expected = Le32({32, 1, 4, 64, 0, 0, 4, 3,      // header, bounding box
                                      0, 0, 2, 1,                    // row 0
                                      0, 1, 1, 2, 3, 1, 4, 2,        // row 1
                                      0, 2, 4, 3});                  // row 2
    QCOMPARE(TestSupport::ReadFileBytes(path), expected);
}

void TestRegion::roundTrip()
{
    QTemporaryDir dir;
    cDIBSectionRegion region;
    // Covers a hole in the middle, a split row and a last row that adds no rectangle.
    BuildRegion(region, {"abab.", "a...a", "aa.aa", "....."});
    const QString path = dir.filePath(QStringLiteral("shape.rgn"));
    QVERIFY(region.Save(path));
    cDIBSectionRegion loaded;
    QVERIFY(loaded.LoadFromFile(path));
    QVERIFY(loaded.Rects() == region.Rects());
    QCOMPARE(loaded.RegionData(), TestSupport::ReadFileBytes(path));
    QCOMPARE(loaded.ToQRegion(), region.ToQRegion());
}

void TestRegion::loadMakesCanonicalRegion()
{
    // Overlapping, unsorted rectangles load as their union in banded order.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.rgn"));
    QVERIFY(TestSupport::WriteFileBytes(path, RegionBytes({0, 0, 3, 3}, {1, 1, 3, 3, 0, 0, 2, 2})));
    cDIBSectionRegion region;
    QVERIFY(region.LoadFromFile(path));
    // Row 0 is covered only by the second rectangle (x 0 to 1), row 1 by both (x 0 to 2) and row 2
    // only by the first (x 1 to 2), which gives three bands.
    QVERIFY((region.Rects() == Rects{{0, 0, 2, 1}, {0, 1, 3, 2}, {1, 2, 3, 3}}));
}

void TestRegion::badRegionDataRejected_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The valid base: two rectangles, 64 bytes. The rows below cut it, lengthen it, or put a
    // header of their own before its rectangles, good.mid(32), so that each has one thing wrong.
    const QByteArray good = RegionBytes({0, 0, 4, 3}, {0, 0, 2, 1, 0, 1, 4, 3});
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("truncated header") << good.left(20);
    QTest::newRow("truncated rectangle") << good.left(good.size() - 6);
    QTest::newRow("one byte too many") << good + QByteArray(1, '\0');
    QTest::newRow("header size 40") << Le32({40, 1, 2, 32, 0, 0, 4, 3}) + good.mid(32);
    QTest::newRow("not rectangles") << Le32({32, 2, 2, 32, 0, 0, 4, 3}) + good.mid(32);
    // Count and byte size agree with each other (3 * 16 = 48), but only 32 bytes follow.
    QTest::newRow("count larger than the data") << Le32({32, 1, 3, 48, 0, 0, 4, 3}) + good.mid(32);
    // 2147483647 * 16 does not fit 32 bits and would wrap to -16 there, so the size check must not
    // rest on that product.
    QTest::newRow("huge count") << Le32({32, 1, 0x7FFFFFFF, 16, 0, 0, 4, 3}) + good.mid(32);
    QTest::newRow("negative count") << Le32({32, 1, -2, 32, 0, 0, 4, 3}) + good.mid(32);
    QTest::newRow("rectangle bytes disagree") << Le32({32, 1, 2, 31, 0, 0, 4, 3}) + good.mid(32);
    QTest::newRow("rectangle right of the bounds") << RegionBytes({0, 0, 4, 3}, {0, 0, 5, 1});
    QTest::newRow("rectangle above the bounds") << RegionBytes({0, 1, 4, 3}, {0, 0, 2, 2});
    // It lies inside the bounds; only its left edge 3 is beyond its right edge 1.
    QTest::newRow("inverted rectangle") << RegionBytes({0, 0, 4, 3}, {3, 0, 1, 1});
}

void TestRegion::badRegionDataRejected()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.rgn"));
    QVERIFY(TestSupport::WriteFileBytes(path, bytes));
    cDIBSectionRegion region;
    BuildRegion(region, {"a.", "aa"});   // a region held before is dropped by a failed load
    // Damaged contents are reported by a false result, whereas a file that cannot be read at all
    // raises an error, as errors() shows.
    QVERIFY(!region.LoadFromFile(path));
    QCOMPARE(region.hRgn(), 0u);
    QVERIFY(region.Rects().empty());
    QVERIFY(!region.CreateFromRegionData(bytes));
}

void TestRegion::saveReplacesOldFileCompletely()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shape.rgn"));
    // The old file is far longer than the new 64 bytes, so a save that only wrote over its
    // beginning would leave a tail and fail the comparison.
    QVERIFY(TestSupport::WriteFileBytes(path, QByteArray(4096, 'x')));
    cDIBSectionRegion region;
    BuildRegion(region, {"a.", "aa"});
    QVERIFY(region.Save(path));
    QCOMPARE(TestSupport::ReadFileBytes(path), region.RegionData());
    // nothing is left beside it
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("shape.rgn")});
}

// The operation text picks the branch in errors(). A text that matches no branch there runs
// nothing and ends in "no error raised".
void TestRegion::errors_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::newRow("save without region") << "save" << 26010 << "No region to save";
    QTest::newRow("save into a missing folder") << "save-missing-folder" << 76 << "Path not found";
    QTest::newRow("save onto a folder") << "save-onto-folder" << 75 << "Path/File access error";
    QTest::newRow("save onto a pipe") << "save-onto-pipe" << 75 << "Path/File access error";
    QTest::newRow("load a missing file") << "load-missing" << 53 << "File not found";
    QTest::newRow("load a folder") << "load-folder" << 75 << "Path/File access error";
    QTest::newRow("load from a missing folder") << "load-missing-folder" << 76 << "Path not found";
    QTest::newRow("library that cannot be opened") << "library-missing" << 26013 << "Can't open DLL for Resource Access";
    QTest::newRow("library that is no resource file") << "library-garbage" << 26013 << "Can't open DLL for Resource Access";
    QTest::newRow("own resource missing") << "own-missing" << 26014 << "Resource with ID 4711 could not be found";
}

void TestRegion::errors()
{
    QFETCH(QString, operation);
    QFETCH(int, number);
    QFETCH(QString, description);
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.rgn"));
    cDIBSectionRegion region;
    try {
        if (operation == QLatin1String("save")) {
            region.Save(dir.filePath(QStringLiteral("x.rgn")));
        } else if (operation == QLatin1String("save-missing-folder")) {
            BuildRegion(region, {"a.", "aa"});
            region.Save(dir.filePath(QStringLiteral("no/such/folder/x.rgn")));
        } else if (operation == QLatin1String("load-missing")) {
            region.LoadFromFile(dir.filePath(QStringLiteral("absent.rgn")));
        } else if (operation == QLatin1String("save-onto-folder")) {
            BuildRegion(region, {"a.", "aa"});
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.rgn")));
            region.Save(dir.filePath(QStringLiteral("taken.rgn")));
        } else if (operation == QLatin1String("save-onto-pipe")) {
            // Left a pipe: the save neither replaces it nor waits for a reader.
            BuildRegion(region, {"a.", "aa"});
            // Opening a pipe for writing blocks until someone reads it, and nobody does here, so a
            // save that simply opened it would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            region.Save(pipe);
        } else if (operation == QLatin1String("load-missing-folder")) {
            region.LoadFromFile(dir.filePath(QStringLiteral("no/such/folder/x.rgn")));
        } else if (operation == QLatin1String("load-folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.rgn")));
            region.LoadFromFile(dir.filePath(QStringLiteral("folder.rgn")));
        } else if (operation == QLatin1String("library-missing")) {
            region.LoadFromResource(QStringLiteral("101"), dir.filePath(QStringLiteral("absent.rcc")));
        } else if (operation == QLatin1String("library-garbage")) {
            QVERIFY(TestSupport::WriteFileBytes(dir.filePath(QStringLiteral("junk.rcc")), QByteArray(100, 'j')));
            region.LoadFromResource(QStringLiteral("101"), dir.filePath(QStringLiteral("junk.rcc")));
        } else if (operation == QLatin1String("own-missing")) {
            region.LoadFromResource(QStringLiteral("4711"), QString());
        }
        // QFAIL leaves the function, so the check of the pipe further down is reached only after
        // the expected error was caught.
        QFAIL("no error raised");
    } catch (const cDIBSectionRegionError &e) {
        QCOMPARE(e.Number(), number);
        QCOMPARE(e.Description(), description);
        QCOMPARE(e.Source(), QStringLiteral("KorvaneX7.cDIBSectionRegion"));
    }
    if (operation == QLatin1String("save-onto-pipe")) {
        struct stat st {};
        // lstat looks at the name itself without following a link; a regular file found here would
        // mean that the save had replaced the pipe.
        QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
}

void TestRegion::resourceByNumberAndName()
{
    QTemporaryDir dir;
    const QByteArray square = RegionBytes({0, 0, 2, 2}, {0, 0, 2, 2});
    const QByteArray bar = RegionBytes({0, 0, 5, 1}, {0, 0, 5, 1});
    // Numbered resources are stored with a "#" before the number: the request for "101" must find
    // "#101", while "BAR" is found under its plain name.
    const QString lib = MakeResourceLibrary(dir, {{QStringLiteral("#101"), square},
                                                  {QStringLiteral("BAR"), bar},
                                                  {QStringLiteral("#7"), QByteArray()}});
    if (lib.isEmpty())
        QSKIP("the resource compiler rcc is not available");
    cDIBSectionRegion region;
    QVERIFY(region.LoadFromResource(QStringLiteral("101"), lib));
    QVERIFY((region.Rects() == Rects{{0, 0, 2, 2}}));
    QVERIFY(region.LoadFromResource(QStringLiteral("BAR"), lib));
    QVERIFY((region.Rects() == Rects{{0, 0, 5, 1}}));
    // an empty resource gives no region and no error
    QVERIFY(!region.LoadFromResource(QStringLiteral("7"), lib));
    try {
        // An entry that does not exist raises an error, unlike the empty entry 7 above, which only
        // gives false.
        region.LoadFromResource(QStringLiteral("102"), lib);
        QFAIL("no error raised");
    } catch (const cDIBSectionRegionError &e) {
        QCOMPARE(e.Number(), 26014);
        QCOMPARE(e.Description(), QStringLiteral("Resource with ID 102 could not be found"));
    }
    // the library is released again after each look-up
    QVERIFY(!QFile::exists(QStringLiteral(":/korvane_region_library/rcdata/#101")));
}

void TestRegion::padded_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("dec 0 in 4") << false << qint64(0) << 4 << "0000";
    QTest::newRow("dec 5 in 6") << false << qint64(5) << 6 << "000005";
    // The text is one longer than the width: the blank that stands for the plus sign counts as a
    // character, so " 123" already has four, is not cut, and the blank turns into 0. Hex numbers
    // have no such blank, and FF in 2 stays two long.
    QTest::newRow("dec 123 in 3 keeps its sign blank as 0") << false << qint64(123) << 3 << "0123";
    QTest::newRow("hex 255 in 2") << true << qint64(255) << 2 << "FF";
    QTest::newRow("hex 10 in 2") << true << qint64(10) << 2 << "0A";
    QTest::newRow("hex 0 in 2") << true << qint64(0) << 2 << "00";
}

void TestRegion::padded()
{
    QFETCH(bool, hex);
    QFETCH(qint64, value);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(hex ? cDIBSectionRegion::FormatHexPadded(uint32_t(value), width)
                 : cDIBSectionRegion::FormatDecPadded(value, width),
             text);
}

// No GUI application is created; QImage and QRegion work without one, but a test that used QPixmap
// would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestRegion)
#include "test_region.moc"
