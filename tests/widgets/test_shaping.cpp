// Shaping windows to their pictures: masks, the shared bitmap, the region's window
// list and the built-in pictures.
#include "Korvane_Global.h"
#include "MainLayout.h"
#include "Pictures.h"
#include "TestSupport.h"
#include "TraceCapture.h"
#include "WindowEffects.h"
#include "cDIBSection.h"
#include "cDIBSectionRegion.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Korvane_Global;

namespace {
// Light yellow, the same colour that is written 0xC0FFFF in the SetWindowEffects calls and
// 0x00C0FFFF in GetPixel results: Qt puts red in the high byte, those two put it in the low one.
const QRgb kKey = qRgb(0xFF, 0xFF, 0xC0);

// A borderless window covered by a picture label, as the tab and main windows are.
struct PictureWindow {
    QWidget window;
    QLabel *image = nullptr;
    // The label is a child of the window, so it goes when the window member is destroyed. Scaled
    // contents stretch the picture to the given size, which may differ from the picture's own.
    PictureWindow(const QString &windowName, const QString &imageName, const QImage &picture, QSize size)
    {
        window.setObjectName(windowName);
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(size);
        image = new QLabel(&window);
        image->setObjectName(imageName);
        image->setScaledContents(true);
        image->setPixmap(QPixmap::fromImage(picture));
        image->setGeometry(QRect(QPoint(0, 0), size));
    }
};

// Draws a small test picture from text, one character to a pixel: a dot is key colour, any other
// character opaque brown. The list needs at least one row, and all rows the same length, since the
// first sets the width and a shorter one would leave pixels unset.
QImage Picture(const QStringList &rows)
{
    QImage img(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            img.setPixel(x, y, rows[y][x] == QLatin1Char('.') ? kKey : qRgb(90, 60, 30));
    return img;
}

// Twips to pixels at 15 to one, with the left and top rounded down and the far edges rounded up,
// so that every pixel the control touches is included. Left 100 and width 100 run from 100 / 15 =
// 6 to 214 / 15 = 14, a width of 8.
QRect PixelRect(const MainLayout::TwipsRect &r)
{
    return QRect(r.Left / 15, r.Top / 15, (r.Left + r.Width + 14) / 15 - r.Left / 15,
                 (r.Top + r.Height + 14) / 15 - r.Top / 15);
}

// The controls whose colours come from the skin, with their twips rectangles.
const QList<QPair<const char *, MainLayout::TwipsRect>> kSkinnedControls{
    {"VertCursorBar", {1770, 5520, 5175, 135}},   {"HorizCursorBar", {660, 1530, 135, 3405}},
    {"RunButton", {8040, 1230, 765, 465}},        {"OnceButton", {8040, 1710, 765, 465}},
    {"TrigModeButton", {7890, 5490, 615, 405}},   {"TrigTypeButton", {8280, 5790, 675, 465}},
    {"CloseButton", {8580, 690, 525, 525}},       {"MinimiseButton", {8190, 600, 435, 435}},
    {"MinimiseMostlyButton", {510, 930, 285, 285}}, {"UsersGuideButton", {7830, 570, 375, 375}},
    {"FullScreenButton", {480, 570, 375, 375}},   {"NormaliseButton", {690, 5880, 375, 375}},
    {"SampleDotsButton", {540, 1200, 225, 225}},  {"HorizZoomKnob", {900, 5610, 885, 675}},
    {"TimeBaseKnob", {7770, 2580, 1275, 1440}},   {"TriggerKnob", {7770, 4080, 1275, 1335}},
    {"VertZoomKnob", {120, 5160, 885, 675}},      {"HorizPanSlider", {1680, 5790, 5355, 255}},
    {"VertPanSlider", {390, 1440, 255, 3585}},    {"PretriggerSlider", {1680, 6030, 5355, 225}},
};

// The pixel at a control's centre. nearbyint rounds halves to the even number in the default
// rounding mode: RunButton's x is (8040 + 382.5) / 15 = 561.5, giving 562, while TimeBaseKnob's is
// 560.5, giving 560. Rounding halves up would read a neighbouring pixel.
QPoint SamplePixel(const MainLayout::TwipsRect &r)
{
    return QPoint(int(std::nearbyint((r.Left + r.Width * 0.5) / 15.0)), int(std::nearbyint((r.Top + r.Height * 0.5) / 15.0)));
}
} // namespace

// SetWindowEffects leaves two things behind: the region it hands back through its last argument,
// which each test deletes itself, and the global SkinDIB, which cleanup() frees. The tests on
// small drawn pictures pin the exact outline; those on the built-in pictures and skins check only
// chosen areas.
class TestShaping : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void windowTakesShapeOfPicture();
    void appliedListRules();
    void createTakesShapeOffWindows();
    void reshapingReplacesOutlineAndSkinDib();
    void tabPicturesShowTheirEars_data();
    void tabPicturesShowTheirEars();
    void mainSkinCarriesEveryControl_data();
    void mainSkinCarriesEveryControl();
    void skinsHavePlainlyDifferentColours();
    void generatorRebuildsEveryPicture();

private:
    TestSupport::PrivateConfig m_config;
};

