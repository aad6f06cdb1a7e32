// The close, run from inside the acquisition tick's own event processing: it does not
// wait for the tick below it on the stack (that tick cannot finish while the close
// runs), it saves the settings and it ends the process.
//
// The close ends the process, so each case runs in a child: this test program started
// again with KORVANE_CLOSE_CASE set, which builds the main window, marks a tick in
// progress or not, and closes. The child reports every sleep of the program on its
// output as it comes: a close that waited for the busy flags would sleep there.
#include "AcqRig.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

void ReportSleep(int ms)
{
    std::printf("sleep %d\n", ms);
    std::fflush(stdout);
}

// The child: a main window whose tick (or docking step) is in progress, closed from there.
int RunCloseCase(const QString &which)
{
    AcqRig rig;
    // The settings go to the parent's folder, where the rig's own also lies: the close
    // ends the process before the rig could remove it.
    qputenv("XDG_CONFIG_HOME", qgetenv("KORVANE_CLOSE_CONFIG"));
    Korvane_Global::ChannelInUse.fill(true);
    rig.probe().RunTimerBusy = which == QLatin1String("tick");
    rig.probe().TabTimerBusy = which == QLatin1String("docking");
    Platform::SetSleepObserver(ReportSleep);
    std::printf("close\n");
    std::fflush(stdout);
    rig.main->CloseButton_Click();
    return 3; // not reached: the close ends the process
}

} // namespace

class TestClose : public QObject {
    Q_OBJECT
private slots:
    void closeDoesNotWaitForItsOwnStack_data();
    void closeDoesNotWaitForItsOwnStack();
};

void TestClose::closeDoesNotWaitForItsOwnStack_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("inside the acquisition tick") << "tick";
    QTest::newRow("inside the docking step") << "docking";
    QTest::newRow("from the event loop") << "none";
}

void TestClose::closeDoesNotWaitForItsOwnStack()
{
    QFETCH(QString, which);
    QTemporaryDir work;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVANE_CLOSE_CASE"), which);
    env.insert(QStringLiteral("KORVANE_CLOSE_CONFIG"), work.path());
    // The close ends the child without unwinding, so the rig's own folder goes with ours.
    env.insert(QStringLiteral("TMPDIR"), work.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Waiting for the stack below would sleep 20 x 50 ms between the close's start and
    // the process's end; the close sleeps not at all.
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("close\n");
    QVERIFY2(at >= 0, out.constData());
    QCOMPARE(QString::fromLatin1(out.mid(at)), QStringLiteral("close\n"));
    // The tabs saved their settings on the way out.
    QFile ini(work.filePath(QStringLiteral("KorvaneX7/KorvaneX7.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("[Channel4Settings]"));
    QVERIFY(text.contains("[HorzTabSettings]"));
}

int main(int argc, char **argv)
{
    const QString closeCase = qEnvironmentVariable("KORVANE_CLOSE_CASE");
    QApplication app(argc, argv);
    if (!closeCase.isEmpty())
        return RunCloseCase(closeCase);
    TestClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_close.moc"
