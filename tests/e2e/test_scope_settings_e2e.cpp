// The real program's own settings and its life from start to close: the section
// of a forced port, the order of the close as its debug log and the driver trace
// show it, and the start-up's steps as logged.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kApp = QStringLiteral("KorvaneX7");

// A copy of the built program in a folder of the test's own: the debug log is
// written beside the program, and tests running side by side must not share it.
// Returns the folder, empty when the copy failed.
QString CopyProgram(const QTemporaryDir &dir)
{
    const QString from = TestSupport::ProgramDir();
    for (const char *name : {"KorvaneX7", "libKorvaneX7Drvr.so", "KorvaneX7.ttf"}) {
        const QString source = from + QLatin1Char('/') + QLatin1String(name);
        if (QFile::exists(source) && !QFile::copy(source, dir.filePath(QLatin1String(name))))
            return QString();
    }
    QDir().mkpath(dir.filePath(QStringLiteral("skins")));
    for (const QString &skin : QDir(from + QStringLiteral("/skins")).entryList(QDir::Files))
        QFile::copy(from + QStringLiteral("/skins/") + skin, dir.filePath(QStringLiteral("skins/") + skin));
    return dir.path();
}

// The log's texts without indentation and time stamps.
QStringList LogTexts(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression stamp(QStringLiteral("   \\(@ [^)]*\\)$"));
    QStringList out;
    for (const QString &line : QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\n"))) {
        QString t = line;
        t.remove(QLatin1Char('\r'));
        t.remove(stamp);
        t = t.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// The lines of `lines` that are in `wanted`, in the order they came.
QStringList Only(const QStringList &lines, const QStringList &wanted)
{
    QStringList out;
    for (const QString &l : lines)
        if (wanted.contains(l))
            out << l;
    return out;
}

} // namespace

class TestScopeSettingsE2E : public QObject {
    Q_OBJECT
private slots:
    void forcedPortKeepsItsOwnSection();
    void closeRunsInOrder();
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

void TestScopeSettingsE2E::closeRunsInOrder()
{
    // Debug mode logs every step of the close; the trace shows the driver's side.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestSupport::ScriptOptions o;
    o.programDir = CopyProgram(dir);
    QVERIFY(!o.programDir.isEmpty());
    o.sim = QStringLiteral("modules=3");
    o.arguments = {QStringLiteral("DEBUG")};
    o.configDir = dir.filePath(QStringLiteral("config"));
    const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral("wait 200\nclose\n"), o);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);

    const QStringList log = LogTexts(dir.filePath(QStringLiteral("KorvaneX7log.txt")));
    const QStringList steps{"About to close",      "Saving registry settings", "Closing scopes",
                            "Unloading tab forms", "Closing driver",           "End"};
    QCOMPARE(Only(log, steps), steps);
    QVERIFY(log.last().contains(QLatin1String("STOP")));
    QCOMPARE(log.mid(log.indexOf(QStringLiteral("End"))).size(), 2);   // "End", then the banner

    // The modules in use close in order once the acquisition has stopped, then the driver.
    const int closeAt = int(r.trace.indexOf(QStringLiteral("Close(1)")));
    QVERIFY(closeAt > 0);
    QCOMPARE(r.trace.mid(closeAt), (QStringList{"Close(1)", "Close(2)", "Close(3)", "CloseDrvr(1)"}));

    // Saved before the modules closed: the main window's section and each tab's.
    qputenv("XDG_CONFIG_HOME", o.configDir.toLocal8Bit());
    const QList<QPair<QString, QString>> saved{{"ScopeSettings", "TimeBase"},     {"Channel1Settings", "ChannelOn"},
                                               {"Channel3Settings", "ChannelOn"}, {"MathTabSettings", "FFTWindow"},
                                               {"CursTabSettings", "VertCursorEn0"},
                                               {"HorzTabSettings", "TriggerChannel"}};
    for (const auto &[section, key] : saved)
        QVERIFY2(!Platform::GetSetting(kApp, section, key, QString()).isNull(), qPrintable(section));
    // A channel that is not in use saves nothing.
    QVERIFY(Platform::GetSetting(kApp, QStringLiteral("Channel4Settings"), QStringLiteral("ChannelOn"), QString())
                .isNull());
}

QTEST_GUILESS_MAIN(TestScopeSettingsE2E)
#include "test_scope_settings_e2e.moc"
