/*
 * Reads, writes and describes files for tests, turning read failures into text that a comparison
 * will show.
 */
#include "TestFiles.h"

#include <QFile>
#include <sys/stat.h>

namespace TestSupport {

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1: %2>").arg(path, f.errorString()).toUtf8();
    return f.readAll();
}

QString ReadFileText(const QString &path) { return QString::fromUtf8(ReadFileBytes(path)); }

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool whole = f.write(bytes) == bytes.size();
    // QFile buffers writes, so a failure such as a full disk may surface only in this flush;
    // error() is therefore checked after closing.
    f.close();
    return whole && f.error() == QFileDevice::NoError;
}

QStringList ReadCrLfLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot read %1: %2>").arg(path, f.errorString())};
    QString text = QString::fromUtf8(f.readAll());
    if (!text.endsWith(QStringLiteral("\r\n")))
        return {QStringLiteral("<no CR LF at the end of %1>").arg(path)};
    // Without this, the final CR LF would add an empty line: "a\r\nb\r\n" must give two lines.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QString DescribePath(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("absent");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("device");
    // Reached after the fifo test because opening a fifo for reading could block. Latin-1 maps
    // each byte to one character, so different contents stay different.
    return QStringLiteral("file ") + QString::fromLatin1(ReadFileBytes(path));
}

} // namespace TestSupport
