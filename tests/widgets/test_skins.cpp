// Skins of the main window: the colours each control takes from our own skin
// pictures, the picker's stepping, real file names, and what a skin that cannot
// be loaded leaves behind.
#include "AcqRig.h"
#include "CursorBar.h"
#include "TestSupport.h"
#include "TraceCapture.h"
#include "WindowEffects.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"
#include "toolkit/cDIBSection.h"
#include "toolkit/cDIBSectionRegion.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace Korvane_Global;

namespace {

// The skin pixel under each control's centre in the window's design layout.
struct Sample {
    // The control's object name, by which the tests find it in the window.
    const char *control;
    // Pixels of the 650 by 451 skin picture.
    int x, y;
};
// Written out rather than worked out from the window, so that a control sampled in the wrong place
// shows up. The values are the centres of the twips rectangles at 15 to a pixel, halves rounded to
// even: CloseButton's x is (8580 + 262.5) / 15 = 589.5, giving 590. A control moved in the layout
// needs its entry changed here.
const Sample kSamples[] = {
    {"VertCursorBar", 290, 372},   {"HorizCursorBar", 48, 216},   {"RunButton", 562, 98},
    {"OnceButton", 562, 130},      {"TrigModeButton", 546, 380},  {"TrigTypeButton", 574, 402},
    {"CloseButton", 590, 64},      {"MinimiseButton", 560, 54},   {"MinimiseMostlyButton", 44, 72},
    {"UsersGuideButton", 534, 50}, {"FullScreenButton", 44, 50},  {"NormaliseButton", 58, 404},
    {"SampleDotsButton", 44, 88},  {"HorizZoomKnob", 90, 396},    {"TimeBaseKnob", 560, 220},
    {"TriggerKnob", 560, 316},     {"VertZoomKnob", 38, 366},     {"HorizPanSlider", 290, 394},
    {"VertPanSlider", 34, 216},    {"PretriggerSlider", 290, 410},
};

// 0x00BBGGRR of an image pixel.
int32_t Bgr(const QImage &img, int x, int y) { return int32_t(Platform::FromQColor(img.pixelColor(x, y))); }

// The fill expected of a knob: 0x20 added to each colour byte and held at 255, so that no byte
// carries into the next. 0x00F0E0D0 becomes 0x00FFFFF0.
int32_t Brightened(int32_t c)
{
    int32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= std::min(255, ((c >> shift) & 0xFF) + 0x20) << shift;
    return out;
}

// The part of a picture not in its top-right pixel's colour.
QRegion OpaqueRegion(const QImage &img)
{
    // Read from the corner as SetWindowEffects does, so the picture must not be empty.
    const QRgb key = img.pixel(img.width() - 1, 0);
    QRegion r;
    for (int y = 0; y < img.height(); ++y) {
        int x = 0;
        // Steps over key pixels, then over opaque ones, adding one rectangle a run. In "a..aa" it
        // adds x 0 with width 1, then x 3 with width 2.
        while (x < img.width()) {
            while (x < img.width() && img.pixel(x, y) == key)
                ++x;
            const int start = x;
            while (x < img.width() && img.pixel(x, y) != key)
                ++x;
            // When a row ends in key pixels, start and x both stop at the width, and there is no
            // run to add.
            if (x > start)
                r += QRect(start, y, x - start, 1);
        }
    }
    return r;
}

// A plain skin of one colour at the window's size, keyed by its top-right pixel.
void WriteSkin(const QString &path, QColor body)
{
    // The size of the window's own picture, so the sampled points fall where they do on a real
    // skin.
    QImage img(650, 451, QImage::Format_RGB32);
    img.fill(body);
    // The only key pixel. The outline is then everything but this corner, and each control samples
    // the body colour.
    img.setPixelColor(649, 0, QColor(0xFF, 0xFF, 0xC0));
    // A failed QVERIFY returns from this helper only; the test is marked failed, but its caller
    // runs on.
    QVERIFY(img.save(path, "BMP"));
}

// The main window of the rig, listed and shaped as start-up leaves it.
struct SkinRig : AcqRig {
    explicit SkinRig(const QString &skinsFolder) : AcqRig(0x1, 0x1)
    {
        // Fills the list that SkinIndex points into, so it comes before any skin is applied.
        main->ListSkins(skinsFolder);
        // Shapes the window with the picture it was built with, which gives MainRegion and SkinDIB
        // their first contents.
        SetWindowEffects(main->Image1, 0xC0FFFF, MainRegion);
        // No skin chosen yet; the first click on the picker then goes to index 0.
        probe().SkinIndex = -1;
    }
    ~SkinRig()
    {
        // These are globals and would otherwise outlive the rig. This body runs before AcqRig's
        // destructor, and the null pointers let the next rig start afresh.
        delete MainRegion;
        MainRegion = nullptr;
        delete SkinDIB;
        SkinDIB = nullptr;
    }
    // Every control the skin change hides is in view.
    bool allShown() const
    {
        // The bars are plain widgets, and isHidden() tells whether one was itself hidden, so this
        // works even when the main window was never shown. The buttons, knobs and sliders are
        // asked through their own properties.
        for (const char *name : {"VertCursorBar", "HorizCursorBar"})
            if (FindControl<CursorBar>(main, name)->isHidden())
                return false;
        // RunButton and OnceButton are left out because they stay in view during a skin change, as
        // acquisitionPausedWhileApplying checks.
        for (const char *name : {"TrigModeButton", "TrigTypeButton", "CloseButton", "MinimiseButton",
                                 "MinimiseMostlyButton", "UsersGuideButton", "FullScreenButton", "NormaliseButton",
                                 "SampleDotsButton"})
            if (!button(name)->ButtonVisible())
                return false;
        for (const char *name : {"HorizZoomKnob", "TimeBaseKnob", "TriggerKnob", "VertZoomKnob"})
            if (!knob(name)->KnobVisible())
                return false;
        for (const char *name : {"HorizPanSlider", "VertPanSlider", "PretriggerSlider"})
            if (!slider(name)->SliderVisible())
                return false;
        return true;
    }
    // The colour SkinDIB holds in the middle of the plot, which tells which plain skin is in.
    static int32_t shownSkin() { return SkinDIB ? int32_t(SkinDIB->GetPixel(300, 200)) : -1; }
};

} // namespace

