// The real program and the user's settings files when they cannot be read or saved:
// a save that fails part-way (a file size limit), a read-only folder or file, a file
// that cannot be read, and settings paths that name a folder, a FIFO, a device or a
// link. The old file always stays as it was, nothing but a regular file is ever
// replaced, start-up and close never hang, and the user is told once with the path
// and the reason.
#include "TestFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using TestSupport::DescribePath;
using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

namespace {

constexpr uid_t kNobody = 65534;

void ChownTree(const QString &path, uid_t uid)
{
    if (::lchown(QFile::encodeName(path).constData(), uid, uid) != 0)
        return;
    QDir dir(path);
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (info.isDir() && !info.isSymLink())
            ChownTree(info.filePath(), uid);
        else
            ::lchown(QFile::encodeName(info.filePath()).constData(), uid, uid);
    }
}

struct Run {
    int exitCode = -1;
    qint64 closeMs = -1;
    QStringList boxes;
};

// Starts the program, waits until its first acquisition tick, closes it with SIGTERM.
// As root the program runs as "nobody", so that permissions apply to it.
Run RunProgram(const QString &config, const QString &work, rlim_t fileSizeLimit)
{
    const QString trace = work + QStringLiteral("/trace.txt");
    const QString automation = work + QStringLiteral("/automation.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("KORVANEX7_SIM"), QStringLiteral("modules=1"));
    env.insert(QStringLiteral("KORVANEX7_SIM_TRACE"), trace);
    env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), automation);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work);
    const bool dropRoot = ::geteuid() == 0;
    if (dropRoot) {
        ChownTree(config, kNobody);
        ChownTree(work, kNobody);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(TestSupport::ProgramDir() + QStringLiteral("/KorvaneX7"));
    p.setChildProcessModifier([dropRoot, fileSizeLimit] {
        if (fileSizeLimit != RLIM_INFINITY) {
            // SIGXFSZ keeps its default action, as a shell leaves it: the program itself
            // makes a write past the limit fail instead of ending the process.
            ::signal(SIGXFSZ, SIG_DFL);
            const struct rlimit limit {fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (dropRoot) {
            ::setgroups(0, nullptr);
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(99);
        }
    });
    Run run;
    p.start();
    if (!p.waitForStarted(10000))
        return run;
    QElapsedTimer t;
    t.start();
    while (!ReadFileBytes(trace).contains("GetAcquistionState(") && t.elapsed() < 30000 &&
           p.state() == QProcess::Running)
        p.waitForFinished(50);
    QElapsedTimer close;
    close.start();
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    run.closeMs = close.elapsed();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Each box as its text lines joined by "\n" (the title line left out).
    const QStringList lines = QString::fromUtf8(ReadFileBytes(automation)).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != QLatin1String("MSGBOX"))
            continue;
        QStringList box;
        for (i += 2; i < lines.size() && lines.at(i) != QLatin1String("."); ++i)
            box << lines.at(i);
        run.boxes << box.join(QLatin1Char('\n'));
    }
    return run;
}

// A complete settings file of the user's: channel and horizontal tab sections and a long
// section of notes the program does not know, which it must keep.
QByteArray CompleteIni(int notesBytes)
{
    QByteArray ini = "[Channel1Settings]\nChannelOn=True\nVoltsKnob=1\nOffsetKnob=-20\n\n"
                     "[HorzTabSettings]\nTriggerChannel=1\nUpdateRate=0.05\n\n[Notes]\nText=";
    ini += QByteArray(notesBytes, 'n');
    ini += '\n';
    return ini;
}

} // namespace

class TestSettingsFilesE2E : public QObject {
    Q_OBJECT
private slots:
    void cannotReadOrSave_data();
    void cannotReadOrSave();
    void linkToARegularFileIsWrittenThrough();
};

void TestSettingsFilesE2E::cannotReadOrSave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");   // in the one message box; empty: no box
    QTest::addColumn<bool>("readBox");     // the box comes at start-up (reading), not at the close
    QTest::newRow("save cut short by a file size limit") << "limit" << "File too large" << false;
    QTest::newRow("read-only folder") << "readonly-folder" << "Permission denied" << false;
    QTest::newRow("read-only file") << "readonly-file" << "Permission denied" << false;
    QTest::newRow("unreadable file") << "unreadable" << "Permission denied" << true;
    QTest::newRow("a folder") << "folder" << "not a regular file" << true;
    QTest::newRow("a FIFO") << "fifo" << "not a regular file" << true;
    QTest::newRow("a device") << "device" << "not a regular file" << true;
    QTest::newRow("link to a FIFO") << "link-fifo" << "not a regular file" << true;
    QTest::newRow("link to a folder") << "link-folder" << "not a regular file" << true;
    QTest::newRow("link to nothing") << "link-nothing" << "link to a file that does not exist" << false;
}

