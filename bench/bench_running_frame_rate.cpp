// Frames per second that the running program draws with four simulated modules
// at 2 us/div, next to the ceiling of the 10 ms acquisition tick, and the CPU
// time the program used per frame.
//
// The real program runs unattended (automation mode, offscreen, private
// settings). Every drawn record in refresh mode is read with one
// GetBufferBlocksMultiChan call, so the driver trace counts the frames; the
// program's CPU time comes from /proc/<pid>/stat (user + system) just before it
// is asked to close.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

namespace {

double ProcessCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line: 12 and 13 here.
    if (fields.size() < 14)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

int CountLines(const QString &path, const QByteArray &prefix)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    while (!f.atEnd())
        if (f.readLine().startsWith(prefix))
            ++n;
    return n;
}

void BM_RunningFrameRate(benchmark::State &state)
{
    const double seconds = double(state.range(0));
    double fps = 0, cpuPerFrameMs = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        // 2 us/div, chosen as a user leaves it: in the program's stored settings.
        QDir().mkpath(dir.filePath(QStringLiteral("KorvaneX7")));
        QFile ini(dir.filePath(QStringLiteral("KorvaneX7/KorvaneX7.ini")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[ScopeSettings]\nTimeBase=8\n") < 0) {
            state.SkipWithError("the settings file could not be written");
            return;
        }
        ini.close();
        const QString trace = dir.filePath(QStringLiteral("trace.txt"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen unless the caller chose a window system (e.g. xcb under xvfb-run).
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("KORVANEX7_SIM"), QStringLiteral("modules=4"));
        env.insert(QStringLiteral("KORVANEX7_SIM_TRACE"), trace);
        env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), dir.filePath(QStringLiteral("automation.txt")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVANE_PROGRAM_DIR "/KorvaneX7"), {});
        if (!p.waitForStarted(10000)) {
            state.SkipWithError("the program did not start");
            return;
        }
        // Start-up is over once the first frames are read; measure from then on.
        QElapsedTimer startWait;
        startWait.start();
        while (CountLines(trace, "GetBufferBlocksMultiChan(") < 5 && startWait.elapsed() < 20000)
            p.waitForFinished(50);
        const int frames0 = CountLines(trace, "GetBufferBlocksMultiChan(");
        const double cpu0 = ProcessCpuSeconds(p.processId());
        QElapsedTimer t;
        t.start();
        p.waitForFinished(int(seconds * 1000));
        const double cpu1 = ProcessCpuSeconds(p.processId());
        const int frames1 = CountLines(trace, "GetBufferBlocksMultiChan(");
        const double elapsed = double(t.elapsed()) / 1000.0;
        p.terminate();
        p.waitForFinished(10000);
        const int frames = frames1 - frames0;
        fps = frames / elapsed;
        cpuPerFrameMs = frames > 0 ? (cpu1 - cpu0) * 1000.0 / frames : 0;
        state.SetIterationTime(elapsed);
    }
    state.counters["frames_per_s"] = fps;
    state.counters["tick_ceiling_fps"] = 1000.0 / 10.0;
    state.counters["cpu_ms_per_frame"] = cpuPerFrameMs;
    state.counters["budget_ms"] = 10.0;
}

} // namespace

BENCHMARK(BM_RunningFrameRate)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