// Each test builds a SkinRig on a folder of skins, sets the index through the probe or clicks the
// picker, and then reads back the controls, the window's mask and SkinDIB. The first uses the
// program's own skins; the others write plain one-colour files to a temporary folder, so that one
// pixel tells which skin is in.
class TestSkins : public QObject {
    Q_OBJECT
private slots:
    void skinColoursEveryControl_data();
    void skinColoursEveryControl();
    void knobFillBrightened_data();
    void knobFillBrightened();
    void pickerSteps_data();
    void pickerSteps();
    void pickerClickSteps();
    void noSkinsNothingHappens();
    void loadsTheRealFileNames();
    void failedSkinKeepsScopeRunning_data();
    void failedSkinKeepsScopeRunning();
    void acquisitionPausedWhileApplying();
};

void TestSkins::skinColoursEveryControl_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    const QDir skins(TestSupport::ProgramDir() + QStringLiteral("/skins"));
    const QStringList files = skins.entryList({QStringLiteral("KorvaneX7_skin_*.bmp")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 3);
    // The index is the place in the list sorted by name, and must mean the same file in the
    // window's own list.
    for (int i = 0; i < files.size(); ++i)
        QTest::newRow(qPrintable(files[i])) << i << skins.filePath(files[i]);
}

void TestSkins::skinColoursEveryControl()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    SkinRig rig(TestSupport::ProgramDir() + QStringLiteral("/skins/"));
    // Loaded apart from the window, so the expected colours do not pass through the code under
    // test.
    const QImage picture(file);
    QCOMPARE(picture.size(), QSize(650, 451));
    rig.probe().SkinIndex = index;
    QStringList lines;
    {
        TraceCapture trace;
        // Compared again after the call: every traced entry needs its exit, or all later lines
        // would be indented too far.
        const int16_t indent = Log.indent();
        rig.main->SetControlColorsToMatchSkin();
        QCOMPARE(Log.indent(), indent);
        lines = trace.Lines();
    }
    QCOMPARE(lines.first(), QStringLiteral(">>> main.SetControlColorsToMatchSkin()"));
    QCOMPARE(lines.last(), QStringLiteral("<<< main.SetControlColorsToMatchSkin"));

    // The window takes the picture's outline and keeps the picture for sampling.
    QCOMPARE(rig.main->mask(), OpaqueRegion(picture));
    // The top-right pixel sets the key, so the stored copy must hold it unchanged.
    QCOMPARE(SkinDIB->GetPixel(649, 0), uint32_t(Bgr(picture, 649, 0)));
    QVERIFY(rig.allShown());

    QMap<QString, int32_t> sample;
    for (const Sample &s : kSamples)
        sample[QLatin1String(s.control)] = Bgr(picture, s.x, s.y);
    for (const char *bar : {"VertCursorBar", "HorizCursorBar"})
        QCOMPARE(int32_t(Platform::FromQColor(rig.main->findChild<QWidget *>(bar)->palette().color(QPalette::Window))),
                 sample[bar]);
    for (const char *name : {"RunButton", "OnceButton", "TrigModeButton", "TrigTypeButton", "CloseButton",
                             "MinimiseButton", "MinimiseMostlyButton", "UsersGuideButton", "FullScreenButton",
                             "NormaliseButton", "SampleDotsButton"})
        QCOMPARE(rig.main->findChild<ButtonControl1 *>(name)->ButtonBackColor(), sample[name]);
    // Only the two trigger buttons take the skin's colour for their fill as well as their back.
    for (const char *name : {"TrigModeButton", "TrigTypeButton"})
        QCOMPARE(rig.main->findChild<ButtonControl1 *>(name)->ButtonFillColor(), sample[name]);
    for (const char *name : {"HorizZoomKnob", "TimeBaseKnob", "TriggerKnob", "VertZoomKnob"}) {
        auto *knob = rig.main->findChild<KnobControl1 *>(name);
        QCOMPARE(knob->KnobBorderColor(), sample[name]);
        // The border has the plain skin colour and the fill a lighter one, which sets the knob's
        // face off from the panel.
        QCOMPARE(knob->KnobFillColor(), Brightened(sample[name]));
    }
    for (const char *name : {"HorizPanSlider", "VertPanSlider", "PretriggerSlider"})
        QCOMPARE(rig.main->findChild<SliderControl1 *>(name)->SliderFillColor(), sample[name]);
    // The run and single buttons keep their own fills.
    QCOMPARE(rig.button("OnceButton")->ButtonFillColor(), 0x808080);
}

