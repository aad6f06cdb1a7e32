// libFuzzer harness: the names of the data tab's export files. Whatever path the
// save dialog gives, every file of the save lies in the chosen folder, its own
// name holds no "/" and no NUL (unless the chosen name did), starts with the chosen
// name up to its first ".", and no two files of one save share a name.
#include "FuzzCheck.h"

#include "panels/ExportFiles.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ExportFiles;

namespace {

// The folder part of a path with its "/", and the name after it.
QString FolderOf(const QString &path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }
QString NameOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Most inputs as UTF-8; the odd byte as UTF-16 so lone surrogates and the like come too.
    QString chosen;
    if (size > 0 && data[0] == 0xFE)
        chosen = QString(reinterpret_cast<const QChar *>(data + 1), qsizetype((size - 1) / 2));
    else
        chosen = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString base = BaseName(chosen);
    const QString path = chosen.trimmed();
    const QString folder = FolderOf(path);
    const QString chosenName = NameOf(path);
    Check(base.startsWith(folder));
    const QString stem = base.mid(folder.size());
    Check(!stem.contains(QLatin1Char('/')) && !stem.contains(QLatin1Char('.')));
    Check(chosenName.startsWith(stem));
    Check(chosenName.size() == stem.size() || chosenName.at(stem.size()) == QLatin1Char('.'));

    QSet<QString> names;
    for (int ch = 1; ch <= 6; ++ch) {
        for (const QString &file : {DataFileName(base, ch), SpectrumFileName(base, ch)}) {
            Check(FolderOf(file) == folder);
            const QString name = NameOf(file);
            Check(name.startsWith(stem));
            Check(name.endsWith(QLatin1String(".txt")));
            Check(!name.contains(QLatin1Char('\0')) || chosenName.contains(QLatin1Char('\0')));
            Check(name != QLatin1String(".") && name != QLatin1String(".."));
            names.insert(file);
        }
    }
    Check(names.size() == 12);
    return 0;
}
