// The real program keeps the cursors between runs: the switches and positions it
// finds stored come back at start-up and are written back at the close, whole
// numbers and exponents included; a damaged switch value comes back as off.
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

QString ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs the program until its first acquisition tick, then closes it with SIGTERM
// (the close button's path); returns its exit code.
int RunOnce(const QString &configDir)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    env.insert(QStringLiteral("KORVANEX7_SIM"), QStringLiteral("modules=2"));
    env.insert(QStringLiteral("KORVANEX7_SIM_TRACE"), trace);
    env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), dir.filePath(QStringLiteral("automation.txt")));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(TestSupport::ProgramDir() + QStringLiteral("/KorvaneX7"));
    p.start();
    if (!p.waitForStarted(10000))
        return -1;
    QElapsedTimer t;
    t.start();
    while (!ReadAll(trace).contains(QLatin1String("GetAcquistionState(")) && t.elapsed() < 30000 &&
           p.state() == QProcess::Running)
        p.waitForFinished(50);
    ::kill(pid_t(p.processId()), SIGTERM);
    p.waitForFinished(20000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestCursorsE2E : public QObject {
    Q_OBJECT
private slots:
    void cursorsSurviveARestart()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const QString app = QStringLiteral("KorvaneX7"), sec = QStringLiteral("CursTabSettings");
        // key, stored text, text written back at the close
        const QList<std::tuple<QString, QString, QString>> keys = {
            {"VertCursorEn0", "1", "1"},
            {"VertCursorEn1", "7", "0"},       // outside 0..2: off
            {"VertCursorEn2", "2", "2"},
            {"VertCursor0", "1.5E-05", Platform::DoubleToText(double(1.5e-5f))},
            {"VertCursor1", "1E-05", Platform::DoubleToText(double(1e-5f))},
            {"VertCursor2", "0,25", "0.25"},
            {"HorizCursorEn0", "0", "0"},
            {"HorizCursorEn1", "on", "0"},     // not a number: off
            {"HorizCursorEn2", "1", "1"},
            {"HorizCursor0", "50", "50"},
            {"HorizCursor1", "-30.5", "-30.5"},
            {"HorizCursor2", "126", "126"},
        };
        for (const auto &[key, stored, back] : keys)
            Platform::SaveSetting(app, sec, key, stored);
        Platform::FlushSettings();

        QCOMPARE(RunOnce(config.path()), 0);
        for (const auto &[key, stored, back] : keys)
            QCOMPARE(Platform::GetSetting(app, sec, key, QStringLiteral("absent")), back);

        // A second run reads its own texts back unchanged.
        QCOMPARE(RunOnce(config.path()), 0);
        for (const auto &[key, stored, back] : keys)
            QCOMPARE(Platform::GetSetting(app, sec, key, QStringLiteral("absent")), back);
    }
};

QTEST_GUILESS_MAIN(TestCursorsE2E)
#include "test_cursors_e2e.moc"