void TestSkins::knobFillBrightened_data()
{
    QTest::addColumn<QColor>("skin");
    QTest::addColumn<int>("fill");
    // The skin is given as red, green, blue and the fill as 0x00BBGGRR: D0 becomes F0 in the low
    // byte, while E0 and F0 would pass 255 and stop at FF.
    QTest::newRow("near white reaches the ceiling") << QColor(0xD0, 0xE0, 0xF0) << 0x00FFFFF0;
    QTest::newRow("dark gains 32 a component") << QColor(0x10, 0x10, 0x10) << 0x00303030;
    // Red and blue both stop at FF while green between them goes from 00 to 20, which a carry out
    // of red would make 21.
    QTest::newRow("components apart") << QColor(0xFF, 0x00, 0xE0) << 0x00FF20FF;
}

void TestSkins::knobFillBrightened()
{
    QFETCH(QColor, skin);
    QFETCH(int, fill);
    QTemporaryDir dir;
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_plain.bmp")), skin);
    // The folder is handed over with its closing slash, as in every use of SkinRig here.
    SkinRig rig(dir.path() + QLatin1Char('/'));
    rig.probe().SkinIndex = 0;
    rig.main->SetControlColorsToMatchSkin();
    for (KnobControl1 *k : {rig.knob("HorizZoomKnob"), rig.main->TimeBaseKnob, rig.knob("TriggerKnob"),
                            rig.knob("VertZoomKnob")}) {
        QCOMPARE(k->KnobFillColor(), fill);
        // The border stays as sampled, without the added 0x20.
        QCOMPARE(k->KnobBorderColor(), int(Platform::FromQColor(skin)));
    }
}

void TestSkins::pickerSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Three skins are listed, so only 0 and 1 have a next one; every other stored value leads to
    // the first.
    QTest::newRow("no skin yet: the first") << -1 << 0;
    QTest::newRow("next") << 0 << 1;
    QTest::newRow("last wraps to the first") << 2 << 0;
    QTest::newRow("stored at the count") << 3 << 0;
    QTest::newRow("stored past the count") << 7 << 0;
    QTest::newRow("stored below -1") << -5 << 0;
    // Adding one to this before comparing it with the count would overflow a signed integer.
    QTest::newRow("largest index") << std::numeric_limits<int32_t>::max() << 0;
}