void TestShaping::cleanup()
{
    // Qt Test calls this after every test and every data row, even when a failed check has
    // returned early. The null pointer matters too: a later QVERIFY(SkinDIB) must not pass on the
    // bitmap of an earlier test.
    delete SkinDIB;
    SkinDIB = nullptr;
}

void TestShaping::windowTakesShapeOfPicture()
{
    // Enclosed key pixels are cut out too; the key comes from the top-right pixel.
    PictureWindow w(QStringLiteral("Korvane_TabMath"), QStringLiteral("Image2"),
                    Picture({"aaaa.", "a..aa", "aaaaa", "....a"}), QSize(5, 4));
    // Starts null, so the check below shows that SetWindowEffects made the region itself.
    cDIBSectionRegion *region = nullptr;
    QStringList lines;
    {
        TraceCapture trace;
        SetWindowEffects(w.image, 0xC0FFFF, region);
        lines = trace.Lines();
    }
    QVERIFY(region);
    // One rectangle for each opaque run. Row 1, "a..aa", gives a run of 1 at x 0 and a run of 2 at
    // x 3; the two dots between them are cut out although opaque pixels surround them.
    QRegion expected;
    expected += QRect(0, 0, 4, 1);
    expected += QRect(0, 1, 1, 1);
    expected += QRect(3, 1, 2, 1);
    expected += QRect(0, 2, 5, 1);
    expected += QRect(4, 3, 1, 1);
    QCOMPARE(w.window.mask(), expected);
    QVERIFY(region->Applied(&w.window));
    QCOMPARE(region->AppliedToCount(), 1);
    // the shared bitmap holds the picture just used
    QVERIFY(SkinDIB);
    QCOMPARE(SkinDIB->Width(), 5);
    // Pixels come back as 0x00BBGGRR, so the brown of 90, 60, 30 (5A, 3C, 1E in hex) reads
    // 0x001E3C5A.
    QCOMPARE(SkinDIB->GetPixel(4, 0), 0x00C0FFFFu);
    QCOMPARE(SkinDIB->GetPixel(0, 0), 0x001E3C5Au);
    // traced from the first line to the last, one level in
    QVERIFY(lines.size() > 4);
    QCOMPARE(lines.first(), QStringLiteral(">>> SetWindowEffects(i:Korvane_TabMath.Image2)"));
    QCOMPARE(lines.last(), QStringLiteral("<<< SetWindowEffects"));
    // Four leading spaces mark a call made inside SetWindowEffects. The size traced is that of the
    // label, 5 by 4.
    QVERIFY(lines.contains(QStringLiteral("    >>> cDIBSection.CreateFromPictureStretchBlt(picThis.handle: ") +
                           Platform::Hex(GdiHandles::OfPicture(w.image->pixmap().toImage())) +
                           QStringLiteral("h form_width:  5 form_height:  4)")));
    QVERIFY(lines.contains(QStringLiteral("    >>> cDIBSectionRegion.Applied(hWnd: ") +
                           Platform::Hex(uint32_t(w.window.winId())) + QStringLiteral("h bState: True)")));
    delete region;
}

