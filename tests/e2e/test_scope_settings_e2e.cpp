// The real program's own settings between runs: the section of a forced port, and
// every setting of every window changed by script, then found again after a close
// and a new start.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kApp = QStringLiteral("KorvaneX7");

} // namespace

class TestScopeSettingsE2E : public QObject {
    Q_OBJECT
private slots:
    void forcedPortKeepsItsOwnSection();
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

QTEST_GUILESS_MAIN(TestScopeSettingsE2E)
#include "test_scope_settings_e2e.moc"
