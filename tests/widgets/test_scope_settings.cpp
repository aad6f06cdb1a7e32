// The main window's stored settings: every key of its section restored into the
// controls and windows, damaged and out-of-range texts under a point and a comma
// locale, the texts written back at close, and the section of a forced port.
#include "AcqRig.h"
#include "Korvane_FullScreenTimeForm.h"
#include "TestSupport.h"
#include "WindowPlacement.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_StatsForm.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/SliderControl1.h"

#include <QLocale>
#include <QRect>
#include <QtTest>

using namespace Korvane_Global;

namespace {

using Stored = QList<QPair<QString, QString>>;

// Window rectangles in twips: left, top, width, height.
QRect Place(const QWidget *w)
{
    return QRect(int(WindowLeft(w)), int(WindowTop(w)), int(WindowWidth(w)), int(WindowHeight(w)));
}

// Where the windows are before each restore, and the full-screen window's size then.
const QRect kFFTStart(1500, 1500, 5895, 3135);
// Only a place, because the statistics window takes its size from its rows.
const QPoint kStatsStart(3000, 750);
const QRect kFullScreenStart(600, 900, 7920, 5835);
const QPoint kMainStart(1200, 2400);

// Everything the restore sets, as the program shows it afterwards.
struct Outcome {
    // These defaults are what a first run with an empty store must give. Each row below copies
    // them and changes only the fields its stored texts affect.
    int skin = -1;
    int timebase = 7;
    int threshold = 0;
    float pretrigger = 0.5f;
    int mode = 0;
    // The type without its flag bit; the stored text carries 128 on top, so 131 stands for 3.
    int type = 3;
    bool dots = false;
    bool fullScreenOn = false;
    QRect fft = kFFTStart;
    QPoint stats = kStatsStart;
    // The default size is the screen's width and 0.95 of its height, which no longer fits
    // beside the start place: KeepOnScreen puts it at the screen's corner.
    QRect fullScreen;
    QPoint main = kMainStart;
    Outcome()
    {
        fullScreen = QRect(0, 0, int(ScreenWidth()), int(ScreenHeight() * 0.95));
    }
};

} // namespace

// Test data columns travel as QVariant, so addColumn and QFETCH need both types known to the
// meta-type system.
Q_DECLARE_METATYPE(Stored)
Q_DECLARE_METATYPE(Outcome)

class TestScopeSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restore_data();
    void restore();
    void freeModeSendsNoType();
    void savedTexts_data();
    void savedTexts();
    void forcedPortSection();

private:
    void Store(const Stored &stored, const QString &section = QStringLiteral("ScopeSettings"));
    QString Saved(const QString &key, const QString &section = QStringLiteral("ScopeSettings")) const;

    // Made in init() and dropped in cleanup(), so each data row starts with an empty settings
    // store.
    std::unique_ptr<AcqRig> rig;
};

// QtTest calls this before each test function and again before each of its data rows, so no row
// sees what the one before it left.
void TestScopeSettings::init()
{
    rig = std::make_unique<AcqRig>();   // with a settings store of its own
    // The suffix is part of the section name; one left over would send the restore to another
    // section.
    SettingsSuffix.clear();
    // The floating windows live as long as the program: each is put back where each test starts.
    MoveWindowTo(Korvane_StatsForm::Instance(), kStatsStart.x(), kStatsStart.y());
    Korvane_FFTForm *fft = Korvane_FFTForm::Instance();
    fft->hide();
    SetWindowSize(fft, kFFTStart.width(), kFFTStart.height());
    MoveWindowTo(fft, kFFTStart.x(), kFFTStart.y());
    Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Instance();
    SetWindowSize(fullScreen, kFullScreenStart.width(), kFullScreenStart.height());
    MoveWindowTo(fullScreen, kFullScreenStart.x(), kFullScreenStart.y());
    MoveWindowTo(rig->main, kMainStart.x(), kMainStart.y());
    SuppressUpdates = true;   // as during start-up
}

void TestScopeSettings::cleanup()
{
    // This window is deleted while the spectrum window is only hidden, so the next init() gets a
    // newly made one. Deleting null does nothing if it was never made.
    delete Korvane_FullScreenTimeForm::Existing();
    Korvane_FFTForm::Instance()->hide();
    rig.reset();
    SettingsSuffix.clear();
    // The default locale belongs to the whole process and would otherwise carry over into the next
    // test.
    QLocale::setDefault(QLocale::c());
}

