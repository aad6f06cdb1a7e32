// The shared file writer that settings, calibration, exported records and region files
// go through: a complete new file or the old one whole, and only ever a regular file.
#include "TestFiles.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestSupport::DescribePath;
using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

namespace {

// Gives the permission bits with setuid, setgid and sticky, or -1 when stat fails, a value no real
// mode can equal. stat follows links, so a link reports the mode of the file it names.
int ModeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList Leftovers(const QString &folder)
{
    // The temporary names start with a dot, so without Hidden the list would be empty and each
    // check for leftovers would pass for nothing.
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Serves as user and group id alike.
constexpr uid_t kNobody = 65534;

// Runs the replace in a child process as an ordinary user that owns the test's folders,
// and hands back its result.
bool ReplaceAsOtherUser(const QString &top, const QString &path, const QByteArray &bytes, QString &why)
{
    // Root hands over the top folder too, because a QTemporaryDir is open to its owner alone and
    // the child could not pass through it. lchown changes a link itself, not what it names. On
    // failure why stays empty, so the caller's check of the reason fails too.
    for (const QString &p : {top, QFileInfo(path).absolutePath(), path})
        if (::lchown(QFile::encodeName(p).constData(), kNobody, kNobody) != 0)
            return false;
    int channel[2];
    if (::pipe(channel) != 0)
        return false;
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights for the cases that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        QString reason;
        const bool ok = Platform::ReplaceRegularFile(path, bytes, reason);
        // One byte for the result, then the reason as UTF-8: a refusal travels as "0" followed by
        // its text. The child leaves through _exit so that it runs none of the test program's exit
        // handlers.
        const QByteArray answer = (ok ? "1" : "0") + reason.toUtf8();
        ::_exit(::write(channel[1], answer.constData(), size_t(answer.size())) == answer.size() ? 0 : 4);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
    // Reading ends when the last write end closes, which is why the parent closed its own copy
    // first. Reading before waitpid also keeps a child with a long answer from blocking on a full
    // pipe.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = -1;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.isEmpty()) {
        // This is the raw wait status, not the exit code: on Linux an exit with 3 shows as 768.
        why = QStringLiteral("the child ended with %1").arg(status);
        return false;
    }
    why = QString::fromUtf8(answer.mid(1));
    return answer.startsWith('1');
}

} // namespace

// Qt Test runs replaces and refuses once for each row of the _data slot of the same name. Each run
// builds its own temporary folder, so no row sees another's files.
class TestReplaceFile : public QObject {
    Q_OBJECT
private slots:
    void replaces_data();
    void replaces();
    void removesStaleTemporaries();
    void refuses_data();
    void refuses();
};

void TestReplaceFile::replaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("nothing there yet") << "new";
    QTest::newRow("a regular file keeps its permissions") << "regular";
    QTest::newRow("a link to a regular file elsewhere") << "link";
}

void TestReplaceFile::replaces()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    // The link's target lies in a folder of its own, so that a temporary file left beside the link
    // and one left beside the target are both noticed.
    const QString other = dir.filePath(QStringLiteral("kept/b.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
    // Where the new bytes must arrive: the path itself, except for a link, where it is the file
    // the link names.
    QString written = path;
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    int mode = 0666 & ~int(mask);   // a new file: as the umask allows
    if (kind == QLatin1String("regular")) {
        QVERIFY(WriteFileBytes(path, "old"));
        // 0640 differs from the 0644 a new file gets under the common umask 022, so a writer that
        // lost the old mode would be caught there.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        mode = 0640;
    } else if (kind == QLatin1String("link")) {
        QVERIFY(WriteFileBytes(other, "old"));
        QVERIFY(QFile::link(other, path));
        written = other;
    }

    QString reason;
    QVERIFY2(Platform::ReplaceRegularFile(path, "new text\n", reason), qPrintable(reason));
    QCOMPARE(ReadFileBytes(written), QByteArray("new text\n"));
    QCOMPARE(ModeOf(written), mode);
    if (kind == QLatin1String("link"))
        QCOMPARE(DescribePath(path), QStringLiteral("link to ") + other);   // the link stays a link
    QCOMPARE(Leftovers(dir.path()), QStringList());
    QCOMPARE(Leftovers(QFileInfo(other).absolutePath()), QStringList());
}

void TestReplaceFile::refuses_data()
{
    // The reason is only a part that the message must contain. The last four rows expect the
    // system's English error texts.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Opening a FIFO for writing blocks until somebody reads, so a writer that opened it plainly
    // would hang here instead of failing.
    QTest::newRow("a FIFO nobody reads") << "fifo" << "not a regular file";
    QTest::newRow("a folder") << "folder" << "not a regular file";
    QTest::newRow("a link to a FIFO") << "link-fifo" << "not a regular file";
    QTest::newRow("a link to nothing") << "link-nothing" << "link to a file that does not exist";
    QTest::newRow("a folder that does not exist") << "no-folder" << "No such file or directory";
    QTest::newRow("cut short by a file size limit") << "limit" << "File too large";
    QTest::newRow("a read-only file") << "readonly-file" << "Permission denied";
    QTest::newRow("a read-only folder") << "readonly-folder" << "Permission denied";
}

void TestReplaceFile::refuses()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Permissions do not bind root: as root, those cases write as another user.
    const bool asOtherUser = kind.startsWith(QLatin1String("readonly")) && ::geteuid() == 0;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("settings"));
    QVERIFY(QDir().mkpath(folder));
    QString path = folder + QStringLiteral("/a.ini");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    // The old file's 5000 bytes are written before the limit case lowers the limit to 4096. The
    // 65536 new bytes then pass that limit part-way.
    const QByteArray old(5000, 'o');
    QByteArray replacement(64 * 1024, 'n');

    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("link-fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
        QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == QLatin1String("link-nothing")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == QLatin1String("no-folder")) {
        path = folder + QStringLiteral("/missing/a.ini");
    } else {
        QVERIFY(WriteFileBytes(path, old));
        // A rename over the file would need write permission on the folder only, so this row
        // requires the file's own permission to count as well.
        if (kind == QLatin1String("readonly-file"))
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        if (kind == QLatin1String("readonly-folder"))
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }
    // Taken after the set-up and before the write, so the checks at the end compare against
    // exactly what the writer met.
    const QString before = DescribePath(path);
    const QString elsewhereBefore = DescribePath(elsewhere);

    QString why;
    bool written = false;
    if (kind == QLatin1String("limit")) {
        // The process's file size limit makes the write fail part-way, as a full disk would.
        // The program's own start-up turns the limit's signal into a write error.
        Platform::TreatFileSizeLimitAsWriteError();
        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Only the soft limit is lowered. A process may raise that again up to its hard limit
        // without special rights.
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // No check stands between lowering and restoring the limit: a failed one returns from the
        // function and would leave 4096 in force for later cases.
        written = Platform::ReplaceRegularFile(path, replacement, why);
        ::setrlimit(RLIMIT_FSIZE, &saved);
    } else if (asOtherUser) {
        written = ReplaceAsOtherUser(dir.path(), path, replacement, why);
    } else {
        written = Platform::ReplaceRegularFile(path, replacement, why);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    // The folder is made writable before the first check, since a failing check returns at once
    // and the temporary folder must still be removable.
    QVERIFY(!written);
    QVERIFY2(why.contains(reason), qPrintable(why));
    QCOMPARE(DescribePath(path), before);
    QCOMPARE(DescribePath(elsewhere), elsewhereBefore);
    // Only the kinds that start from a regular file have old bytes to compare; reading a FIFO
    // could block.
    if (before.startsWith(QLatin1String("file")))
        QCOMPARE(ReadFileBytes(path), old);
    QCOMPARE(Leftovers(folder), QStringList());
}

