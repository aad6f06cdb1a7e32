// The one way the program replaces a file of its own (settings, calibration, exported
// records, region files): the old file stays whole until a complete new one has taken
// its place, and nothing but a regular file is ever replaced.
//
// The new text goes to ".<name>.<random>.tmp" beside the target, <random> being 1 to 7
// of the characters 0-9 and a-z. A process killed before the rename leaves that file
// behind; the next write of the same target removes it. The writer holds a lock on its
// temporary file until the file has its name, so a file another instance is writing at
// that moment is not stale and stays.
#include "Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

QByteArray Native(const QString &path) { return QFile::encodeName(path); }
QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool WriteAll(int fd, const QByteArray &bytes, QString &reason)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = ErrorText(errno);
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

QString TemporaryName(const QString &target, quint32 random)
{
    return QStringLiteral(".") + target + QLatin1Char('.') + QString::number(random, 36) + QStringLiteral(".tmp");
}

// The target whose temporary file `name` is, or empty when the writer does not make
// such a name.
QString TargetOfTemporary(const QString &name)
{
    if (name.size() < 8 || !name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".tmp")))
        return QString();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'), name.size() - 5);
    const qsizetype randomLength = name.size() - 4 - dot - 1;
    if (dot < 2 || randomLength < 1 || randomLength > 7)
        return QString();
    for (qsizetype i = dot + 1; i < name.size() - 4; ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return QString();
    }
    return name.mid(1, dot - 1);
}

// Removes one regular file that no writer holds, links never followed.
void RemoveIfStale(int dirFd, const char *name)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(dirFd, name, O_RDONLY | flags);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(dirFd, name, O_WRONLY | flags);
    if (fd < 0)
        return;
    struct stat held {};
    // The lock fails while a writer is at work on the file; the name must still be
    // the file that was locked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == held.st_dev && st.st_ino == held.st_ino)
        ::unlinkat(dirFd, name, 0);
    ::close(fd);
}

// Removes the stale temporary files in `folder` of the targets `isTarget` accepts.
template <typename Accept> void RemoveStaleTemporaries(const QString &folder, Accept isTarget)
{
    DIR *dir = ::opendir(Native(folder).constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QString target = TargetOfTemporary(QFile::decodeName(entry->d_name));
        if (!target.isEmpty() && isTarget(target))
            RemoveIfStale(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

// Nothing to do: that the signal is caught is what turns the write into an error.
void OnFileSizeLimit(int) {}

} // namespace

void RemoveStaleTemporaryFiles(const QString &folder, const QString &targetNameEnd)
{
    RemoveStaleTemporaries(folder, [&](const QString &target) { return target.endsWith(targetNameEnd); });
}

void TreatFileSizeLimitAsWriteError()
{
    // Caught rather than ignored: an ignored signal would stay ignored in the programs
    // this one starts (the browser, the PDF viewer), a caught one is theirs again.
    struct sigaction sa {};
    sa.sa_handler = OnFileSizeLimit;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &sa, nullptr);
}

bool ReplaceRegularFile(const QString &path, const QByteArray &bytes, QString &reason)
{
    QString target = path;
    mode_t mode = 0666; // a new file: as the umask allows
    bool existing = false;
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            char *resolved = ::realpath(Native(path).constData(), nullptr);
            if (!resolved) {
                reason = errno == ENOENT ? QStringLiteral("it is a link to a file that does not exist") : ErrorText(errno);
                return false;
            }
            target = QFile::decodeName(resolved);
            std::free(resolved);
            if (::lstat(Native(target).constData(), &st) != 0) {
                reason = ErrorText(errno);
                return false;
            }
        }
        if (!S_ISREG(st.st_mode)) {
            reason = QStringLiteral("it is not a regular file");
            return false;
        }
        // A file the user made read-only stays as it is.
        if (::access(Native(target).constData(), W_OK) != 0) {
            reason = ErrorText(errno);
            return false;
        }
        existing = true;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        reason = ErrorText(errno);
        return false;
    }

    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    RemoveStaleTemporaries(folder, [name = info.fileName()](const QString &of) { return of == name; });
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + QLatin1Char('/') + TemporaryName(info.fileName(), QRandomGenerator::global()->generate());
        fd = ::open(Native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = ErrorText(errno);
        return false;
    }
    // The lock marks the file as at work until it has its name; a second descriptor
    // keeps it past the checked close below.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (existing)
        ::fchmod(fd, mode);
    bool ok = WriteAll(fd, bytes, reason);
    if (ok && ::fsync(fd) != 0) {
        reason = ErrorText(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        reason = ErrorText(errno);
        ok = false;
    }
    if (ok && ::rename(Native(temp).constData(), Native(target).constData()) != 0) {
        reason = ErrorText(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(Native(temp).constData());
    if (lockFd >= 0)
        ::close(lockFd);
    if (!ok)
        return false;
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace Platform
