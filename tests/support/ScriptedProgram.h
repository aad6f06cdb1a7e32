// Runs the built program with a script (KORVANEX7_SCRIPT) in automation mode and
// returns what it wrote: the end-to-end tests' way to drive every window by name.
//
//   const TestSupport::ScriptRun r = TestSupport::RunScript(
//       "click Korvane_Tab1#2/ChannelOnButton\n"
//       "text Korvane_Tab1#2/ChannelOnButton\n"
//       "close\n");
//   QVERIFY(r.finished);
//   QCOMPARE(r.exitCode, 0);
//   QCOMPARE(r.text("Korvane_Tab1#2/ChannelOnButton"), "off");
//
// Each run has its own temporary folder for the script, the automation file and the
// driver trace, and its own XDG_CONFIG_HOME (a fresh one unless the options name
// one, so that a test can prepare settings or read them after the close). The
// program runs offscreen with the C locale. A script should end with `close`; the
// run waits for the program's end on its own, up to a generous bound, and then ends
// it with SIGTERM (the close button's path) and, failing that, kills it.
#pragma once

#include <QPair>
#include <QString>
#include <QStringList>

namespace TestSupport {

struct ScriptOptions {
    QString sim = QStringLiteral("modules=4");   // KORVANEX7_SIM; empty runs the demonstration mode
    QStringList arguments;                       // the program's command line
    QString configDir;                           // XDG_CONFIG_HOME; empty: a fresh folder of the run's own
    QList<QPair<QString, QString>> environment;  // more variables (KORVANEX7_SAVE_AS, LC_ALL, ...); empty value unsets
    QString scriptPath;                          // run this file as the script instead of the text given
    bool automation = true;                      // set KORVANEX7_AUTOMATION (the script runs only with it)
    QString programDir;                          // the program folder to run from; empty: the built one
    // End the program with terminateSignal (SIGTERM unless set: the close button's path)
    // once the driver trace has a line starting with this, for runs that do not close
    // by script (a refused script file, no script at all).
    QString terminateWhenTraced;
    int terminateSignal = 0;
    int timeoutMs = 120000;                      // the bound on the whole run
    // The program's file size limit (RLIMIT_FSIZE) in bytes, as a shell's `ulimit -f` sets
    // it; -1 leaves the test's own. SIGXFSZ keeps its default action, as a shell leaves it.
    qint64 fileSizeLimit = -1;
};

struct ScriptRun {
    bool finished = false;     // the program ended within the bound without being ended by the run
    int exitCode = -1;         // its exit code; -1 when it crashed or was killed
    QStringList automation;    // the automation file's lines
    QStringList trace;         // the driver trace's lines
    QString errorOutput;       // what the program wrote to stderr

    // The text of the last "TEXT <address> <text>" line for that address; a null
    // string when there is none.
    QString text(const QString &address) const;
    // The "SCRIPT ERROR <line> <reason>" lines.
    QStringList scriptErrors() const;
    // Each message box as its title and text lines joined by "\n".
    QStringList messageBoxes() const;
    // The trace lines of one driver operation ("SetUpFrontEnd" gives "SetUpFrontEnd(...)" lines).
    QStringList traced(const QString &operation) const;
};

// Runs the program with `script` (the text of a script file; no KORVANEX7_SCRIPT when
// it is empty and no scriptPath is given) and waits for its end.
ScriptRun RunScript(const QString &script, const ScriptOptions &options = {});

} // namespace TestSupport