void TestSkins::pickerSteps()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QTemporaryDir dir;
    // Plainly different colours, so the pixel read by shownSkin() proves that the picture changed
    // along with the index.
    const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)};
    for (int i = 0; i < 3; ++i)
        WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_%1.bmp").arg(i)), colours[i]);
    SkinRig rig(dir.path() + QLatin1Char('/'));
    rig.probe().SkinIndex = from;
    // Calls the handler directly, as only the stepping matters here; pickerClickSteps sends real
    // mouse events.
    rig.main->SkinColourImage_Click();
    QCOMPARE(rig.probe().SkinIndex, to);
    QCOMPARE(SkinRig::shownSkin(), int32_t(Platform::FromQColor(colours[to])));
    QVERIFY(rig.allShown());
}

void TestSkins::pickerClickSteps()
{
    QTemporaryDir dir;
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_a.bmp")), QColor(200, 0, 0));
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_b.bmp")), QColor(0, 200, 0));
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_c.bmp")), QColor(0, 0, 200));
    SkinRig rig(dir.path() + QLatin1Char('/'));
    rig.main->show();
    // The mouse events below go to a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(rig.main));
    QLabel *picker = FindControl<QLabel>(rig.main, "SkinColourImage");
    QTest::mouseClick(picker, Qt::LeftButton);
    QCOMPARE(rig.probe().SkinIndex, 0);
    // A right click is no click; a double click (press, release, then the second
    // press as a double click, release) steps once.
    QTest::mouseClick(picker, Qt::RightButton);
    QCOMPARE(rig.probe().SkinIndex, 0);
    QTest::mouseClick(picker, Qt::LeftButton);
    QTest::mouseDClick(picker, Qt::LeftButton);
    QTest::mouseRelease(picker, Qt::LeftButton);
    // One step on from 0. Counting both presses of the double click would have given 2.
    QCOMPARE(rig.probe().SkinIndex, 1);
    QCOMPARE(SkinRig::shownSkin(), 0x00C800);
}

void TestSkins::noSkinsNothingHappens()
{
    QTemporaryDir dir;
    SkinRig rig(dir.path() + QLatin1Char('/'));
    // With nothing to pick from, the picker itself is hidden.
    QVERIFY(FindControl<QLabel>(rig.main, "SkinColourImage")->isHidden());
    const int32_t knobFill = rig.knob("TriggerKnob")->KnobFillColor();
    // Called directly although the picker is hidden: with an empty list the index must stay at -1
    // and not become 0.
    rig.main->SkinColourImage_Click();
    QCOMPARE(rig.probe().SkinIndex, -1);
    // Applying with index -1 must leave the controls' colours as they were.
    rig.main->SetControlColorsToMatchSkin();
    QCOMPARE(rig.knob("TriggerKnob")->KnobFillColor(), knobFill);
}

void TestSkins::loadsTheRealFileNames()
{
    // Names shown and names on disk differ; each file must load on a file system
    // that tells cases apart.
    QTemporaryDir dir;
    // The upper-case ending must be found and then opened just as written; a name rebuilt with
    // ".bmp" would not exist where case counts.
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_x.BMP")), QColor(200, 0, 0));
    // Shown as plain "y", so the shown text cannot be turned back into this name by adding one
    // ending.
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_y.bmp.bmp")), QColor(0, 200, 0));
    SkinRig rig(dir.path() + QLatin1Char('/'));
    QCOMPARE(FindControl<QComboBox>(rig.main, "SkinColourList")->count(), 2);
    QCOMPARE(FindControl<QComboBox>(rig.main, "SkinColourList")->itemText(0), QStringLiteral("x.BMP"));
    QCOMPARE(FindControl<QComboBox>(rig.main, "SkinColourList")->itemText(1), QStringLiteral("y"));
    TraceCapture trace;
    rig.main->SkinColourImage_Click();
    QCOMPARE(SkinRig::shownSkin(), 0x0000C8);
    rig.main->SkinColourImage_Click();
    QCOMPARE(SkinRig::shownSkin(), 0x00C800);
    // A failed load is logged with "could not"; neither click may have caused one.
    QVERIFY(trace.Lines().filter(QStringLiteral("could not")).isEmpty());
}

void TestSkins::failedSkinKeepsScopeRunning_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("logged");
    // Index 1 is the file removed below, 2 the damaged one, and 9 lies past the three listed. The
    // two reasons log different texts.
    QTest::newRow("file gone while running") << true << 1 << QStringLiteral("Skin could not be loaded: ");
    QTest::newRow("file gone while stopped") << false << 1 << QStringLiteral("Skin could not be loaded: ");
    QTest::newRow("file damaged") << true << 2 << QStringLiteral("Skin could not be loaded: ");
    QTest::newRow("stored index past the list") << true << 9 << QStringLiteral("Skin 9 is not in the skin list");
}