void TestShaping::appliedListRules()
{
    cDIBSection dib;
    dib.CreateFromPicture(Picture({"a.", "aa"}));
    cDIBSectionRegion region;
    region.Create(dib);
    QWidget a, b, other;
    // Given a mask by hand, so that its removal below can be seen although the region never shaped
    // this window.
    other.setMask(QRegion(0, 0, 1, 1));

    region.SetApplied(&a, true);
    region.SetApplied(&b, true);
    region.SetApplied(&a, true);   // a second time keeps one entry and re-applies
    QCOMPARE(region.AppliedToCount(), 2);
    // Indexes start at 1 and follow the order of adding; one past the end gives null.
    QCOMPARE(region.hWndForIndex(1), &a);
    QCOMPARE(region.hWndForIndex(2), &b);
    QVERIFY(region.hWndForIndex(3) == nullptr);
    QCOMPARE(a.mask(), region.ToQRegion());

    region.SetApplied(&other, false);   // not listed: its shape goes, the list stays
    QVERIFY(other.mask().isEmpty());
    QCOMPARE(region.AppliedToCount(), 2);

    region.SetApplied(&a, false);       // listed: unshaped and the gap closes
    QVERIFY(a.mask().isEmpty());
    QCOMPARE(region.AppliedToCount(), 1);
    // With the first entry gone, b moves down from index 2 to 1.
    QCOMPARE(region.hWndForIndex(1), &b);
    QVERIFY(!region.Applied(&a));

    {
        // a window that goes away leaves no dangling entry behind
        auto *gone = new QWidget;
        // Only b is still listed, so this window takes index 2, the one asked for after the
        // delete.
        region.SetApplied(gone, true);
        delete gone;
        QVERIFY(region.hWndForIndex(2) == nullptr);
    }
}

void TestShaping::createTakesShapeOffWindows()
{
    cDIBSection dib;
    dib.CreateFromPicture(Picture({"a.", "aa"}));
    cDIBSectionRegion region;
    region.Create(dib);
    QWidget w;
    region.SetApplied(&w, true);
    QVERIFY(!w.mask().isEmpty());
    // Creating again on a region in use first unshapes its windows and empties the list, so no
    // window keeps an outline the region no longer holds.
    region.Create(dib);
    QVERIFY(w.mask().isEmpty());
    QCOMPARE(region.AppliedToCount(), 0);
    // an empty bitmap gives an empty region, and a window shaped with it shows nothing
    cDIBSection empty;
    region.Create(empty);
    QVERIFY(region.Rects().empty());
    w.resize(10, 10);
    region.SetApplied(&w, true);
    // Qt takes an empty mask to mean no mask, which would show the whole window. The mask must
    // therefore hold something, yet nothing within the window's 10 by 10 pixels; the two checks
    // belong together.
    QVERIFY(!w.mask().isEmpty());
    QVERIFY(!w.mask().intersects(QRect(0, 0, 10, 10)));
    // so does a picture that is all key colour
    dib.CreateFromPicture(Picture({"..", ".."}));
    region.Create(dib);
    region.SetApplied(&w, true);
    QVERIFY(!w.mask().intersects(QRect(0, 0, 10, 10)));
}

