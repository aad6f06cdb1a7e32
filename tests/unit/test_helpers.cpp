// The shared helper procedures and the initial shared state.
#include "Korvane_Global.h"
#include "ButtonControl1.h"
#include "Korvane_TabAbout.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <type_traits>

using namespace Korvane_Global;

// Types and bounds of the shared state: 1-based tables keep index 0 unused.
static_assert(std::is_same_v<decltype(Math1Channel), int16_t>);
// The exact types matter to the tests as well: QCOMPARE wants the same type on both sides, hence
// the int16_t casts in initialState.
static_assert(std::is_same_v<decltype(Math2Channel), int16_t>);
static_assert(std::is_same_v<decltype(SampleDepth), int32_t>);
static_assert(std::is_same_v<decltype(SamplePeriodAtStop), double>);
static_assert(std::is_same_v<decltype(HorizStretch), double>);
static_assert(std::is_same_v<decltype(TriggerDelay), double>);
// Seven entries give indexes 1 to 6: channels 1 to 4 and the two math channels, 5 and 6. Tables of
// five entries stop at channel 4.
static_assert(std::tuple_size_v<decltype(ChannelOn)> == 7 && std::is_same_v<decltype(ChannelOn)::value_type, bool>);
static_assert(std::tuple_size_v<decltype(ChannelColour)> == 7 && std::is_same_v<decltype(ChannelColour)::value_type, int32_t>);
static_assert(std::tuple_size_v<decltype(ChannelOffsetPct)> == 7 && std::is_same_v<decltype(ChannelOffsetPct)::value_type, float>);
static_assert(std::tuple_size_v<decltype(ScopeSerial)> == 5 && std::is_same_v<decltype(ScopeSerial)::value_type, QString>);
static_assert(std::tuple_size_v<decltype(RawChannelOffset)> == 5 && std::is_same_v<decltype(RawChannelOffset)::value_type, float>);
static_assert(std::tuple_size_v<decltype(CalSourceOn)> == 5);
static_assert(std::tuple_size_v<decltype(VertCursorPos)> == 3 && std::is_same_v<decltype(VertCursorPos)::value_type, double>);
static_assert(std::tuple_size_v<decltype(TabForms)> == 20 && std::tuple_size_v<decltype(TabSlidOut)> == 20);
static_assert(std::tuple_size_v<decltype(TabColour)> == 20 && std::tuple_size_v<decltype(TrigModeText)> == 3);
// Comparing sizeof shows that the floats lie inside the object itself with no padding. A table
// that held its rows on the heap would fail here, even with the same bounds.
static_assert(sizeof(NullOffset) == sizeof(float) * 5 * 3);
static_assert(sizeof(WaveData) == sizeof(float) * 7 * 3073);
// 1025 entries give bins 0 to 1024 for each channel index.
static_assert(sizeof(FFTData) == sizeof(float) * 7 * 1025);

