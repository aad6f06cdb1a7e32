// A copy of the built program in a temporary folder of the test's own.
//
// The build's program folder belongs to the developer (a debug log of theirs lies
// there after `./run.sh DEBUG`), and the suite fails when a test changes it
// (tests/ProgramFolderCheck.cmake). A test whose program writes beside itself (the
// debug log) or that needs the folder changed (another driver library, an update
// link) runs such a copy instead:
//
//   TestSupport::ProgramCopy copy;
//   QVERIFY2(copy.isValid(), qPrintable(copy.error()));
//   TestSupport::ScriptOptions o;
//   o.programDir = copy.path();
//   o.arguments = {QStringLiteral("DEBUG")};
//   ... RunScript(...), then read copy.filePath("KorvaneX7log.txt")
//
// The folder and all in it go when the object goes.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class ProgramCopy {
public:
    enum class Parts {
        Whole,            // what the build puts there: executable, driver library, skins, guide
        ExecutableOnly,   // the executable alone, for a test that supplies its own driver library
    };
    explicit ProgramCopy(Parts parts = Parts::Whole);
    ProgramCopy(const ProgramCopy &) = delete;
    ProgramCopy &operator=(const ProgramCopy &) = delete;

    // Whether the whole copy was made; error() says what failed when not.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString program() const { return filePath(QStringLiteral("KorvaneX7")); }

private:
    QTemporaryDir m_dir;
    QString m_error;
};

} // namespace TestSupport