// Shapes the same window twice through one region pointer, changing the picture in between, as a
// change of skin does.
void TestShaping::reshapingReplacesOutlineAndSkinDib()
{
    PictureWindow w(QStringLiteral("Korvane_Main"), QStringLiteral("Image1"), Picture({"aa.", "aaa"}), QSize(3, 2));
    cDIBSectionRegion *region = nullptr;
    SetWindowEffects(w.image, 0xC0FFFF, region);
    QCOMPARE(w.window.mask(), QRegion(0, 0, 2, 1) + QRegion(0, 1, 3, 1));
    const QImage second = Picture({"a..", "..a"});
    w.image->setPixmap(QPixmap::fromImage(second));
    SetWindowEffects(w.image, 0xC0FFFF, region);
    // Exactly the two opaque pixels of the second picture. Had the new outline been added to the
    // old one, (1, 0) would still be in the mask.
    QCOMPARE(w.window.mask(), QRegion(0, 0, 1, 1) + QRegion(2, 1, 1, 1));
    QCOMPARE(region->AppliedToCount(), 1);
    // This pixel is brown in the first picture and key colour in the second, so it tells which of
    // them the shared bitmap holds.
    QCOMPARE(SkinDIB->GetPixel(1, 1), 0x00C0FFFFu);
    delete region;
}

void TestShaping::tabPicturesShowTheirEars_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("labelTop");     // the tab's name label top, twips
    // Each row pairs a picture with the height of its own ear. Neighbouring label tops are at
    // least 405 twips apart (3165 to 3570), which the 400 twips limit in the test relies on.
    QTest::newRow("CH1") << Pictures::TabChannel(1) << 90;
    QTest::newRow("CH2") << Pictures::TabChannel(2) << 525;
    QTest::newRow("CH3") << Pictures::TabChannel(3) << 960;
    QTest::newRow("CH4") << Pictures::TabChannel(4) << 1395;
    QTest::newRow("MATH") << Pictures::TabMath << 1875;
    QTest::newRow("DATA") << Pictures::TabData << 2295;
    QTest::newRow("CUR") << Pictures::TabCurs << 2730;
    QTest::newRow("HORZ") << Pictures::TabHorz << 3165;
    QTest::newRow("About") << Pictures::TabAbout << 3570;
}

void TestShaping::tabPicturesShowTheirEars()
{
    QFETCH(QString, picture);
    QFETCH(int, labelTop);
    const QImage img(picture);
    // Two pixels narrower and one taller than the window of 2100 / 15 = 140 by 3885 / 15 = 259, so
    // the picture is stretched and the areas checked below keep a little off the edges.
    QCOMPARE(img.size(), QSize(138, 260));
    // The tab window is 2100 x 3885 twips.
    PictureWindow w(QStringLiteral("Korvane_Tab1"), QStringLiteral("Image2"), img, QSize(140, 259));
    cDIBSectionRegion *region = nullptr;
    SetWindowEffects(w.image, 0xC0FFFF, region);
    const QRegion mask = w.window.mask();
    // the body, where the tab's controls lie (left 0 .. 1530 twips), is whole
    QVERIFY(mask.contains(QRect(3, 3, 96, 252)));
    // the name strip (1530 .. 2115 twips) is opaque at the name label's height
    // (label about 200 twips high) and at the trigger-channel line (x 1650 .. 1995)
    const int y = labelTop / 15;
    // For CH1 the label top of 90 twips is row 6, so rows 6 to 18 must be opaque from x 104 to
    // 133.
    QVERIFY(mask.contains(QRect(104, y, 30, 13)));
    // and transparent well away from it
    for (int other : {90, 525, 960, 1395, 1875, 2295, 2730, 3165, 3570}) {
        // Passes over the tab's own ear only, as every other label lies more than 400 twips away.
        if (std::abs(other - labelTop) < 400)
            continue;
        // A smaller patch than the one for the ear itself, two rows further down and clear of the
        // strip's sides, so that the rim of a neighbouring ear does not count.
        QVERIFY2(!mask.intersects(QRect(110, other / 15 + 2, 20, 10)), qPrintable(QString::number(other)));
    }
    delete region;
}

