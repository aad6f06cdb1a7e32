// The real program with the simulated stack: the channel and horizontal tabs set
// each module up from the stored settings at start-up, and write the same
// settings back when the program closes, so that they survive a restart.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the program through its start-up, then closes it by script (the close
// button's path); returns the driver trace up to the first capture start.
QStringList RunOnce(const QString &configDir, const QString &sim, int *exitCode)
{
    TestSupport::ScriptOptions o;
    o.sim = sim;
    o.configDir = configDir;
    const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral("close\n"), o);
    *exitCode = r.finished ? r.exitCode : -1;
    const int start = int(r.trace.indexOf(QRegularExpression(QStringLiteral("^AcquisitionStart\\(.*"))));
    return start < 0 ? r.trace : r.trace.mid(0, start);
}

// The last call of an operation to one module (or to any, with module 0).
QString Last(const QStringList &trace, const QString &op, int module = 0)
{
    const QString prefix = module ? QStringLiteral("%1(%2,").arg(op).arg(module) : op + QLatin1Char('(');
    for (int i = trace.size() - 1; i >= 0; --i)
        if (trace[i].startsWith(prefix))
            return trace[i];
    return QString();
}

} // namespace

class TestChannelSettingsE2E : public QObject {
    Q_OBJECT
private slots:
    void settingsSurviveARestart()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const QString app = QStringLiteral("KorvaneX7");
        const QList<std::tuple<QString, QString, QString>> stored = {
            {"Channel2Settings", "VoltsKnob", "1"},       {"Channel2Settings", "OffsetKnob", "-64"},
            {"Channel2Settings", "Coupling1", "False"},   {"Channel2Settings", "Coupling2", "True"},
            {"Channel2Settings", "ProbeType0", "True"},   {"Channel2Settings", "ProbeType1", "False"},
            {"Channel2Settings", "ChannelInvert", "True"}, {"Channel2Settings", "ChannelBWLimit", "True"},
            {"Channel3Settings", "ChannelOn", "False"},   {"Channel4Settings", "Coupling0", "True"},
            {"Channel4Settings", "Coupling1", "False"},   {"HorzTabSettings", "TriggerChannel", "3"},
            {"HorzTabSettings", "DelayKnob", "-32668"},  {"HorzTabSettings", "UpdateRate", "0.05"},
        };
        for (const auto &[section, key, value] : stored)
            Platform::SaveSetting(app, section, key, value);
        // The program reads the file: it must be on disk before the program starts.
        Platform::FlushSettings();

        int rc = -1;
        QStringList trace = RunOnce(config.path(), QStringLiteral("modules=4"), &rc);
        QCOMPARE(rc, 0);
        // Each module got its own range, coupling and offset; the probe stays in the program.
        QCOMPARE(Last(trace, "SetUpFrontEnd", 1), QStringLiteral("SetUpFrontEnd(1,0,-1,0,0)"));
        QCOMPARE(Last(trace, "SetUpFrontEnd", 2), QStringLiteral("SetUpFrontEnd(2,1,0,-1,0)"));
        QCOMPARE(Last(trace, "SetUpFrontEnd", 4), QStringLiteral("SetUpFrontEnd(4,0,0,0,0)"));
        QCOMPARE(Last(trace, "SetOffset", 2), QStringLiteral("SetOffset(2,-50.3937)"));
        QCOMPARE(Last(trace, "SetOffset", 1), QStringLiteral("SetOffset(1,0)"));
        QCOMPARE(Last(trace, "SetTrigMaster"), QStringLiteral("SetTrigMaster(3,-1)"));
        // 100 samples of delay, the same on every module.
        const QString delay = Last(trace, "SetTriggerDelay", 1).section(QLatin1Char(','), 1);
        QVERIFY(!delay.isEmpty() && delay != QLatin1String("0)"));
        for (int m = 2; m <= 4; ++m)
            QCOMPARE(Last(trace, "SetTriggerDelay", m).section(QLatin1Char(','), 1), delay);

        // Closed in order: every value written back as it was read.
        for (const auto &[section, key, value] : stored)
            QCOMPARE(Platform::GetSetting(app, section, key, QStringLiteral("absent")), value);

        // A smaller stack: channel 3 left it, so the master triggers, and is what is kept.
        trace = RunOnce(config.path(), QStringLiteral("modules=2"), &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(Last(trace, "SetTrigMaster"), QStringLiteral("SetTrigMaster(1,-1)"));
        QCOMPARE(Last(trace, "SetUpFrontEnd", 2), QStringLiteral("SetUpFrontEnd(2,1,0,-1,0)"));
        QCOMPARE(Platform::GetSetting(app, "HorzTabSettings", "TriggerChannel", ""), QStringLiteral("1"));
        // The channels outside the stack keep their sections untouched.
        QCOMPARE(Platform::GetSetting(app, "Channel3Settings", "ChannelOn", ""), QStringLiteral("False"));
        QCOMPARE(Platform::GetSetting(app, "Channel4Settings", "Coupling0", ""), QStringLiteral("True"));
    }
};

QTEST_GUILESS_MAIN(TestChannelSettingsE2E)
#include "test_channel_settings_e2e.moc"
