// The debug log: its lines, its indent and its failure paths. Message boxes are
// captured through the automation file.
#include "TestFiles.h"
#include "platform/DebugLog.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

namespace {
// Both markers are 78 characters long without their line ends, since Lines strips CR LF before a
// test compares them.
const QByteArray kStart = "*********************************START****************************************";
const QByteArray kStop = "*********************************STOP*****************************************";
// A whole automation record for one box: the word MSGBOX, the title, the message with plain LF
// breaks, and a line holding a single point. The tests compare it with the entire automation file,
// so a second box would fail them as surely as a wrong text.
const QByteArray kWarningBox =
    "MSGBOX\nKorvaneX7\n"
    "Warning:  failed to open KorvaneX7log.txt for writing/append\n"
    "DEBUG output will be discarded\n"
    "Make sure the disk is not full, the disk is writable or the log file is not read only\n.\n";

// The lines of a log file; every line must end with CR LF.
QList<QByteArray> Lines(const QByteArray &content)
{
    // Content that ends in LF leaves an empty last piece, which is dropped below: "a\r\nb\r\n"
    // splits into "a\r", "b\r" and "", and comes back as "a" and "b".
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines) {
        // A broken line end replaces the whole result by a one-element list, so the callers, which
        // expect 3 or 7 lines, fail at their size check.
        if (!l.endsWith('\r'))
            return {"<line without CR LF: " + l + ">"};
        l.chop(1);
    }
    return lines;
}
} // namespace