// Writes only the keys it is given and leaves the others in the section alone; freeModeSendsNoType
// uses this to change the mode and keep the type.
void TestScopeSettings::Store(const Stored &stored, const QString &section)
{
    for (const auto &[key, text] : stored)
        Platform::SaveSetting(SettingsAppName, section, key, text);
}

QString TestScopeSettings::Saved(const QString &key, const QString &section) const
{
    // The default is a null string, so a key that was never written can be told from one stored as
    // empty text.
    return Platform::GetSetting(SettingsAppName, section, key, QString());
}

void TestScopeSettings::restore_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<Outcome>("outcome");

    // Each row runs under both locales with the same stored texts and the same outcome: how a text
    // reads must not depend on the locale in force.
    for (const char *locale : {"en_US", "de_DE"}) {
        const auto row = [locale](const char *name, const Stored &stored, const Outcome &outcome) {
            QTest::addRow("%s: %s", locale, name) << QString::fromLatin1(locale) << stored << outcome;
        };

        row("first run", {}, Outcome());

        Outcome every;
        every.skin = 2;   // no skin files here: nothing loads, the index is kept
        every.timebase = 12;
        every.threshold = -40;
        every.pretrigger = 0.25f;
        every.mode = 2;
        // From the stored 130: bit 7 is taken off, 130 - 128 = 2.
        every.type = 2;
        every.dots = true;
        every.fullScreenOn = true;
        // Left, top, width, height, whereas the stored list below gives the height before the
        // width.
        every.fft = QRect(300, 450, 4500, 3000);
        every.stats = QPoint(600, 750);
        every.fullScreen = QRect(150, 300, 9000, 6000);
        every.main = QPoint(900, 1050);
        row("every key",
            {{"SkinColour", "2"},
             {"TimeBase", "12"},
             {"TriggerThreshold", "-40"},
             {"PreTrigger", "0.25"},
             {"TriggerMode", "2"},
             {"TriggerType", "130"},
             {"SampleDots", "True"},
             {"FFTWindowLeft", "300"},
             {"FFTWindowTop", "450"},
             {"FFTWindowHeight", "3000"},
             {"FFTWindowWidth", "4500"},
             {"StatsWindowLeft", "600"},
             {"StatsWindowTop", "750"},
             {"StatsWindowHeight", "99999"},   // never read: the rows size the window
             {"StatsWindowWidth", "1"},
             {"FullScreenTimeWindowLeft", "150"},
             {"FullScreenTimeWindowTop", "300"},
             {"FullScreenTimeWindowHeight", "6000"},
             {"FullScreenTimeWindowWidth", "9000"},
             {"FullScreenTimeWindowOn", "True"},
             {"MainWindowLeft", "900"},
             {"MainWindowTop", "1050"}},
            every);

        // The comma form has to read as 0.25 under en_US too, just as "0.25" in the row above does
        // under de_DE.
        Outcome comma;
        comma.pretrigger = 0.25f;
        row("pretrigger written with a comma", {{"PreTrigger", "0,25"}}, comma);

        // Mode 1 is not restored as such and gives mode 0. The timebase is stored with it to show
        // that the other keys are still taken.
        Outcome norm;
        norm.timebase = 9;
        row("norm comes back as auto", {{"TriggerMode", "1"}, {"TimeBase", "9"}}, norm);

        // Clearing bit 7 leaves a plain 2 as it is, so "2" and "130" mean the same type.
        Outcome plainType;
        plainType.type = 2;
        row("type without bit 7", {{"TriggerType", "2"}}, plainType);

        // 12.5 goes to 12 and -40.5 to -40; rounding halves away from zero would give 13 and -41.
        // The second text also has a comma, which is accepted for whole numbers as well.
        Outcome halves;
        halves.timebase = 12;
        halves.threshold = -40;
        row("whole numbers stored as fractions round half to even",
            {{"TimeBase", "12.5"}, {"TriggerThreshold", "-40,5"}}, halves);

        // Covers words, an empty text, a number too large for a double, a "nan" and a doubled
        // sign. Each must give its own key's default without disturbing the rest.
        row("texts that do not read give the defaults",
            {{"SkinColour", "blue"},
             {"TimeBase", "fast"},
             {"TriggerThreshold", ""},
             {"PreTrigger", "half"},
             {"TriggerMode", "norm"},
             {"TriggerType", "rising"},
             {"SampleDots", "yes"},
             {"FullScreenTimeWindowOn", "maybe"},
             {"FFTWindowLeft", "left"},
             {"FFTWindowHeight", "1e999"},
             {"StatsWindowTop", "nan"},
             {"FullScreenTimeWindowWidth", "wide"},
             {"MainWindowLeft", "--5"}},
            Outcome());

        // Values out of range fall back to the default and are not cut to the nearest limit: a
        // threshold of 101 gives 0, not 100. Type 255 is still 127 without bit 7, so it gives 3.
        row("values outside the ranges",
            {{"TimeBase", "28"}, {"TriggerThreshold", "101"}, {"PreTrigger", "1.5"}, {"TriggerMode", "3"},
             {"TriggerType", "255"}},
            Outcome());
        // -2147483648 is the smallest int and has no positive counterpart, so a range check that
        // negates it or takes its absolute value would overflow.
        row("negative mode and type",
            {{"TimeBase", "-1"}, {"TriggerThreshold", "-2147483648"}, {"PreTrigger", "-0.5"}, {"TriggerMode", "-1"},
             {"TriggerType", "-1"}},
            Outcome());

        // A size of zero or less is not the same as a missing one. The full-screen window keeps
        // the size and place it has, where a missing size would give the screen's width and 0.95
        // of its height.
        Outcome sizes;
        sizes.fullScreen = kFullScreenStart;
        row("sizes that are not positive keep the window's size",
            {{"FFTWindowHeight", "0"},
             {"FFTWindowWidth", "-3000"},
             {"FullScreenTimeWindowHeight", "-1"},
             {"FullScreenTimeWindowWidth", "0"}},
            sizes);

        // The spectrum window is cut to the screen's width. Starting at 1500 it would then
        // overhang on the right, so its left edge goes to 0 while its top stays. The full-screen
        // window is cut both ways and ends at the corner with the full screen height, not 0.95 of
        // it.
        Outcome huge;
        huge.fft = QRect(0, kFFTStart.y(), int(ScreenWidth()), kFFTStart.height());
        huge.fullScreen = QRect(0, 0, int(ScreenWidth()), int(ScreenHeight()));
        huge.fullScreenOn = true;
        row("sizes beyond the desktop are cut to it",
            {{"FFTWindowWidth", "3E+38"},
             {"FullScreenTimeWindowHeight", "1E+09"},
             {"FullScreenTimeWindowWidth", "1000000000"},
             {"FullScreenTimeWindowOn", "True"}},
            huge);

        // A coordinate that puts the window off the screen becomes 0 and does not stop at the
        // nearest edge. Each axis is handled by itself: the statistics window loses its left of
        // 50000 but keeps its top. 1E+30 does not fit an int, so it also tests the conversion.
        Outcome offScreen;
        offScreen.fft = QRect(0, 0, kFFTStart.width(), kFFTStart.height());
        offScreen.stats = QPoint(0, kStatsStart.y());
        offScreen.main = QPoint(0, 0);
        row("places off the screen come back",
            {{"FFTWindowLeft", "-4500"},
             {"FFTWindowTop", "1E+30"},
             {"StatsWindowLeft", "50000"},
             {"FullScreenTimeWindowTop", "-1"},
             {"MainWindowLeft", "11000"},   // the window's right edge beyond the screen's
             {"MainWindowTop", "-2147483648"}},
            offScreen);
    }
}