void TestSkins::failedSkinKeepsScopeRunning()
{
    QFETCH(bool, running);
    QFETCH(int, index);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_a.bmp")), QColor(200, 0, 0));
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_b.bmp")), QColor(0, 200, 0));
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_c.bmp")), QColor(0, 0, 200));
    SkinRig rig(dir.path() + QLatin1Char('/'));
    rig.probe().SkinIndex = 0;
    // Puts in the first, red skin, so that there is a good one to keep when the next fails.
    rig.main->SetControlColorsToMatchSkin();
    // Listed at start-up, then removed or overwritten with rubbish.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("KorvaneX7_skin_b.bmp"))));
    {
        // The inner block closes the file, which writes the rubbish to disk before the skin is
        // loaded.
        QFile damaged(dir.filePath(QStringLiteral("KorvaneX7_skin_c.bmp")));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Starts with the two letters that mark a BMP file, so the file looks right by name and
        // opening bytes but holds no picture.
        damaged.write("BM not a picture");
    }
    if (running) {
        rig.running(0);
        rig.button("RunButton")->setButtonCaption(QStringLiteral("running"));
    }
    const QRegion outline = rig.main->mask();
    // A pixmap's cache key changes when it is replaced or altered, so an equal key means the label
    // still holds the very same picture.
    const qint64 picture = rig.main->Image1->pixmap().cacheKey();
    const int32_t fill = rig.knob("TriggerKnob")->KnobFillColor();

    TraceCapture trace;
    rig.probe().SkinIndex = index;
    rig.main->SetControlColorsToMatchSkin();

    // The old skin stays, the controls are back, and acquisition goes on as it was.
    QCOMPARE(rig.probe().SkinIndex, index);
    QCOMPARE(rig.main->Image1->pixmap().cacheKey(), picture);
    QCOMPARE(rig.main->mask(), outline);
    // The red of the first skin, written 0x00BBGGRR.
    QCOMPARE(SkinRig::shownSkin(), 0x0000C8);
    QCOMPARE(rig.knob("TriggerKnob")->KnobFillColor(), fill);
    QVERIFY(rig.allShown());
    // Holds both ways: a running scope is started again after the failure, and a stopped one is
    // not set going by it.
    QCOMPARE(rig.main->RunTimer->isActive(), running);
    QCOMPARE(Running, running);
    QVERIFY2(!trace.Lines().filter(logged).isEmpty(), qPrintable(trace.Lines().join(QLatin1Char('\n'))));
    // The way out after a failed load must write its trace exit too.
    QCOMPARE(Log.indent(), int16_t(0));
    // The next click goes on past the broken entry.
    rig.main->SkinColourImage_Click();
    // Index 1 goes to 2, while 2 and 9 wrap to 0. The step to 2 lands on the damaged file, and the
    // index moves on all the same.
    QCOMPARE(rig.probe().SkinIndex, index + 1 >= 3 ? 0 : index + 1);
    // A global, so the next row would otherwise begin with the scope marked as running.
    Running = false;
}

void TestSkins::acquisitionPausedWhileApplying()
{
    QTemporaryDir dir;
    WriteSkin(dir.filePath(QStringLiteral("KorvaneX7_skin_a.bmp")), QColor(200, 0, 0));
    SkinRig rig(dir.path() + QLatin1Char('/'));
    rig.running(0);
    // Runs at the first pass of window events inside the skin change.
    bool timerActive = true, knobShown = true, runShown = false;
    // A zero timer fires as soon as events are handled, which happens within the skin change. The
    // three flags start at the opposite of what is expected, so the checks also fail if the timer
    // never fires during the call.
    QTimer::singleShot(0, rig.main, [&] {
        timerActive = rig.main->RunTimer->isActive();
        knobShown = rig.main->TimeBaseKnob->KnobVisible();
        runShown = rig.button("RunButton")->ButtonVisible() && rig.button("OnceButton")->ButtonVisible();
    });
    rig.probe().SkinIndex = 0;
    rig.main->SetControlColorsToMatchSkin();
    // In the middle of the change the run timer is stopped and the knob hidden, while the run and
    // single buttons stay in view.
    QVERIFY(!timerActive);
    QVERIFY(!knobShown);
    QVERIFY(runShown);
    // The pause ends with the call: the timer is going again by the time it returns.
    QVERIFY(rig.main->RunTimer->isActive());
    Running = false;
}

QTEST_MAIN(TestSkins)
#include "test_skins.moc"
