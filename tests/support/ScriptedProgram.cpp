/*
 * Starts the program as a child process with a prepared environment, waits for it in short steps
 * and then reads back the automation and trace files. Both files lie in a temporary folder that is
 * removed when the run returns, so their lines are copied into the result first. While the child
 * runs, its trace is searched for a line that calls for an early end. The result's query methods
 * scan the stored lines only, so they work in any order and after the folder has gone.
 */
#include "ScriptedProgram.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

namespace TestSupport {

namespace {

QStringList ReadLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The newline that ends the file makes split() give one empty piece too many: "a\nb\n" gives
    // "a", "b" and "". An empty file gives an empty list in the same way.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads a growing file in pieces and tells whether a line starting with `prefix` has come.
class LineWatch {
public:
    LineWatch(const QString &path, const QString &prefix) : m_file(path), m_prefix(prefix.toUtf8()) {}
    bool seen()
    {
        if (m_prefix.isEmpty())
            return false;
        // The program may not have created the file yet; a failed open means "not seen" and is
        // tried again at the next call.
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return false;
        m_pending += m_file.readAll();
        qsizetype end;
        // Only whole lines are compared. An unfinished tail stays in m_pending until its newline
        // arrives, so a prefix split between two reads still matches.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            if (m_pending.startsWith(m_prefix))
                return true;
            m_pending.remove(0, end + 1);
        }
        return false;
    }

private:
    QFile m_file;
    QByteArray m_prefix;
    QByteArray m_pending;
};

} // namespace

ScriptRun RunScript(const QString &script, const ScriptOptions &options)
{
    ScriptRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    const QString scriptPath = options.scriptPath.isEmpty() ? dir.filePath(QStringLiteral("script.txt")) : options.scriptPath;
    const bool scripted = !options.scriptPath.isEmpty() || !script.isEmpty();
    // The file object ends with this block, which flushes the script to disk before the program
    // starts.
    if (options.scriptPath.isEmpty() && scripted) {
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
            return run;
    }
    const QString automation = dir.filePath(QStringLiteral("automation.txt"));
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    const QString config = options.configDir.isEmpty() ? dir.filePath(QStringLiteral("config")) : options.configDir;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("KORVANEX7_SIM"), options.sim);
    env.insert(QStringLiteral("KORVANEX7_SIM_TRACE"), trace);
    if (scripted)
        env.insert(QStringLiteral("KORVANEX7_SCRIPT"), scriptPath);
    else
        env.remove(QStringLiteral("KORVANEX7_SCRIPT"));
    if (options.automation)
        env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), automation);
    else
        env.remove(QStringLiteral("KORVANEX7_AUTOMATION"));
    env.remove(QStringLiteral("KORVANEX7_SAVE_AS"));
    // Applied last, so a test's own variables win over those set above.
    for (const auto &[name, value] : options.environment) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram((options.programDir.isEmpty() ? ProgramDir() : options.programDir) + QStringLiteral("/KorvaneX7"));
    p.setArguments(options.arguments);
    p.setStandardOutputFile(QProcess::nullDevice());
    if (options.fileSizeLimit >= 0) {
        const rlim_t limit = rlim_t(options.fileSizeLimit);
        // Runs in the child between fork and exec, so the limit binds the program and not the
        // test. An ignored signal stays ignored across exec, hence the reset to the default action
        // first.
        p.setChildProcessModifier([limit] {
            ::signal(SIGXFSZ, SIG_DFL);
            const struct rlimit r {limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        });
    }
    p.start();
    if (!p.waitForStarted(30000))
        return run;

    LineWatch watch(trace, options.terminateWhenTraced);
    QElapsedTimer clock;
    clock.start();
    bool terminated = false;
    while (p.state() != QProcess::NotRunning && clock.elapsed() < options.timeoutMs) {
        // The flag makes the signal go out once; seen() keeps returning true after a match because
        // the matching line stays pending.
        if (!terminated && watch.seen()) {
            ::kill(pid_t(p.processId()), options.terminateSignal ? options.terminateSignal : SIGTERM);
            terminated = true;
        }
        // Besides pacing the loop, this wait lets QProcess notice the child's end without an event
        // loop; state() would not change otherwise.
        p.waitForFinished(50);
    }
    // Taken before the forced end below, so a run that exceeds its time counts as unfinished even
    // if it then exits with code 0.
    run.finished = p.state() == QProcess::NotRunning && !terminated;
    if (p.state() != QProcess::NotRunning) {
        p.terminate();
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(20000);
        }
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.errorOutput = QString::fromLocal8Bit(p.readAllStandardError());
    run.automation = ReadLines(automation);
    run.trace = ReadLines(trace);
    return run;
}

QString ScriptRun::text(const QString &address) const
{
    const QString prefix = QStringLiteral("TEXT ") + address + QLatin1Char(' ');
    // Searched backwards for the newest entry. The space that ends the prefix keeps the address
    // "Tab/On" from matching "Tab/On2".
    for (qsizetype i = automation.size() - 1; i >= 0; --i)
        if (automation[i].startsWith(prefix))
            return automation[i].mid(prefix.size());
    return QString();
}

QStringList ScriptRun::scriptErrors() const
{
    QStringList out;
    for (const QString &line : automation)
        if (line.startsWith(QLatin1String("SCRIPT ERROR ")))
            out << line;
    return out;
}

QStringList ScriptRun::messageBoxes() const
{
    QStringList boxes;
    for (qsizetype i = 0; i < automation.size(); ++i) {
        if (automation[i] != QLatin1String("MSGBOX"))
            continue;
        QStringList box;
        // The inner loop advances the outer index to the closing ".": "MSGBOX", "Title", "Body",
        // "." gives "Title\nBody". A block cut off before its "." is still returned.
        for (++i; i < automation.size() && automation[i] != QLatin1String("."); ++i)
            box << automation[i];
        boxes << box.join(QLatin1Char('\n'));
    }
    return boxes;
}

QStringList ScriptRun::traced(const QString &operation) const
{
    QStringList out;
    const QString prefix = operation + QLatin1Char('(');
    for (const QString &line : trace)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

} // namespace TestSupport