void TestScopeSettings::restore()
{
    QFETCH(QString, locale);
    QFETCH(Stored, stored);
    QFETCH(Outcome, outcome);
    // Set before the restore, because the locale in force is what the parsing has to cope with.
    QLocale::setDefault(QLocale(locale));
    Store(stored);

    rig->main->RestoreScopeSettings();

    Korvane_Main *m = rig->main;
    QCOMPARE(MainWindowProbe(m).SkinIndex, outcome.skin);
    QCOMPARE(m->TimeBaseKnob->KnobValue(), outcome.timebase);
    QCOMPARE(FindControl<KnobControl1>(m, "TriggerKnob")->KnobValue(), outcome.threshold);
    QCOMPARE(FindControl<SliderControl1>(m, "PretriggerSlider")->SliderValue(), outcome.pretrigger);
    QCOMPARE(TriggerMode, outcome.mode);
    // The captions are checked beside the globals, since a restore that set only the variable
    // would leave the button showing the old mode.
    QCOMPARE(FindControl<ButtonControl1>(m, "TrigModeButton")->ButtonCaption(), TrigModeText[size_t(outcome.mode)]);
    QCOMPARE(TriggerType, outcome.type);
    // In free mode the type has no effect, so the button shows a blank instead of the number.
    QCOMPARE(FindControl<ButtonControl1>(m, "TrigTypeButton")->ButtonCaption(),
             outcome.mode == 2 ? QStringLiteral(" ") : QString::number(outcome.type));
    QCOMPARE(SampleDots, outcome.dots);
    QCOMPARE(FindControl<ButtonControl1>(m, "SampleDotsButton")->ButtonFillColor(), outcome.dots ? 0xFF00 : 0x808080);
    QCOMPARE(MainWindowProbe(m).FullScreenOn, outcome.fullScreenOn);
    QCOMPARE(Korvane_FullScreenTimeForm::Instance()->isVisible(), outcome.fullScreenOn);
    QCOMPARE(Place(Korvane_FFTForm::Instance()), outcome.fft);
    // Only the place is compared for the statistics and main windows, since neither gets its size
    // from the store.
    QCOMPARE(Place(Korvane_StatsForm::Instance()).topLeft(), outcome.stats);
    QCOMPARE(Place(Korvane_FullScreenTimeForm::Instance()), outcome.fullScreen);
    QCOMPARE(Place(m).topLeft(), outcome.main);
    // The timebase in force is the one the knob shows.
    QCOMPARE(m->TimeBaseKnob->KnobXlatedValue().isEmpty(), false);
}

