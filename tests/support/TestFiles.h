// Reading and writing the files that tests prepare and check.
//
// A file that cannot be read reads as a text naming the fault ("<cannot read ...>"),
// never as empty bytes: a comparison with the expected content then fails and says
// why, and an empty file is not mistaken for a missing one. A write reports whether
// the whole content reached the file: QVERIFY(TestSupport::WriteFileBytes(...)).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TestSupport {

// The whole content of a file, or "<cannot read PATH: reason>".
QByteArray ReadFileBytes(const QString &path);

// The same as UTF-8 text.
QString ReadFileText(const QString &path);

// Replaces the file's content with `bytes` (creating the file); false when the file
// cannot be opened or the bytes are not all written.
[[nodiscard]] bool WriteFileBytes(const QString &path, const QByteArray &bytes);

// The lines of a text file whose every line ends with CR LF, as UTF-8 text without the
// line ends; a single line "<...>" naming the fault when the file cannot be read or
// does not end with CR LF.
QStringList ReadCrLfLines(const QString &path);

// What a path is now, a link not followed: "absent", "link to <target>", "folder",
// "fifo", "device" or "file " and its bytes as Latin-1 text, so that a test can
// compare the whole state of a path before and after.
QString DescribePath(const QString &path);

} // namespace TestSupport