// Each test writes through a DebugLog and then reads two files back: the log itself and the
// automation file, where a message box would have left its record. Both lie in a temporary folder
// made anew by init. The log folder and the environment variable belong to the whole process, not
// to one DebugLog, so they must be set before a test opens its log.
class TestLog : public QObject {
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    // Both paths go through m_dir, which is set only between init and cleanup.
    QString logPath() const { return m_dir->filePath(QStringLiteral("KorvaneX7log.txt")); }
    QString automationPath() const { return m_dir->filePath(QStringLiteral("automation.txt")); }

private slots:
    // Qt Test calls this before each data row as well as before each plain test. Setting the log
    // folder here also undoes the other folders that openFailure selects.
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        DebugLog::setFolderForTests(m_dir->path());
        qputenv("KORVANEX7_AUTOMATION", automationPath().toLocal8Bit());
    }
    void cleanup()
    {
        // Destroying the QTemporaryDir removes the folder and its files, so the exact line counts
        // of the next test start from nothing.
        delete m_dir;
        m_dir = nullptr;
    }

    // One entry: indent spaces, the text, "   (@ ", the general date and time, ")".
    void entryFormat_data()
    {
        QTest::addColumn<QString>("indentSteps");   // '+' IncIndent, '-' DecIndent
        QTest::addColumn<int>("spaces");
        QTest::newRow("no indent") << "" << 0;
        QTest::newRow("one level") << "+" << 4;
        QTest::newRow("two levels") << "++" << 8;
        // Each step is four spaces: 4, 8, then back to 4.
        QTest::newRow("up and back") << "++-" << 4;
        QTest::newRow("down at zero stays zero") << "-" << 0;
        // The second step down starts at 0 and must not go negative: 4, 0, 0.
        QTest::newRow("down twice from four") << "+--" << 0;
        QTest::newRow("five levels") << "+++++" << 20;
    }
    void entryFormat()
    {
        QFETCH(QString, indentSteps);
        QFETCH(int, spaces);
        DebugLog log;
        log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
        // Any character other than '+' counts as a step down.
        for (QChar c : indentSteps)
            c == QLatin1Char('+') ? log.IncIndent() : log.DecIndent();
        QCOMPARE(int(log.indent()), spaces);
        // The clock may move on while the entry is written, so its text is taken on both sides of
        // PrintLog and the entry may carry either one.
        const QString before = GeneralDateTimeText();
        log.PrintLog(QStringLiteral(">>> SetWindowEffects(1)"));
        const QString after = GeneralDateTimeText();
        log.CloseLog();

        const QList<QByteArray> lines = Lines(ReadFileBytes(logPath()));
        // Start marker, one entry, stop marker.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], kStart);
        // The length is checked apart from the text, so a marker changed by mistake both here and
        // in the log is still noticed.
        QCOMPARE(lines[0].size(), 78);
        QCOMPARE(lines[2], kStop);
        QCOMPARE(lines[2].size(), 78);
        const QString entry = QString::fromLocal8Bit(lines[1]);
        const QString head = QString(spaces, QLatin1Char(' ')) + QStringLiteral(">>> SetWindowEffects(1)   (@ ");
        QVERIFY2(entry == head + before + QLatin1Char(')') || entry == head + after + QLatin1Char(')'), qPrintable(entry));
        // The automation file comes into being with the first record, so its absence shows that no
        // box was raised.
        QVERIFY(!QFile::exists(automationPath()));
    }

    // A text with line breaks (a message joined with CR LF, as the driver binding's
    // is) stays one entry on one line, its time stamp at the end.
    void lineBreaksStayInTheEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // CR LF counts as one break and gives one space, not two.
        QTest::newRow("CR LF") << "could not be loaded (operation OpenDrvr).\r\nno such file"
                               << "could not be loaded (operation OpenDrvr). no such file";
        QTest::newRow("LF") << "first\nsecond" << "first second";
        QTest::newRow("CR") << "first\rsecond" << "first second";
        // CR LF gives the first space and the lone LF the second.
        QTest::newRow("two breaks") << "a\r\n\nb" << "a  b";
        // A break at the end is not trimmed: its space stands before the three that lead to the
        // time stamp.
        QTest::newRow("break at the end") << "text\r\n" << "text ";
    }
    void lineBreaksStayInTheEntry()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        DebugLog log;
        log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
        log.IncIndent();
        log.PrintLog(text);
        log.CloseLog();
        const QList<QByteArray> lines = Lines(ReadFileBytes(logPath()));
        // A break that reached the file would add a line or leave one without CR, and either
        // spoils the count of three.
        QCOMPARE(lines.size(), 3);
        const QString entry = QString::fromLocal8Bit(lines[1]);
        QVERIFY2(entry.startsWith(QStringLiteral("    ") + written + QStringLiteral("   (@ ")), qPrintable(entry));
        QVERIFY2(entry.endsWith(QLatin1Char(')')), qPrintable(entry));
    }

    // Runs follow each other in the same file; what it held stays.
    void appendsRuns()
    {
        QVERIFY(WriteFileBytes(logPath(), "earlier run\r\n"));
        for (int run = 0; run < 2; ++run) {
            // A new object for each run, so that the appending rests on the file and not on
            // anything a DebugLog remembers.
            DebugLog log;
            log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
            log.PrintLog(QStringLiteral("run %1").arg(run));
            log.CloseLog();
        }
        const QList<QByteArray> lines = Lines(ReadFileBytes(logPath()));
        // One earlier line plus two runs of three lines each.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], QByteArray("earlier run"));
        QCOMPARE(lines[1], kStart);
        QVERIFY(lines[2].startsWith("run 0   (@ "));
        QCOMPARE(lines[3], kStop);
        QCOMPARE(lines[4], kStart);
        QVERIFY(lines[5].startsWith("run 1   (@ "));
        QCOMPARE(lines[6], kStop);
    }

    // Without debug mode nothing is created or touched and the indent stays 0.
    void disabledDoesNothing()
    {
        {
            // The inner block ends the log's life before the files are looked for, so the
            // destructor is covered too.
            DebugLog log;
            log.OpenLog(QStringLiteral("KorvaneX7log.txt"), false);
            log.IncIndent();
            QCOMPARE(int(log.indent()), 0);
            log.PrintLog(QStringLiteral("nothing"));
            log.CloseLog();
        }
        QVERIFY(!QFile::exists(logPath()));
        QVERIFY(!QFile::exists(automationPath()));
    }

    // A log that cannot be opened: the warning once, logging off for the run,
    // nothing written anywhere.
    void openFailure_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("read-only file") << "readonly";
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("folder is a file") << "notafolder";
        QTest::newRow("log name is a folder") << "isfolder";
        QTest::newRow("log name is a FIFO nobody reads") << "fifo";
        QTest::newRow("disk full") << "full";
    }
    void openFailure()
    {
        QFETCH(QString, setup);
        QString name = QStringLiteral("KorvaneX7log.txt");
        QString path = logPath();
        QByteArray before;
        if (setup == QLatin1String("readonly")) {
            QVERIFY(WriteFileBytes(path, "kept\r\n"));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            before = "kept\r\n";
            // Opening for append is the test of whether the read-only bits bind this process. If
            // they do, the common part below does the checking.
            QFile probe(path);
            if (probe.open(QIODevice::Append)) {
                // Permissions do not hold for root: open the log as an ordinary user
                // in a child process.
                probe.close();
                // The temporary folder is private to its owner. The child needs to enter it as
                // another user and create the automation file there, so everyone gets full access.
                QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
                // Giving up root cannot be taken back, so it happens in a child and the parent
                // keeps its rights for the remaining tests.
                const pid_t pid = fork();
                if (pid == 0) {
                    // The group goes first: after setuid the process would no longer be allowed to
                    // change it.
                    if (setgid(65534) != 0 || setuid(65534) != 0)
                        _exit(3);
                    DebugLog log;
                    log.OpenLog(name, true);
                    const bool wasEnabled = log.enabled();
                    log.IncIndent();
                    log.PrintLog(QStringLiteral("discarded"));
                    log.CloseLog();
                    // The exit code carries the result to the parent: 1 for a log still enabled, 2
                    // for an indent that moved, 3 for a failed change of user, 0 for success.
                    // _exit also keeps the child from returning into the test runner and running
                    // the remaining tests a second time.
                    _exit(wasEnabled ? 1 : log.indent() != 0 ? 2 : 0);
                }
                // If fork fails, pid is -1 and waitpid returns -1 as well, so the next comparison
                // passes. The starting value of -1 then makes WIFEXITED fail.
                int status = -1;
                QCOMPARE(waitpid(pid, &status, 0), pid);
                QVERIFY(WIFEXITED(status));
                if (WEXITSTATUS(status) == 3)
                    QSKIP("cannot switch to an ordinary user here");
                QCOMPARE(WEXITSTATUS(status), 0);
                QCOMPARE(ReadFileBytes(automationPath()), kWarningBox);
                QCOMPARE(ReadFileBytes(path), before);
                // The common part below would open the log as root and succeed, so this case ends
                // here.
                return;
            }
        } else if (setup == QLatin1String("missing")) {
            DebugLog::setFolderForTests(m_dir->filePath(QStringLiteral("no/such/folder")));
        } else if (setup == QLatin1String("notafolder")) {
            QVERIFY(WriteFileBytes(m_dir->filePath(QStringLiteral("plain")), "x"));
            DebugLog::setFolderForTests(m_dir->filePath(QStringLiteral("plain")));
        } else if (setup == QLatin1String("isfolder")) {
            QVERIFY(QDir(m_dir->path()).mkdir(name));
        } else if (setup == QLatin1String("fifo")) {
            // Opening it for writing would wait for a reader for ever.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (setup == QLatin1String("full")) {
            // /dev/full can be opened, but each write to it fails for lack of space. The row
            // therefore passes only if OpenLog notices that its first write failed.
            if (!QFile::exists(QStringLiteral("/dev/full")))
                QSKIP("no /dev/full");
            // Another name is passed: the message still names the program's log file.
            DebugLog::setFolderForTests(QStringLiteral("/dev"));
            name = QStringLiteral("full");
        }

        DebugLog log;
        log.OpenLog(name, true);
        QVERIFY(!log.enabled());
        QCOMPARE(ReadFileBytes(automationPath()), kWarningBox);

        log.IncIndent();
        log.PrintLog(QStringLiteral("discarded"));
        log.CloseLog();
        QCOMPARE(int(log.indent()), 0);
        // The same single record as before: the discarded entry and the close raised no further
        // box.
        QCOMPARE(ReadFileBytes(automationPath()), kWarningBox);
        if (setup == QLatin1String("readonly"))
            QCOMPARE(ReadFileBytes(path), before);
    }

    // A write that fails after a good open turns logging off without a message.
    void writeFailureIsSilent()
    {
        DebugLog log;
        log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
        QVERIFY(log.enabled());
        // What OpenLog has written so far gives both the size limit and the content expected at
        // the end.
        const QByteArray opened = ReadFileBytes(logPath());

        // Files may not grow beyond their present size: the next entry cannot be written.
        Platform::TreatFileSizeLimitAsWriteError();   // as the program's start-up does
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the
        // soft one again.
        limited.rlim_cur = rlim_t(opened.size());
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        log.PrintLog(QStringLiteral("does not fit"));
        // The limit holds for every file the process writes, so it is lifted before anything else
        // is checked.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

        QVERIFY(!log.enabled());
        // There is room again by now, so only the switched-off state can keep this entry out of
        // the file.
        log.PrintLog(QStringLiteral("after the failure"));
        log.CloseLog();
        QCOMPARE(ReadFileBytes(logPath()), opened);
        QVERIFY(!QFile::exists(automationPath()));
    }

    // After CloseLog a further PrintLog or CloseLog writes nothing and turns logging off.
    void afterCloseNothingIsWritten()
    {
        DebugLog log;
        log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
        log.PrintLog(QStringLiteral("before close"));
        log.CloseLog();
        const QByteArray closed = ReadFileBytes(logPath());
        log.PrintLog(QStringLiteral("after close"));
        QVERIFY(!log.enabled());
        log.CloseLog();
        // Equal bytes also mean that the second CloseLog added no second stop marker.
        QCOMPARE(ReadFileBytes(logPath()), closed);
        QVERIFY(!QFile::exists(automationPath()));
    }

    void destroyingCloses()
    {
        {
            // CloseLog is not called here, so the stop marker has to come from the destructor at
            // the end of the block.
            DebugLog log;
            log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
            log.PrintLog(QStringLiteral("last words"));
        }
        const QList<QByteArray> lines = Lines(ReadFileBytes(logPath()));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.last(), kStop);
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