void TestShaping::mainSkinCarriesEveryControl_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("built-in") << Pictures::MainSkin;
    const QDir skins(TestSupport::ProgramDir() + QStringLiteral("/skins"));
    // Skins are found by file name, so a new one is tested without a change here.
    for (const QString &f : skins.entryList({QStringLiteral("KorvaneX7_skin_*.bmp")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(f)) << skins.filePath(f);
}

void TestShaping::mainSkinCarriesEveryControl()
{
    QFETCH(QString, file);
    const QImage img(file);
    QCOMPARE(img.size(), QSize(650, 451));
    // The window has the picture's own size, so nothing is stretched and mask and bitmap share the
    // picture's coordinates.
    PictureWindow w(QStringLiteral("Korvane_Main"), QStringLiteral("Image1"), img, QSize(650, 451));
    cDIBSectionRegion *region = nullptr;
    SetWindowEffects(w.image, 0xC0FFFF, region);
    const QRegion mask = w.window.mask();
    for (const auto &c : kSkinnedControls) {
        QVERIFY2(mask.contains(PixelRect(c.second)), c.first);
        // The centre pixel is the one a control takes its colour from; a key pixel there would
        // paint the control light yellow.
        QVERIFY2(SkinDIB->GetPixel(SamplePixel(c.second).x(), SamplePixel(c.second).y()) != 0x00C0FFFFu, c.first);
    }
    for (const auto &r : {MainLayout::MainPlotCanvas, MainLayout::AcqModeLabel, MainLayout::TriggerStatusLabel,
                          MainLayout::DemoLabel, MainLayout::SkinColourImage})
        QVERIFY(mask.contains(PixelRect(r)));
    // the tab band right of the body is open, so the docked tabs' name ears show there
    QVERIFY(!mask.intersects(QRect(605, 104, 45, 255)));
    // controls of one role share the role's colour
    auto sample = [](const char *name) {
        // Looks the control up by name and reads its centre from the shared bitmap. Names must be
        // spelt as in kSkinnedControls, since an unlisted one yields 0.
        for (const auto &c : kSkinnedControls)
            if (qstrcmp(c.first, name) == 0)
                return SkinDIB->GetPixel(SamplePixel(c.second).x(), SamplePixel(c.second).y());
        return 0u;
    };
    QCOMPARE(sample("TimeBaseKnob"), sample("VertZoomKnob"));
    QCOMPARE(sample("RunButton"), sample("SampleDotsButton"));
    QCOMPARE(sample("HorizPanSlider"), sample("VertPanSlider"));
    QCOMPARE(sample("VertCursorBar"), sample("HorizCursorBar"));
    QCOMPARE(sample("TrigModeButton"), sample("TrigTypeButton"));
    // Keeps the comparisons above from passing merely because a skin has one colour all over.
    QVERIFY(sample("TrigModeButton") != sample("RunButton"));
    delete region;
}

void TestShaping::skinsHavePlainlyDifferentColours()
{
    const QDir skins(TestSupport::ProgramDir() + QStringLiteral("/skins"));
    const QStringList files = skins.entryList({QStringLiteral("KorvaneX7_skin_*.bmp")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 3);
    // the panel colour above the plot, compared between every two skins
    QList<QColor> panels;
    for (const QString &f : files)
        panels << QImage(skins.filePath(f)).pixelColor(300, 70);
    // Starting j after i compares each pair once and no skin with itself: four skins make six
    // pairs.
    for (int i = 0; i < panels.size(); ++i)
        for (int j = i + 1; j < panels.size(); ++j) {
            // The sum of the differences in red, green and blue, from 0 to 765. Two panels 20
            // apart in each component reach 60 and still count as too alike.
            const int d = std::abs(panels[i].red() - panels[j].red()) + std::abs(panels[i].green() - panels[j].green()) +
                          std::abs(panels[i].blue() - panels[j].blue());
            QVERIFY2(d > 60, qPrintable(files[i] + QLatin1Char(' ') + files[j]));
        }
}

void TestShaping::generatorRebuildsEveryPicture()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QProcess p;
    p.start(python, {TestSupport::SourceDir() + QStringLiteral("/assets/pictures/make_pictures.py"), QStringLiteral("--check")});
    // False after two minutes, and also when the process could not start.
    QVERIFY(p.waitForFinished(120000));
    // What the script printed becomes the failure message.
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
}

QTEST_MAIN(TestShaping)
#include "test_shaping.moc"