void TestScopeSettings::freeModeSendsNoType()
{
    // In free mode the type button does nothing, so the stored type is taken as it is
    // and no module hears of it; in auto mode every module in use is told.
    Store({{"TriggerMode", "2"}, {"TriggerType", "129"}});
    rig->main->RestoreScopeSettings();
    // From the stored 129 without bit 7.
    QCOMPARE(TriggerType, 1);
    QCOMPARE(rig->drv.named(QStringLiteral("SetTrigType")), QStringList());
    // The mode itself is still sent to each of the four modules, even though the type is not.
    QCOMPARE(rig->drv.named(QStringLiteral("SetNormTrig")),
             (QStringList{"SetNormTrig(1,0)", "SetNormTrig(2,0)", "SetNormTrig(3,0)", "SetNormTrig(4,0)"}));

    // Leaves only the calls of the second restore to be compared.
    rig->drv.calls.clear();
    Store({{"TriggerMode", "0"}});
    rig->main->RestoreScopeSettings();
    // Only the mode was stored again, so the type still comes from the 129 written above.
    QCOMPARE(TriggerType, 1);
    QCOMPARE(rig->drv.named(QStringLiteral("SetTrigType")),
             (QStringList{"SetTrigType(1,1)", "SetTrigType(2,1)", "SetTrigType(3,1)", "SetTrigType(4,1)"}));
}

// Only the pretrigger is written with a fraction, so it is the one text that changes with the
// locale's decimal sign.
void TestScopeSettings::savedTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pretrigger");
    QTest::newRow("point") << "en_US" << "0.25";
    QTest::newRow("comma") << "de_DE" << "0,25";
}

