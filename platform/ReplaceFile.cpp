// The one way the program replaces a file of its own (settings, calibration, exported
// records, region files): the old file stays whole until a complete new one has taken
// its place, and nothing but a regular file is ever replaced.
#include "Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// Nothing to do: that the signal is caught is what turns the write into an error.
void OnFileSizeLimit(int) {}

} // namespace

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
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
               QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
        fd = ::open(Native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = ErrorText(errno);
        return false;
    }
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
    if (!ok) {
        ::unlink(Native(temp).constData());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace Platform