void TestSettingsFilesE2E::cannotReadOrSave()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, readBox);
    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString folder = config.filePath(QStringLiteral("KorvaneX7"));
    QVERIFY(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/KorvaneX7.ini");
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    const QByteArray original = CompleteIni(kind == QLatin1String("limit") ? 70000 : 400);
    rlim_t limit = RLIM_INFINITY;

    if (kind == QLatin1String("limit")) {
        QVERIFY(WriteFileBytes(ini, original));
        limit = 64 * 1024; // the start-up trace and the message fit; the new settings file does not
    } else if (kind == QLatin1String("readonly-folder")) {
        QVERIFY(WriteFileBytes(ini, original));
    } else if (kind == QLatin1String("readonly-file")) {
        QVERIFY(WriteFileBytes(ini, original));
        QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0444) == 0);
    } else if (kind == QLatin1String("unreadable")) {
        QVERIFY(WriteFileBytes(ini, original));
        QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0200) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(ini));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(ini).constData(), 0666) == 0);
    } else if (kind == QLatin1String("device")) {
        // A node of the null device inside the test's own folder.
        if (::mknod(QFile::encodeName(ini).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs privileges this test does not have");
    } else if (kind == QLatin1String("link-fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(elsewhere).constData(), 0666) == 0);
        QVERIFY(QFile::link(elsewhere, ini));
    } else if (kind == QLatin1String("link-folder")) {
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, ini));
    } else if (kind == QLatin1String("link-nothing")) {
        QVERIFY(QFile::link(elsewhere, ini));
    }
    const QString before = DescribePath(ini);
    const QString targetBefore = DescribePath(elsewhere);
    // Permissions bind the program only when it does not run as root; it is dropped to
    // another user then, which needs the folders opened to it.
    if (::geteuid() == 0)
        QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
    if (kind == QLatin1String("readonly-folder"))
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);

    const Run run = RunProgram(config.path(), work.path(), limit);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QCOMPARE(run.exitCode, 0);

    // The settings path and whatever it names are as they were.
    if (kind == QLatin1String("unreadable") || kind == QLatin1String("readonly-file"))
        ::chmod(QFile::encodeName(ini).constData(), 0644);
    if (before.startsWith(QLatin1String("file")))
        QCOMPARE(ReadFileBytes(ini), original);
    else
        QCOMPARE(DescribePath(ini), before);
    QCOMPARE(DescribePath(elsewhere), targetBefore);
    // No temporary file was left behind.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : left)
        QVERIFY2(!name.endsWith(QLatin1String(".tmp")), qPrintable(name));

    // Told once, with the path and the reason.
    QStringList about;
    for (const QString &box : run.boxes)
        if (box.contains(ini))
            about << box;
    QCOMPARE(about.size(), 1);
    QVERIFY2(about.first().contains(reason), qPrintable(about.first()));
    QCOMPARE(about.first().startsWith(QLatin1String("The settings could not be read")), readBox);
    // The module's calibration file goes through the same store: in a read-only folder it
    // cannot be made either, and the one box names it too.
    if (kind == QLatin1String("readonly-folder"))
        QVERIFY2(about.first().contains(folder + QStringLiteral("/KorvaneX7_CalData_")), qPrintable(about.first()));
}

// A settings file kept elsewhere and linked into the settings folder: the program writes
// the file the link names, in that file's own folder, and the link stays a link.
void TestSettingsFilesE2E::linkToARegularFileIsWrittenThrough()
{
    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString folder = config.filePath(QStringLiteral("KorvaneX7"));
    QVERIFY(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/KorvaneX7.ini");
    const QString kept = work.filePath(QStringLiteral("dotfiles/korvane.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
    QVERIFY(WriteFileBytes(kept, CompleteIni(400)));
    QVERIFY(QFile::link(kept, ini));
    if (::geteuid() == 0)
        QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);

    const Run run = RunProgram(config.path(), work.path(), RLIM_INFINITY);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.boxes.isEmpty(), qPrintable(run.boxes.join(QLatin1String("\n---\n"))));
    QCOMPARE(QFile::symLinkTarget(ini), kept);
    const QByteArray now = ReadFileBytes(kept);
    QVERIFY(now.contains("[Notes]"));                // the user's own section is kept
    QVERIFY(now.contains("[Channel1Settings]"));
    QVERIFY(now.contains("VoltsKnob=1"));            // the program's values, read and written back
    QVERIFY(now.contains("ChannelFFT=False"));       // and the keys it adds
    for (const QString &dir : {folder, QFileInfo(kept).absolutePath()})
        for (const QString &name : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QVERIFY2(!name.endsWith(QLatin1String(".tmp")), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestSettingsFilesE2E)
#include "test_settings_files_e2e.moc"