// A write of a target removes the temporary files that earlier writes of that target left
// when they were killed part-way, and nothing else: not the names the writer does not
// make, not another target's, not a link (nor what it names), a folder or a FIFO, and
// not a file another writer is at work on (it holds a lock on it).
void TestReplaceFile::removesStaleTemporaries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("f"));
    QVERIFY(QDir().mkpath(folder));
    const auto at = [&](const char *name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    // Only the first four names are to disappear. The others each break the pattern in one way,
    // such as eight characters where seven still pass, a capital, a sign, nothing between the dots
    // or no leading dot, or belong to another target or a busy writer.
    for (const char *name : {".a.ini.k3x.tmp", ".a.ini.0.tmp", ".a.ini.1z141z3.tmp", ".a.ini.r0.tmp",
                             ".a.ini.12345678.tmp", ".a.ini.K3X.tmp", ".a.ini.k-3.tmp", ".a.ini..tmp", "a.ini.k3x.tmp",
                             ".a.ini.k3x.tmp.old", ".b.ini.k3x.tmp", ".a.ini.busy.tmp"})
        QVERIFY(WriteFileBytes(at(name), "partial"));
    // The owner may write this file but not read it, and it must still be removed.
    QCOMPARE(::chmod(QFile::encodeName(at(".a.ini.r0.tmp")).constData(), 0200), 0);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(WriteFileBytes(elsewhere, "keep"));
    // From here on the link, folder and FIFO have names that fit the pattern, so only their type
    // can spare them.
    QVERIFY(QFile::link(elsewhere, at(".a.ini.l1nk.tmp")));
    QVERIFY(QDir().mkpath(at(".a.ini.d1r.tmp")));
    QCOMPARE(::mkfifo(QFile::encodeName(at(".a.ini.f1f0.tmp")).constData(), 0666), 0);
    // ReadWrite does not truncate, so "partial" stays to be compared at the end. The file must
    // remain open until then, as closing it drops the lock. An flock belongs to the open file, so
    // it also holds against a second open in this same process.
    QFile busy(at(".a.ini.busy.tmp"));
    QVERIFY(busy.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(busy.handle(), LOCK_EX | LOCK_NB), 0);

    QString why;
    QVERIFY2(Platform::ReplaceRegularFile(at("a.ini"), "new", why), qPrintable(why));
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A plain sort by character code, whatever order QDir gave: dots, digits, capitals, then small
    // letters. The expected list is written in that order.
    left.sort();
    // Fifteen entries were made; four go and a.ini is added, which leaves twelve.
    QCOMPARE(left,
             (QStringList{".a.ini..tmp", ".a.ini.12345678.tmp", ".a.ini.K3X.tmp", ".a.ini.busy.tmp", ".a.ini.d1r.tmp",
                          ".a.ini.f1f0.tmp", ".a.ini.k-3.tmp", ".a.ini.k3x.tmp.old", ".a.ini.l1nk.tmp",
                          ".b.ini.k3x.tmp", "a.ini", "a.ini.k3x.tmp"}));
    QCOMPARE(ReadFileBytes(at("a.ini")), QByteArray("new"));
    QCOMPARE(ReadFileBytes(elsewhere), QByteArray("keep"));
    QCOMPARE(ReadFileBytes(at(".a.ini.busy.tmp")), QByteArray("partial"));
}

// These tests need no window, so they run with a core application and without a display.
QTEST_GUILESS_MAIN(TestReplaceFile)
#include "test_replace_file.moc"
