#include "ProgramCopy.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

namespace {

// Copies every file and folder below `from` into `to`; the reason when one fails.
QString CopyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(info.filePath());
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("cannot make %1").arg(target);
        } else if (!QFile::copy(info.filePath(), target)) {
            return QStringLiteral("cannot copy %1 to %2").arg(info.filePath(), target);
        }
    }
    return {};
}

} // namespace

ProgramCopy::ProgramCopy(Parts parts)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    // What the build puts in the program folder, and nothing else: a debug log or an
    // update link the developer left there would change what the test sees.
    const QString from = ProgramDir() + QLatin1Char('/');
    QStringList files{QStringLiteral("KorvaneX7")};
    QStringList folders;
    if (parts == Parts::Whole) {
        files << QStringLiteral("libKorvaneX7Drvr.so");
        folders << QStringLiteral("skins") << QStringLiteral("UsersGuide");
    }
    for (const QString &name : files)
        if (!QFile::copy(from + name, filePath(name))) {
            m_error = QStringLiteral("cannot copy %1%2").arg(from, name);
            return;
        }
    for (const QString &name : folders) {
        if (!QDir().mkpath(filePath(name))) {
            m_error = QStringLiteral("cannot make %1").arg(filePath(name));
            return;
        }
        m_error = CopyTree(from + name, filePath(name));
        if (!m_error.isEmpty())
            return;
    }
}

} // namespace TestSupport