// The tests work on variables shared by the whole process. Those that depend on the starting
// values call ResetState first, and a test that puts a pointer into a shared table has to take it
// out again.
class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    // This runs after each row and takes back the default locale that the row has set, so the
    // order of the rows does not matter.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void localeStringToSingle_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("expected");
        // Both locales get the same texts and the same results: a single point or comma counts as
        // the decimal sign whichever of the two the locale uses.
        for (const char *loc : {"en_US", "de_DE"}) {
            const QString l = QString::fromLatin1(loc);
            QTest::addRow("%s empty", loc) << l << "" << 0.0f;
            QTest::addRow("%s point", loc) << l << "0.5" << 0.5f;
            // In en_US the comma is the grouping sign, yet "0,5" must give 0.5 and not 5.
            QTest::addRow("%s comma", loc) << l << "0,5" << 0.5f;
            QTest::addRow("%s negative", loc) << l << "-0.25" << -0.25f;
            QTest::addRow("%s negative comma", loc) << l << "-0,25" << -0.25f;
            QTest::addRow("%s exponent", loc) << l << "1.5E-05" << 0.000015f;
            QTest::addRow("%s comma exponent", loc) << l << "1,5E-05" << 0.000015f;
            // Whole numbers and exponent forms without a decimal sign keep their value.
            QTest::addRow("%s one", loc) << l << "1" << 1.0f;
            QTest::addRow("%s whole", loc) << l << "25" << 25.0f;
            QTest::addRow("%s negative whole", loc) << l << "-3" << -3.0f;
            QTest::addRow("%s exponent without sign", loc) << l << "5E-05" << 5e-05f;
            QTest::addRow("%s leading blanks", loc) << l << "  0.75" << 0.75f;
            QTest::addRow("%s not a number", loc) << l << "abc" << 0.0f;
            // The unit is ignored and the number before it kept, while a text with no number at
            // the start, such as "abc", gives 0.
            QTest::addRow("%s leading number", loc) << l << "2.5ms" << 2.5f;
        }
        // The locale's own rules apply to a text with its decimal sign.
        QTest::newRow("de_DE thousands") << "de_DE" << "1.000,5" << 1000.5f;
        QTest::newRow("en_US thousands") << "en_US" << "1,000.5" << 1000.5f;
        // Any other text is read up to the first character that cannot continue it.
        QTest::newRow("en_US comma text with point") << "en_US" << "1.000,5" << 1.0f;
    }
    void localeStringToSingle()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(float, expected);
        QLocale::setDefault(QLocale(locale));
        // QCOMPARE allows floats a small relative difference, so 0.000015 need not match to the
        // last bit. An expected zero has no such room and must be met exactly.
        QCOMPARE(LocaleStringToSingle(text), expected);
    }

    void formatTimeValue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("t");
        QTest::addColumn<QString>("expected");
        struct Row { const char *name; double t; const char *text; };
        // The unit follows from the size of the value before rounding, ignoring its sign. So
        // 9.9999999e-7 s is still below a microsecond and shows as 1000.0ns, while 1e-6 shows as
        // 1.000us. Nanoseconds have one decimal place, the other units three. 2.5e-10 s is 0.25 ns
        // and rounds away from zero to 0.3ns, and -1e-12 s rounds to zero and loses its minus
        // sign.
        const Row rows[] = {
            {"zero", 0, "0.0ns"},
            {"negative nanoseconds", -0.0000005, "-500.0ns"},
            {"microseconds", 0.00002, "20.000us"},
            {"milliseconds", 0.0125, "12.500ms"},
            {"seconds", 2.5, "2.500s"},
            {"exactly one microsecond", 0.000001, "1.000us"},
            {"exactly one millisecond", 0.001, "1.000ms"},
            {"exactly one second", 1, "1.000s"},
            {"just below a microsecond", 9.9999999e-7, "1000.0ns"},
            {"quarter nanosecond half away", 2.5e-10, "0.3ns"},
            {"negative milliseconds", -0.0015, "-1.500ms"},
            {"tiny negative shows no sign", -1e-12, "0.0ns"},
            {"long delay", 123.4567, "123.457s"},
        };
        for (const char *loc : {"en_US", "de_DE"}) {
            for (const Row &r : rows) {
                QString text = QString::fromLatin1(r.text);
                // Wrapping the name in QByteArray compares the characters. Two plain char pointers
                // would be compared by address.
                if (QByteArray(loc) == "de_DE")
                    text.replace(QLatin1Char('.'), QLatin1Char(','));
                // The locale is part of the row name, so the same case under two locales can be
                // told apart in the results.
                QTest::addRow("%s %s", loc, r.name) << QString::fromLatin1(loc) << r.t << text;
            }
        }
    }
    void formatTimeValue()
    {
        QFETCH(QString, locale);
        QFETCH(double, t);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(FormatTimeValue(t), expected);
    }

    void setByState_data()
    {
        QTest::addColumn<bool>("state");
        QTest::newRow("true takes the first") << true;
        QTest::newRow("false takes the second") << false;
    }
    void setByState()
    {
        QFETCH(bool, state);
        // A plain QObject declares neither property. Setting them by name creates dynamic ones,
        // which property() then reads back, so the helpers need no particular control class.
        QObject control;
        SetButtonCaptionByState(&control, state, QStringLiteral("on"), QStringLiteral("off"));
        SetButtonFillColorByState(&control, state, 0x0000FF, 0x00FF00);
        QCOMPARE(control.property("ButtonCaption").toString(), state ? QStringLiteral("on") : QStringLiteral("off"));
        QCOMPARE(control.property("ButtonFillColor").toInt(), state ? 0x0000FF : 0x00FF00);

        // The program's own push button takes them through its properties.
        ButtonControl1 button;
        SetButtonCaptionByState(&button, state, QStringLiteral("on"), QStringLiteral("off"));
        SetButtonFillColorByState(&button, state, 0x0000FF, 0x00FF00);
        // The getters show that the values reached the button's own state and were not merely
        // stored as dynamic properties under other names.
        QCOMPARE(button.ButtonCaption(), state ? QStringLiteral("on") : QStringLiteral("off"));
        QCOMPARE(button.ButtonFillColor(), state ? 0x0000FF : 0x00FF00);

        // A control with ForeColor / BackColor properties gets them set.
        QObject named;
        // Both properties must exist before the call, as the label further down has neither and is
        // coloured through its palette instead. The starting value 0 differs from all four colours
        // passed.
        named.setProperty("ForeColor", 0);
        named.setProperty("BackColor", 0);
        // The colours come in pairs: text and background for true, then text and background for
        // false.
        SetColorsByState(&named, state, 0x111111, 0x222222, 0x333333, 0x444444);
        QCOMPARE(named.property("ForeColor").toInt(), state ? 0x111111 : 0x333333);
        QCOMPARE(named.property("BackColor").toInt(), state ? 0x222222 : 0x444444);

        // A plain label shows the colours through its palette (0x00BBGGRR).
        QLabel label;
        SetColorsByState(&label, state, 0x0000FF, 0xFF0000, 0x00FF00, 0x000000);
        // Red is in the lowest byte, so 0x0000FF is QColor(255, 0, 0). Reading the number as
        // RRGGBB would swap red and blue.
        QCOMPARE(label.palette().color(QPalette::WindowText), state ? QColor(255, 0, 0) : QColor(0, 255, 0));
        QCOMPARE(label.palette().color(QPalette::Window), state ? QColor(0, 0, 255) : QColor(0, 0, 0));
    }

    void generalDateTime_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        // Day and month differ, so a text with the two swapped cannot pass.
        const QDate d(2026, 3, 4);
        QTest::newRow("en_US afternoon") << "en_US" << QDateTime(d, QTime(13, 5, 9)) << "3/4/26 1:05:09 PM";
        QTest::newRow("de_DE afternoon") << "de_DE" << QDateTime(d, QTime(13, 5, 9)) << "04.03.26 13:05:09";
        QTest::newRow("en_GB morning") << "en_GB" << QDateTime(d, QTime(7, 0, 1)) << "04/03/2026 07:00:01";
        // A time of exactly midnight is left out together with the blank before it. One second
        // later the full time is shown again, as the last row checks.
        QTest::newRow("en_US midnight shows the date only") << "en_US" << QDateTime(d, QTime(0, 0, 0)) << "3/4/26";
        QTest::newRow("de_DE midnight shows the date only") << "de_DE" << QDateTime(d, QTime(0, 0, 0)) << "04.03.26";
        QTest::newRow("de_DE one second past midnight") << "de_DE" << QDateTime(d, QTime(0, 0, 1)) << "04.03.26 00:00:01";
    }
    void generalDateTime()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(GeneralDateTimeText(when), expected);
    }

    // No locale's long time form may bring its time-zone name into the text.
    void generalDateTimeHasNoZone_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *l : {"en_US", "de_DE", "fr_FR", "ja_JP", "zh_CN", "ko_KR", "pt_BR", "ru_RU", "ar_EG", "fi_FI"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void generalDateTimeHasNoZone()
    {
        QFETCH(QString, locale);
        const QLocale loc(locale);
        QLocale::setDefault(loc);
        // The moment is fixed in Berlin time and then converted to the machine's zone, where the
        // clock time and even the date may differ. The expected start is therefore worked out from
        // the converted value.
        const QDateTime when(QDate(2026, 3, 4), QTime(13, 5, 9), QTimeZone("Europe/Berlin"));
        const QString text = GeneralDateTimeText(when.toLocalTime());
        const QString expectedStart = loc.toString(when.toLocalTime().date(), QLocale::ShortFormat) + QLatin1Char(' ');
        QVERIFY2(text.startsWith(expectedStart), qPrintable(text));
        // The abbreviation depends on the machine and may be empty. Every string contains the
        // empty string, so the isEmpty test below is needed. "()" would be what is left when a
        // zone name is taken out of its brackets.
        for (const QString &zone : {when.toLocalTime().timeZoneAbbreviation(), QStringLiteral("UTC"), QStringLiteral("GMT"),
                                    QStringLiteral("CET"), QStringLiteral("()")})
            QVERIFY2(zone.isEmpty() || !text.contains(zone), qPrintable(text));
        // Taking a zone name off the end must also take the blank that stood before it.
        QVERIFY2(!text.endsWith(QLatin1Char(' ')), qPrintable(text));
    }

    void appInfoText()
    {
        ResetState();
        const QString prefix = QStringLiteral("KorvaneX7 ") + VersionText() + QStringLiteral(".  DATA ACQUIRED AT: ");
        // The clock may move to the next second while the text is being built. Taking the time
        // before and after the call lets the result match either one.
        const QString before = GeneralDateTimeText();
        const QString text = GetAppInfoText();
        const QString after = GeneralDateTimeText();
        QVERIFY2(text == prefix + before || text == prefix + after, qPrintable(text));

        // Once the about tab exists its version label is the source.
        Korvane_TabAbout about;
        // This version differs from the built-in one, so the check passes only if the text is read
        // from the label.
        about.VersionText->setText(QStringLiteral("Ver9.9.9"));
        TabForms[AboutTabSlot] = &about;
        QVERIFY(GetAppInfoText().startsWith(QStringLiteral("KorvaneX7 Ver9.9.9.  DATA ACQUIRED AT: ")));
        // The tab is a local object and is destroyed when this function ends. The slot has to be
        // emptied first, or the shared table would keep a pointer to a dead object.
        TabForms[AboutTabSlot] = nullptr;
    }

    // ResetState gives every variable its initial value, whatever a test left behind.
    void initialState()
    {
        // The values written here all differ from the initial ones, so a variable that ResetState
        // passes over is noticed below.
        ChannelColour.fill(7);
        ChannelInUse.fill(false);
        TabColour.fill(9);
        ForcedPort = 3;
        SuppressUpdates = false;
        WaveData[3][100] = 5;
        // Unlike WaveData, which keeps its size and is zeroed, this table can grow and must be
        // empty again after the reset.
        StoppedWaveData.assign(7, std::vector<float>(10, 1.0f));
        ResetState();

        QCOMPARE(ForcedPort, -2);
        QCOMPARE(ForcedChannel, -2);
        QCOMPARE(MasterChannel, 1);
        QCOMPARE(TriggerChannel, 1);
        QCOMPARE(Math1Channel, int16_t(5));
        QCOMPARE(Math2Channel, int16_t(6));
        QCOMPARE(SettingsAppName, QStringLiteral("KorvaneX7"));
        QVERIFY(SettingsSuffix.isEmpty());
        QCOMPARE(CRLF, QStringLiteral("\r\n"));
        for (int ch = 1; ch <= 4; ++ch)
            QVERIFY(!ChannelInUse[ch] && !ChannelOn[ch] && !ChannelInvert[ch] && !ChannelBWLimit[ch] && !ChannelFFT[ch]);
        // The math channels count as in use from the start, unlike channels 1 to 4. The fill with
        // false above makes sure that ResetState sets them.
        QVERIFY(ChannelInUse[5] && ChannelInUse[6]);
        // Index 0 is compared as well: the fill put 7 there, and the reset must bring it back to
        // 0.
        const std::array<int32_t, 7> colours{0, 0x00FFFF, 0xFFE21B, 0xF71BFF, 0x86FF1B, 0x4040C0, 0x8080F0};
        QCOMPARE(ChannelColour, colours);
        // The braces set all 20 entries to zero, so slots 0 to 14 are expected to be 0 and only
        // the last five have a colour.
        std::array<int32_t, 20> tabColours{};
        tabColours[15] = 0xFF1B76;
        tabColours[16] = 0xFF1B8C;
        tabColours[17] = 0xFF1B56;
        tabColours[18] = 0xFF1BA1;
        tabColours[19] = 0x31FF1B;
        QCOMPARE(TabColour, tabColours);
        QCOMPARE(TrigModeText[0], QStringLiteral("auto"));
        QCOMPARE(TrigModeText[1], QStringLiteral("norm"));
        QCOMPARE(TrigModeText[2], QStringLiteral("free"));
        QCOMPARE(SamplePeriodAtStop, 1.0);
        QCOMPARE(HorizStretch, 1.0);
        QCOMPARE(StopRescale, 1.0);
        QCOMPARE(TrigStatus, -1);
        QCOMPARE(TriggerMode, 0);
        QCOMPARE(TriggerType, 3);
        // Updates start out suppressed, while the flags in the next check all start false.
        QVERIFY(SuppressUpdates);
        QVERIFY(!Running && !RISMode && !RollMode && !DisplayStale && !IDActive && !DemoMode && !SampleDots);
        QCOMPARE(WaveData[3][100], 0.0f);
        QVERIFY(StoppedWaveData.empty());
        for (bool slid : TabSlidOut)
            QVERIFY(!slid);
    }
};

// The tests create widgets (a label, a button and the about tab), which need a QApplication. This
// macro creates one before the tests run.
QTEST_MAIN(TestHelpers)
#include "test_helpers.moc"
