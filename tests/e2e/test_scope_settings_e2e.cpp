// The real program's own settings between runs: the section of a forced port, and
// every setting of every window changed by script, then found again after a close
// and a new start.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kApp = QStringLiteral("KorvaneX7");

// Every key of every section of the program's settings file, as "section/key=value".
QStringList AllSettings(const QString &configDir)
{
    QSettings ini(configDir + QStringLiteral("/KorvaneX7/KorvaneX7.ini"), QSettings::IniFormat);
    QStringList out;
    for (const QString &key : ini.allKeys())
        out << key + QLatin1Char('=') + ini.value(key).toString();
    out.sort();
    return out;
}

// The TEXT lines of a run, in order.
QStringList Texts(const TestSupport::ScriptRun &r)
{
    QStringList out;
    for (const QString &line : r.automation)
        if (line.startsWith(QLatin1String("TEXT ")))
            out << line;
    return out;
}

} // namespace

class TestScopeSettingsE2E : public QObject {
    Q_OBJECT
private slots:
    void forcedPortKeepsItsOwnSection();
    void everySettingSurvivesACloseAndAStart_data();
    void everySettingSurvivesACloseAndAStart();
};

void TestScopeSettingsE2E::forcedPortKeepsItsOwnSection()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString plain = QStringLiteral("ScopeSettings"), forced = QStringLiteral("ScopeSettings_5:3");
    Platform::SaveSetting(kApp, plain, QStringLiteral("TimeBase"), QStringLiteral("12"));
    Platform::SaveSetting(kApp, plain, QStringLiteral("TriggerThreshold"), QStringLiteral("20"));
    Platform::SaveSetting(kApp, forced, QStringLiteral("TimeBase"), QStringLiteral("9"));
    Platform::FlushSettings();
    TestSupport::ScriptOptions o;
    o.configDir = config.path();
    o.arguments = {QStringLiteral("/MIS5:3")};
    const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral("text Korvane_Main/TimeBaseKnob\n"
                                                                           "text Korvane_Main/TriggerKnob\n"
                                                                           "value Korvane_Main/TriggerKnob -60\n"
                                                                           "close\n"),
                                                            o);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.scriptErrors(), QStringList());
    // The forced port's own section, not the plain one: row 9 and the default threshold.
    QCOMPARE(r.text(QStringLiteral("Korvane_Main/TimeBaseKnob")), QStringLiteral("4us/div"));
    QCOMPARE(r.text(QStringLiteral("Korvane_Main/TriggerKnob")), QStringLiteral("0"));
    // Only the forced channel's module was used and closed.
    QCOMPARE(r.traced(QStringLiteral("Close")), QStringList{QStringLiteral("Close(3)")});

    // The close wrote every key of its own section and left the plain one as it was.
    const QStringList keys{"SkinColour", "TimeBase", "TriggerThreshold", "PreTrigger", "TriggerMode", "TriggerType",
                           "SampleDots", "FFTWindowLeft", "FFTWindowTop", "FFTWindowHeight", "FFTWindowWidth",
                           "StatsWindowLeft", "StatsWindowTop", "FullScreenTimeWindowLeft",
                           "FullScreenTimeWindowTop", "FullScreenTimeWindowHeight", "FullScreenTimeWindowWidth",
                           "FullScreenTimeWindowOn", "StatsWindowHeight", "StatsWindowWidth", "MainWindowLeft",
                           "MainWindowTop"};
    for (const QString &key : keys)
        QVERIFY2(!Platform::GetSetting(kApp, forced, key, QString()).isNull(), qPrintable(key));
    QCOMPARE(Platform::GetSetting(kApp, forced, QStringLiteral("TimeBase"), QString()), QStringLiteral("9"));
    QCOMPARE(Platform::GetSetting(kApp, forced, QStringLiteral("TriggerThreshold"), QString()), QStringLiteral("-60"));
    QCOMPARE(Platform::GetSetting(kApp, forced, QStringLiteral("TriggerType"), QString()), QStringLiteral("131"));
    QCOMPARE(Platform::GetSetting(kApp, plain, QStringLiteral("TimeBase"), QString()), QStringLiteral("12"));
    QCOMPARE(Platform::GetSetting(kApp, plain, QStringLiteral("TriggerThreshold"), QString()), QStringLiteral("20"));
    QVERIFY(Platform::GetSetting(kApp, plain, QStringLiteral("TriggerType"), QString()).isNull());
    // The channel tabs of the forced port keep theirs apart too.
    QVERIFY(!Platform::GetSetting(kApp, QStringLiteral("Channel3Settings_5:3"), QStringLiteral("ChannelOn"), QString())
                 .isNull());
    QVERIFY(Platform::GetSetting(kApp, QStringLiteral("Channel3Settings"), QStringLiteral("ChannelOn"), QString())
                .isNull());
}