void TestScopeSettings::savedTexts()
{
    // What the close writes: every key from its source, in its text form.
    QFETCH(QString, locale);
    QFETCH(QString, pretrigger);
    QLocale::setDefault(QLocale(locale));
    Korvane_Main *m = rig->main;
    MainWindowProbe(m).SkinIndex = 1;
    m->TimeBaseKnob->setKnobValue(22);
    FindControl<KnobControl1>(m, "TriggerKnob")->setKnobValue(-35);
    FindControl<SliderControl1>(m, "PretriggerSlider")->setSliderValue(0.25f);
    TriggerMode = 1;
    TriggerType = 3;
    SampleDots = true;
    // The click shows the window and raises the FullScreenOn flag, the state that is to be saved.
    emit FindControl<ButtonControl1>(m, "FullScreenButton")->Click();
    // Its outer size, now that it is shown with its border.
    SetWindowSize(Korvane_FullScreenTimeForm::Instance(), kFullScreenStart.width(), kFullScreenStart.height());
    // With the window hidden, the "True" expected below can only come from the flag and not from
    // the window's visibility.
    Korvane_FullScreenTimeForm::Instance()->hide();   // as the close leaves it
    MoveWindowTo(Korvane_FFTForm::Instance(), 450, 600);
    MoveWindowTo(m, 1800, 1950);

    MainWindowProbe(m).SaveScopeSettings();

    // Type 3 is written with bit 7 added, 3 + 128 = 131, and mode 1 is written as it is; it turns
    // into 0 only on reading. The statistics window's size is taken from the live window because
    // its rows decide it.
    const QList<QPair<QString, QString>> expected = {
        {"SkinColour", "1"},
        {"TimeBase", "22"},
        {"TriggerThreshold", "-35"},
        {"PreTrigger", pretrigger},
        {"TriggerMode", "1"},
        {"TriggerType", "131"},
        {"SampleDots", "True"},
        {"FFTWindowLeft", "450"},
        {"FFTWindowTop", "600"},
        {"FFTWindowHeight", QString::number(kFFTStart.height())},
        {"FFTWindowWidth", QString::number(kFFTStart.width())},
        {"StatsWindowLeft", QString::number(kStatsStart.x())},
        {"StatsWindowTop", QString::number(kStatsStart.y())},
        {"StatsWindowHeight", QString::number(WindowHeight(Korvane_StatsForm::Instance()))},
        {"StatsWindowWidth", QString::number(WindowWidth(Korvane_StatsForm::Instance()))},
        {"FullScreenTimeWindowLeft", QString::number(kFullScreenStart.x())},
        {"FullScreenTimeWindowTop", QString::number(kFullScreenStart.y())},
        {"FullScreenTimeWindowHeight", QString::number(kFullScreenStart.height())},
        {"FullScreenTimeWindowWidth", QString::number(kFullScreenStart.width())},
        {"FullScreenTimeWindowOn", "True"},
        {"MainWindowLeft", "1800"},
        {"MainWindowTop", "1950"},
    };
    for (const auto &[key, text] : expected)
        QCOMPARE(Saved(key), text);

    // And what was written reads back as it was (a norm mode as auto), over other values.
    MainWindowProbe(m).SkinIndex = 0;
    m->TimeBaseKnob->setKnobValue(3);
    FindControl<KnobControl1>(m, "TriggerKnob")->setKnobValue(0);
    FindControl<SliderControl1>(m, "PretriggerSlider")->setSliderValue(0.5f);
    // A type other than the saved 3, so the check below cannot pass on a value that was simply
    // left in place.
    TriggerType = 0;
    MoveWindowTo(m, 0, 0);
    m->RestoreScopeSettings();
    QCOMPARE(MainWindowProbe(m).SkinIndex, 1);
    QCOMPARE(m->TimeBaseKnob->KnobValue(), 22);
    QCOMPARE(FindControl<KnobControl1>(m, "TriggerKnob")->KnobValue(), -35);
    QCOMPARE(FindControl<SliderControl1>(m, "PretriggerSlider")->SliderValue(), 0.25f);
    QCOMPARE(TriggerMode, 0);
    QCOMPARE(TriggerType, 3);
    QVERIFY(SampleDots);
    QVERIFY(MainWindowProbe(m).FullScreenOn);
    QCOMPARE(Place(Korvane_FullScreenTimeForm::Instance()), kFullScreenStart);
    QCOMPARE(Place(m).topLeft(), QPoint(1800, 1950));
}

void TestScopeSettings::forcedPortSection()
{
    // A run on a forced port keeps a section of its own and leaves the plain one alone.
    Store({{"TimeBase", "12"}, {"TriggerThreshold", "20"}});
    // This section holds only the timebase. The threshold is left out on purpose, to see where its
    // value comes from.
    Store({{"TimeBase", "9"}}, QStringLiteral("ScopeSettings_5:3"));
    // Appended to the plain section name, which gives exactly the section stored above.
    SettingsSuffix = QStringLiteral("_5:3");
    rig->main->RestoreScopeSettings();
    QCOMPARE(rig->main->TimeBaseKnob->KnobValue(), 9);
    // The missing threshold gives the default 0 and not the 20 of the plain section: there is no
    // fallback from one section to the other.
    QCOMPARE(rig->knob("TriggerKnob")->KnobValue(), 0);

    rig->knob("TriggerKnob")->setKnobValue(-60);
    rig->probe().SaveScopeSettings();
    // The save writes the restored 9 back and adds the keys that were missing, such as the
    // threshold.
    QCOMPARE(Saved(QStringLiteral("TimeBase"), QStringLiteral("ScopeSettings_5:3")), QStringLiteral("9"));
    QCOMPARE(Saved(QStringLiteral("TriggerThreshold"), QStringLiteral("ScopeSettings_5:3")), QStringLiteral("-60"));
    QCOMPARE(Saved(QStringLiteral("TimeBase")), QStringLiteral("12"));
    QCOMPARE(Saved(QStringLiteral("TriggerThreshold")), QStringLiteral("20"));
    // A save writes each key of its section, the type among them. The plain section was never
    // given a type, so a null here shows that the save did not touch it.
    QVERIFY(Saved(QStringLiteral("TriggerType")).isNull());
}

QTEST_MAIN(TestScopeSettings)
#include "test_scope_settings.moc"
