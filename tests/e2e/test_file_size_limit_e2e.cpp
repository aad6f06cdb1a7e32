// The real program under a small file size limit (RLIMIT_FSIZE, as a shell's `ulimit -f`
// or a service sets it), with SIGXFSZ left at its default action: a write past the limit
// fails as a full disk would and the program goes on. Each file it could not write is
// reported once, the old files stay whole, no temporary file is left, and the close ends
// with status 0.
#include "ProgramCopy.h"
#include "ScriptedProgram.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

namespace {

constexpr qint64 kLimit = 1000;

// The names in a folder that end in ".tmp", hidden ones included.
QStringList Temporaries(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
}

QString SettingsBox(const QString &ini)
{
    return QStringLiteral("KorvaneX7\nThe settings could not be saved to\n") + ini +
           QStringLiteral("\n(File too large).\nThe file on the disk was left as it was.");
}

const QString kExportBox =
    QStringLiteral("KorvaneX7\n"
                   "An error occured while trying to access the file...the operation was unsuccessful !\n"
                   "The file may be open in another application?  Please check and try again.");

const QString kLogBox = QStringLiteral("KorvaneX7\n"
                                       "Warning:  failed to open KorvaneX7log.txt for writing/append\n"
                                       "DEBUG output will be discarded\n"
                                       "Make sure the disk is not full, the disk is writable or the log file is not "
                                       "read only");

const QByteArray kStartBanner = "*********************************START****************************************\r\n";

} // namespace

class TestFileSizeLimitE2E : public QObject {
    Q_OBJECT
private slots:
    void writesPastTheLimitFail_data();
    void writesPastTheLimitFail();
};

void TestFileSizeLimitE2E::writesPastTheLimitFail_data()
{
    QTest::addColumn<QString>("kind");
    // The settings file the program writes at the close (about 1.2 kB) is past the limit
    // in every case, so each run ends with that box.
    QTest::newRow("settings saved at the close") << "settings";
    QTest::newRow("an export") << "export";
    QTest::newRow("debug log reaching the limit") << "log-room";
    QTest::newRow("debug log already at the limit") << "log-full";
}

void TestFileSizeLimitE2E::writesPastTheLimitFail()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString settingsFolder = config + QStringLiteral("/KorvaneX7");
    const QString exports = dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(settingsFolder) && QDir().mkpath(exports));
    QStringList folders{settingsFolder, exports};

    // The user's settings from an earlier run: a section of notes the program keeps,
    // the file already larger than the limit allows.
    const QString ini = settingsFolder + QStringLiteral("/KorvaneX7.ini");
    const QByteArray oldIni = "[Notes]\nText=" + QByteArray(1200, 'n') + '\n';
    QVERIFY(WriteFileBytes(ini, oldIni));

    TestSupport::ScriptOptions o;
    o.sim = QStringLiteral("modules=1");
    o.configDir = config;
    o.fileSizeLimit = kLimit;
    // No driver trace: it would be past the limit within the first moments.
    o.environment = {{QStringLiteral("KORVANEX7_SIM_TRACE"), QString()}};
    QString script = QStringLiteral("waitfor 30000 frames 1\nclose\n");
    QStringList boxes{SettingsBox(ini)};

    const QString oldExport = exports + QStringLiteral("/run.ch1data.txt");
    const QByteArray oldExportBytes = "0.0000\r\n\r\nDATA FOR CH: 1\r\n";
    // The debug log is written beside the program: a copy of the test's own.
    std::optional<TestSupport::ProgramCopy> copy;
    QString log;
    // Old entries: room for the start banner and a few lines, or none at all.
    const QByteArray oldLog = QByteArray(kind == QLatin1String("log-room") ? 600 : int(kLimit), 'o');
    if (kind == QLatin1String("export")) {
        QVERIFY(WriteFileBytes(oldExport, oldExportBytes));
        o.environment.append({QStringLiteral("KORVANEX7_SAVE_AS"), exports + QStringLiteral("/run.txt")});
        script = QStringLiteral("click Korvane_TabData/SaveDataButton\nclose\n");
        boxes.prepend(kExportBox);
    } else if (kind.startsWith(QLatin1String("log"))) {
        copy.emplace();
        QVERIFY2(copy->isValid(), qPrintable(copy->error()));
        o.programDir = copy->path();
        folders << copy->path();
        log = copy->filePath(QStringLiteral("KorvaneX7log.txt"));
        o.arguments = {QStringLiteral("DEBUG")};
        QVERIFY(WriteFileBytes(log, oldLog));
        if (kind == QLatin1String("log-full"))
            boxes.prepend(kLogBox);
    }

    const TestSupport::ScriptRun r = TestSupport::RunScript(script, o);
    QVERIFY2(r.finished, qPrintable(r.errorOutput.right(2000)));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.scriptErrors(), QStringList());
    QCOMPARE(r.messageBoxes(), boxes);

    QCOMPARE(ReadFileBytes(ini), oldIni);
    for (const QString &folder : folders)
        QCOMPARE(Temporaries(folder), QStringList());
    if (kind == QLatin1String("export")) {
        QCOMPARE(QDir(exports).entryList(QDir::Files | QDir::Hidden), QStringList{"run.ch1data.txt"});
        QCOMPARE(ReadFileBytes(oldExport), oldExportBytes);
    }
    if (kind == QLatin1String("log-room")) {
        // The log goes on after the old entries until the limit stops it, without a word.
        const QByteArray now = ReadFileBytes(log);
        QVERIFY(now.startsWith(oldLog + kStartBanner));
        QVERIFY2(now.size() <= kLimit && now.size() > oldLog.size() + kStartBanner.size(),
                 qPrintable(QString::number(now.size())));
    } else if (kind == QLatin1String("log-full")) {
        QCOMPARE(ReadFileBytes(log), oldLog);
    }
}

QTEST_GUILESS_MAIN(TestFileSizeLimitE2E)
#include "test_file_size_limit_e2e.moc"
