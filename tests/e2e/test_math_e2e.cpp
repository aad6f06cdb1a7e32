// The real program with two simulated modules: the math tab takes its stored
// choices at start-up, math trace 1 = ch1 + ch2 is computed (its range raised to
// its inputs') and its spectrum drawn with the stored window and plot type, and
// every math setting is written back at the close, so it survives a restart.
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

QStringList ReadLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs the program until the trace shows `waitFor`, then closes it with SIGTERM
// (the close button's path); returns the whole driver trace.
QStringList RunUntil(const QString &configDir, const QString &sim, const QString &waitFor, int *exitCode)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    env.insert(QStringLiteral("KORVANEX7_SIM"), sim);
    env.insert(QStringLiteral("KORVANEX7_SIM_TRACE"), trace);
    env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), dir.filePath(QStringLiteral("automation.txt")));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(TestSupport::ProgramDir() + QStringLiteral("/KorvaneX7"));
    p.start();
    if (!p.waitForStarted(10000))
        return {};
    QElapsedTimer t;
    t.start();
    while (!ReadLines(trace).join(QLatin1Char('\n')).contains(waitFor) && t.elapsed() < 30000 &&
           p.state() == QProcess::Running)
        p.waitForFinished(50);
    ::kill(pid_t(p.processId()), SIGTERM);
    p.waitForFinished(20000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return ReadLines(trace);
}

} // namespace

class TestMathE2E : public QObject {
    Q_OBJECT
private slots:
    void mathSettingsDriveTheRunAndSurviveARestart()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const QString app = QStringLiteral("KorvaneX7");
        const QString math = QStringLiteral("MathTabSettings");
        // Both channels on 0.3 V/div (x1 probe); math trace 1 = ch1 + ch2 stored on
        // 0.03 V/div, which its inputs raise to 0.3; math trace 2 off, a divider.
        for (const char *section : {"Channel1Settings", "Channel2Settings"}) {
            Platform::SaveSetting(app, section, "ProbeType0", "True");
            Platform::SaveSetting(app, section, "ProbeType1", "False");
            Platform::SaveSetting(app, section, "VoltsKnob", "1");
        }
        const QMap<QString, QString> stored = {
            {"FFTWindow", "2"},       {"FFTPlotType0", "True"},    {"FFTPlotType1", "False"},
            {"MathChannelEn1", "1"},  {"Math1ChannelA", "0"},      {"Math1Operator", "0"},
            {"Math1ChannelB", "1"},   {"MathChannelEn2", "0"},     {"Math2ChannelA", "1"},
            {"Math2Operator", "3"},   {"Math2ChannelB", "0"},      {"Math1OffsetKnob", "25"},
            {"Math1VoltsKnob", "0"},  {"Math2OffsetKnob", "-40"},  {"Math2VoltsKnob", "3"},
            {"Math1FFT", "True"},     {"Math2FFT", "False"},
        };
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            Platform::SaveSetting(app, math, it.key(), it.value());
        Platform::FlushSettings();

        const QString sim = QStringLiteral("modules=2;signal1=dc,0,0,0.5;signal2=dc,0,0,0.2");
        // The math trace's spectrum: Hamming window, dB plot.
        const QString spectrum = QStringLiteral("FFT(*,2048,0.5,2,");
        int rc = -1;
        QStringList trace = RunUntil(config.path(), sim, spectrum, &rc);
        QCOMPARE(rc, 0);
        QVERIFY2(trace.join(QLatin1Char('\n')).contains(spectrum), "no spectrum of the math trace");
        // Only the math trace has its spectrum on: no other window or plot type is asked for.
        for (const QString &line : trace)
            if (line.startsWith(QLatin1String("FFT(")))
                QVERIFY2(line.startsWith(spectrum), qPrintable(line));

        // Written back as read, but for the range the inputs raised.
        QMap<QString, QString> expected = stored;
        expected["Math1VoltsKnob"] = "1";
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(Platform::GetSetting(app, math, it.key(), QStringLiteral("absent")), it.value());

        // A second run starts from what the first one saved and saves it again.
        trace = RunUntil(config.path(), sim, spectrum, &rc);
        QCOMPARE(rc, 0);
        QVERIFY(trace.join(QLatin1Char('\n')).contains(spectrum));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(Platform::GetSetting(app, math, it.key(), QStringLiteral("absent")), it.value());
    }
};

QTEST_GUILESS_MAIN(TestMathE2E)
#include "test_math_e2e.moc"