void TestScopeSettingsE2E::everySettingSurvivesACloseAndAStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("channels");   // the channels in use
    QTest::addColumn<QString>("suffix");
    QTest::newRow("four modules") << QStringList{} << QList<int>{1, 2, 3, 4} << QString();
    QTest::newRow("forced port /MIS5:3") << QStringList{QStringLiteral("/MIS5:3")} << QList<int>{3}
                                         << QStringLiteral("_5:3");
}

void TestScopeSettingsE2E::everySettingSurvivesACloseAndAStart()
{
    // A first run changes every setting of every window by script and closes; a second
    // run must show each one as it was left and, closing untouched, write back exactly
    // what the first wrote. Window places cannot be dragged by script: they are stored
    // before the first run, away from where the windows open, and must come back too.
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, channels);
    QFETCH(QString, suffix);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString scope = QStringLiteral("ScopeSettings") + suffix;
    const QList<QPair<QString, QString>> places{
        {"MainWindowLeft", "1500"},          {"MainWindowTop", "1200"},
        {"FFTWindowLeft", "3000"},           {"FFTWindowTop", "7500"},
        {"FFTWindowHeight", "3000"},         {"FFTWindowWidth", "5400"},
        {"StatsWindowLeft", "150"},          {"StatsWindowTop", "9000"},
        {"FullScreenTimeWindowLeft", "300"}, {"FullScreenTimeWindowTop", "450"},
        {"FullScreenTimeWindowHeight", "6000"}, {"FullScreenTimeWindowWidth", "9000"}};
    for (const auto &[key, value] : places)
        Platform::SaveSetting(kApp, scope, key, value);
    // Cursor places are dragged on the plot, which a script cannot do either.
    const QString curs = QStringLiteral("CursTabSettings") + suffix;
    Platform::SaveSetting(kApp, curs, QStringLiteral("VertCursor1"), QStringLiteral("2E-06"));
    Platform::SaveSetting(kApp, curs, QStringLiteral("HorizCursor2"), QStringLiteral("-30.5"));
    Platform::FlushSettings();

    // The first run's script changes the settings; both runs then read every changed
    // control as a user sees it.
    QString change, read;
    const auto readBack = [&read](const QString &address) {
        const QString line = QStringLiteral("text ") + address + QLatin1Char('\n');
        if (!read.contains(line))
            read += line;
    };
    const auto click = [&](const QString &address) {
        change += QStringLiteral("click ") + address + QLatin1Char('\n');
        readBack(address);
    };
    const auto valueOf = [&](const QString &address, const QString &v) {
        change += QStringLiteral("value ") + address + QLatin1Char(' ') + v + QLatin1Char('\n');
        readBack(address);
    };

    // The main window: skin, timebase, trigger level, pretrigger, type, mode, dots, full screen.
    click(QStringLiteral("Korvane_Main/SkinColourImage"));
    click(QStringLiteral("Korvane_Main/SkinColourImage"));
    valueOf(QStringLiteral("Korvane_Main/TimeBaseKnob"), QStringLiteral("12"));
    valueOf(QStringLiteral("Korvane_Main/TriggerKnob"), QStringLiteral("-40"));
    click(QStringLiteral("Korvane_Main/TrigTypeButton"));      // rising edge to "less than"
    click(QStringLiteral("Korvane_Main/TrigModeButton"));      // auto to norm
    valueOf(QStringLiteral("Korvane_Main/PretriggerSlider"), QStringLiteral("0.25"));
    click(QStringLiteral("Korvane_Main/TrigModeButton"));      // norm to free
    click(QStringLiteral("Korvane_Main/SampleDotsButton"));
    click(QStringLiteral("Korvane_Main/FullScreenButton"));
    // Each channel in use: range, offset, coupling, probe and its switches.
    for (int n : channels) {
        const QString tab = QStringLiteral("Korvane_Tab1#%1/").arg(n);
        valueOf(tab + QStringLiteral("VoltsKnob"), QString::number(n % 2 ? 2 : 0));
        valueOf(tab + QStringLiteral("OffsetKnob"), QString::number(10 * n));
        valueOf(tab + QStringLiteral("Coupling0"), QStringLiteral("1"));
        valueOf(tab + QStringLiteral("ProbeType0"), QStringLiteral("1"));
        click(tab + QStringLiteral("BWLimitButton"));
        click(tab + QStringLiteral("FFTButton"));
        click(tab + QStringLiteral("InvertButton"));
    }
    if (channels.size() > 1) {
        click(QStringLiteral("Korvane_Tab1#%1/ChannelOnButton").arg(channels.last()));
        click(QStringLiteral("Korvane_TabHorz/TrigChanButton%1").arg(channels[1]));
    }
    // The horizontal tab's delay and update rate.
    valueOf(QStringLiteral("Korvane_TabHorz/DelayKnob"), QStringLiteral("1000"));
    valueOf(QStringLiteral("Korvane_TabHorz/UpdateRateSlider"), QStringLiteral("0.05"));
    // Both math traces, their spectra and the spectrum settings.
    if (channels.size() > 1) {
        valueOf(QStringLiteral("Korvane_TabMath/Math1Combo0"), QStringLiteral("1"));
        valueOf(QStringLiteral("Korvane_TabMath/Math2Combo2"), QStringLiteral("2"));
    }
    valueOf(QStringLiteral("Korvane_TabMath/Math1Combo1"), QStringLiteral("2"));
    valueOf(QStringLiteral("Korvane_TabMath/Math2Combo1"), QStringLiteral("3"));
    valueOf(QStringLiteral("Korvane_TabMath/Math1VoltsKnob"), QStringLiteral("2"));
    valueOf(QStringLiteral("Korvane_TabMath/Math1OffsetKnob"), QStringLiteral("25"));
    valueOf(QStringLiteral("Korvane_TabMath/Math2VoltsKnob"), QStringLiteral("3"));
    valueOf(QStringLiteral("Korvane_TabMath/Math2OffsetKnob"), QStringLiteral("-25"));
    valueOf(QStringLiteral("Korvane_TabMath/MathChannelEn1"), QStringLiteral("1"));
    valueOf(QStringLiteral("Korvane_TabMath/MathChannelEn2"), QStringLiteral("1"));
    click(QStringLiteral("Korvane_TabMath/FFTButton0"));
    valueOf(QStringLiteral("Korvane_TabMath/FFTPlotType0"), QStringLiteral("1"));
    valueOf(QStringLiteral("Korvane_TabMath/FFTWindowCombo"), QStringLiteral("3"));
    // The cursor switches.
    valueOf(QStringLiteral("Korvane_TabCurs/VertCursorEn1"), QStringLiteral("1"));
    valueOf(QStringLiteral("Korvane_TabCurs/HorizCursorEn2"), QStringLiteral("1"));

    TestSupport::ScriptOptions o;
    o.configDir = config.path();
    o.arguments = arguments;
    const TestSupport::ScriptRun first =
        TestSupport::RunScript(QStringLiteral("waitfor 30000 frames 2\n") + change + QStringLiteral("waitfor 30000 frames 2\n") + read +
                                   QStringLiteral("close\n"),
                               o);
    QVERIFY(first.finished);
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(first.scriptErrors().isEmpty(), qPrintable(first.scriptErrors().join(QLatin1Char('\n'))));
    const QStringList written = AllSettings(config.path());
    // The changes took: a few of them as written.
    for (const QString &line : {scope + QStringLiteral("/SkinColour=1"), scope + QStringLiteral("/TimeBase=12"),
                                scope + QStringLiteral("/TriggerThreshold=-40"), scope + QStringLiteral("/PreTrigger=0.25"),
                                scope + QStringLiteral("/TriggerMode=2"), scope + QStringLiteral("/TriggerType=128"),
                                scope + QStringLiteral("/SampleDots=True"),
                                scope + QStringLiteral("/FullScreenTimeWindowOn=True"),
                                QStringLiteral("MathTabSettings%1/FFTWindow=3").arg(suffix)})
        QVERIFY2(written.contains(line), qPrintable(line));
    for (const auto &[key, stored] : places)
        if (!key.startsWith(QLatin1String("Stats")) || key.endsWith(QLatin1String("Left")) ||
            key.endsWith(QLatin1String("Top")))
            QVERIFY2(written.contains(scope + QLatin1Char('/') + key + QLatin1Char('=') + stored), qPrintable(key));

    const TestSupport::ScriptRun second =
        TestSupport::RunScript(QStringLiteral("waitfor 30000 frames 2\n") + read + QStringLiteral("close\n"), o);
    QVERIFY(second.finished);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.scriptErrors().isEmpty(), qPrintable(second.scriptErrors().join(QLatin1Char('\n'))));
    // What a user reads on every changed control, and every stored value.
    QCOMPARE(Texts(second).join(QLatin1Char('\n')), Texts(first).join(QLatin1Char('\n')));
    QCOMPARE(AllSettings(config.path()).join(QLatin1Char('\n')), written.join(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(TestScopeSettingsE2E)
#include "test_scope_settings_e2e.moc"
