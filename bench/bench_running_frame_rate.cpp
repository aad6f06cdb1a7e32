// Frames per second that the running program draws with four simulated modules at
// each of the 28 timebase rows, next to the ceiling the acquisition tick allows and
// the physical limit of the record, and the CPU time the program spends per frame.
//
//   bench_running_frame_rate [--benchmark_filter=BM_RunningFrameRate/<row>/<load>]
//
// Two loads per row: 0 = the four channels as the program starts, 1 = also both
// math traces (ch1 + ch2, ch1 - ch2) and two spectra (channel 1 and math trace 1).
// KORVANE_FRAME_RATE_SECONDS sets the measuring time per run (default 4 s; it is
// stretched to at least four frames at the slow rows). KORVANE_FRAME_RATE_PROGRAM
// names another build of the program to measure (in its own program folder);
// KORVANE_FRAME_RATE_CORE=N runs the program on core N only. A table follows the
// Google Benchmark output, with a FAIL mark for every run below 95 % of its ceiling
// or above 1 ms of CPU time per drawn frame (draw_ms, below), and the process exits
// non-zero then.
//
// The ceiling of the tick machine, tick period P (10 ms), record time T:
//  - refresh and repetitive sampling: a record shorter than the 1 ms shot sleep
//    completes within the tick that started it, one frame a tick; a longer one is
//    read by the first tick after it completed, floor(T / P) + 1 ticks on, and the
//    tick after that starts the next capture: floor(T / P) + 2 ticks a frame. A
//    capture starts a little after its tick began and waits for its trigger, so a
//    record within 1 % below a whole number of ticks (9.999 ms) counts as that many;
//  - roll mode: a tick redraws when more than 10 samples arrived since the last
//    redraw, every ceil(11 x sample period / P) ticks. Roll rows are measured
//    while the first record after start-up fills (at most 80 % of it), which is
//    drawn as its samples come; a later record waits for its trigger and brings
//    its pretrigger part at once, a pause that belongs to the trigger, not to the
//    tick.
// The physical limit is min(100, 1 / T).
//
// The real program runs unattended (automation mode, offscreen unless
// QT_QPA_PLATFORM is set, private settings holding the timebase and the load).
// Every drawn frame asks the driver for the sample period right after reading the
// records (PlotNow follows the read), so the driver trace marks each frame; the
// trace is followed as it grows and each frame is timed as it appears.
// The trace writes a line per driver call, 25 to 70 a frame, which is CPU time
// the program does not spend without it. So the CPU time comes from a second run
// of the same row without the trace, over the same stretch of time after the
// start (the tick machine draws the same frames then): the sum of the run times
// of the program's threads (/proc/<pid>/task/*/schedstat, nanoseconds), per frame
// of the traced run and per 10 ms tick (at the slow rows most ticks only wait for
// the record). The traced run's own figure is printed beside it.
// On a shared host the same build on the same core reads up to twice as much CPU
// time in one run as in the next, when other work contends for the physical core.
// Such a stretch lasts minutes. So the run without the trace is made
// KORVANE_FRAME_RATE_CPU_RUNS times (default 3), in passes over all the rows after
// the traced runs: the least is the program's own cost, and the most is printed
// beside it.
//
// The cost of drawing a frame: at the slow rows a frame takes up to 122 ticks, and
// each tick that only waits for the record costs the program a wake of its event
// loop (about 0.1 ms here). So the runs without the trace also carry a probe
// (frame_cost_probe, loaded with LD_PRELOAD; a few microseconds a wake, which the
// CPU figures above include): it splits the CPU time into the event loop's wakes
// and marks the wakes that read and drew a frame. A run's figure is the median of
// those wakes' CPU time per frame drawn: a wake that also met the first drawing of
// a text, or a burst of other work on the host, does not stand for the frames.
// draw_ms is the least of the runs' figures and draw_max the most; a row whose
// draw_ms is above 1 ms fails.
#include "TimeBaseTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double TickSeconds = 0.010;
constexpr double ShotSleepSeconds = 0.001;
constexpr double PassShare = 0.95;
constexpr double FrameCostLimitMs = 1.0;

// Nanoseconds on a CPU of every thread of the process, or -1 once it is gone.
double CpuSeconds(qint64 pid)
{
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return -1;
    double ns = 0;
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e9;
}

// Follows the growing driver trace and reports each frame as it appears.
class TraceFollower {
public:
    explicit TraceFollower(const QString &path) : m_file(path) {}

    // New frames since the last call; the record's sample period comes with them.
    int Poll()
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return 0;
        m_pending += m_file.readAll();
        int frames = 0;
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = m_pending.indexOf('\n', start);
            if (end < 0)
                break;
            const QByteArray line = m_pending.mid(start, end - start);
            if (line.startsWith("GetSamplePeriod(-1") && m_previousWasRead) {
                ++frames;
                const qsizetype eq = line.indexOf("= ");
                if (eq > 0)
                    period = line.mid(eq + 2).toDouble();
            }
            if (line.startsWith("GetSampleDepth() = "))
                depth = line.mid(19).toInt();
            m_previousWasRead = line.startsWith("GetBuffer");
            start = end + 1;
        }
        m_pending.remove(0, start);
        return frames;
    }

    double period = 0;
    int depth = 0;

private:
    QFile m_file;
    QByteArray m_pending;
    bool m_previousWasRead = false;
};

struct RowResult {
    int row = 0;
    int load = 0;
    double fps = 0, ceiling = 0, physical = 0, cpuMsPerFrame = 0, cpuMsPerTick = 0, cpuMsPerFrameMax = 0,
           cpuMsPerFrameTraced = 0, recordS = 0, drawMs = -1, drawMsMax = -1;
    double t0 = 0, t1 = 0;   // the traced run's measuring stretch, seconds after the start
    int frames = 0;
    bool measured = false;     // the traced run
    bool cpuMeasured = false;  // every run without the trace
};

std::vector<RowResult> &Results()
{
    static std::vector<RowResult> results;
    return results;
}

double Ceiling(const TimeBaseRow &row, double period, double record)
{
    if (row.mode == TimeBaseMode::Roll)
        return 1.0 / (std::ceil(11.0 * period / TickSeconds - 1e-9) * TickSeconds);
    if (record < ShotSleepSeconds)
        return 1.0 / TickSeconds;
    return 1.0 / ((std::floor(record / TickSeconds + 0.01) + 2.0) * TickSeconds);
}

bool WriteSettings(const QString &config, int row, bool load)
{
    QDir().mkpath(config + QStringLiteral("/KorvaneX7"));
    QFile ini(config + QStringLiteral("/KorvaneX7/KorvaneX7.ini"));
    QByteArray text = "[ScopeSettings]\nTimeBase=" + QByteArray::number(row) + "\n";
    if (load)
        text += "[MathTabSettings]\nMathChannelEn1=1\nMathChannelEn2=1\nMath1ChannelB=1\nMath2Operator=1\n"
                "Math2ChannelB=1\nMath1FFT=True\n"
                "[Channel1Settings]\nChannelFFT=True\n";
    return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
}

// Starts the program for one row; with a trace file, or with the frame cost probe
// writing to its file, when one is named.
bool StartProgram(QProcess &p, const QTemporaryDir &dir, const QString &config, const QString &trace,
                  const QString &frameCost = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen unless the caller chose a window system (e.g. xcb under xvfb-run).
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("KORVANEX7_SIM"), QStringLiteral("modules=4"));
    env.remove(QStringLiteral("KORVANEX7_SIM_TRACE"));
    if (!trace.isEmpty())
        env.insert(QStringLiteral("KORVANEX7_SIM_TRACE"), trace);
    env.remove(QStringLiteral("KORVANE_FRAME_COST_FILE"));
    if (!frameCost.isEmpty()) {
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KORVANE_FRAME_COST_PROBE) +
                                                     (preload.isEmpty() ? QString() : QLatin1Char(':') + preload));
        env.insert(QStringLiteral("KORVANE_FRAME_COST_FILE"), frameCost);
    }
    env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), dir.filePath(QStringLiteral("automation.txt")));
    env.remove(QStringLiteral("KORVANEX7_SCRIPT"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // A run stopped with Ctrl+C must not leave the program running on its own.
    bool pinned = false;
    const int core = qEnvironmentVariableIntValue("KORVANE_FRAME_RATE_CORE", &pinned);
    p.setChildProcessModifier([pinned, core] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (pinned && core >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
    });
    p.start(qEnvironmentVariable("KORVANE_FRAME_RATE_PROGRAM", QStringLiteral(KORVANE_PROGRAM_DIR "/KorvaneX7")), {});
    return p.waitForStarted(10000);
}

void StopProgram(QProcess &p)
{
    p.terminate();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(10000);
    }
}

double Seconds(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e9; }

qint64 MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Of the probe's wakes that started between from and to (CLOCK_MONOTONIC ns) and
// drew, the median CPU time in ms per frame drawn; -1 without such a wake.
double DrawMsPerFrame(const QString &path, qint64 from, qint64 to)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    std::vector<double> perFrame;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        const qint64 start = fields[0].toLongLong(), drawn = fields[2].toLongLong();
        if (start >= from && start <= to && drawn > 0)
            perFrame.push_back(fields[1].toDouble() / 1e6 / double(drawn));
    }
    if (perFrame.empty())
        return -1;
    const auto middle = perFrame.begin() + std::ptrdiff_t(perFrame.size() / 2);
    std::nth_element(perFrame.begin(), middle, perFrame.end());
    if (perFrame.size() % 2 != 0)
        return *middle;
    return (*middle + *std::max_element(perFrame.begin(), middle)) / 2;
}

void BM_RunningFrameRate(benchmark::State &state)
{
    const int rowIndex = int(state.range(0));
    const bool load = state.range(1) != 0;
    const TimeBaseRow &row = TimeBaseTable::Row(rowIndex);
    const double seconds = std::max(0.5, qEnvironmentVariable("KORVANE_FRAME_RATE_SECONDS", QStringLiteral("4")).toDouble());
    RowResult r;
    r.row = rowIndex;
    r.load = load ? 1 : 0;
    // A run that could not be measured is a failed row in the table.
    auto fail = [&](const char *why) {
        Results().push_back(r);
        state.SkipWithError(why);
    };
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        if (!WriteSettings(config, rowIndex, load)) {
            fail("the settings file could not be written");
            return;
        }
        const QString trace = dir.filePath(QStringLiteral("trace.txt"));
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        if (!StartProgram(p, dir, config, trace)) {
            fail("the program did not start");
            return;
        }
        const qint64 pid = p.processId();
        TraceFollower follower(trace);
        // Start-up is over once two frames have been drawn; the window starts at the
        // next frame, and ends at the last frame once the time is up.
        int frames = 0;
        auto poll = [&] {
            const int n = follower.Poll();
            frames += n;
            return n;
        };
        const qint64 startLimitMs = 60000;   // start-up, and the first records of the slowest refresh row
        while (frames < 2 && clock.elapsed() < startLimitMs && p.state() == QProcess::Running) {
            ::usleep(1000);
            poll();
        }
        while (poll() == 0 && clock.elapsed() < startLimitMs && p.state() == QProcess::Running)
            ::usleep(500);
        const double t0 = Seconds(clock);
        const double cpu0 = CpuSeconds(pid);
        const int frames0 = frames;
        const double record = follower.depth * follower.period;
        const double window = row.mode == TimeBaseMode::Roll
                                  ? std::min(seconds, 0.8 * record)
                                  : std::max(seconds, 4.0 / std::max(1e-3, Ceiling(row, follower.period, record)));
        double t1 = t0, cpu1 = cpu0;
        int frames1 = frames0;
        while (p.state() == QProcess::Running) {
            ::usleep(500);
            if (poll() > 0) {
                t1 = Seconds(clock);
                cpu1 = CpuSeconds(pid);
                frames1 = frames;
            }
            if (Seconds(clock) - t0 > window)
                break;
        }
        StopProgram(p);
        r.frames = frames1 - frames0;
        if (r.frames < 2 || t1 <= t0 || cpu0 < 0 || cpu1 < 0) {
            fail("too few frames were drawn to measure");
            return;
        }
        r.recordS = record;
        r.fps = r.frames / (t1 - t0);
        r.cpuMsPerFrameTraced = (cpu1 - cpu0) * 1000.0 / r.frames;
        r.ceiling = Ceiling(row, follower.period, record);
        r.physical = std::min(100.0, record > 0 ? 1.0 / record : 100.0);
        state.SetIterationTime(t1 - t0);
        r.t0 = t0;
        r.t1 = t1;
        r.measured = true;
    }
    state.SetLabel(row.text);
    state.counters["frames_per_s"] = r.fps;
    state.counters["tick_ceiling_fps"] = r.ceiling;
    state.counters["physical_fps"] = r.physical;
    state.counters["pct_of_ceiling"] = r.ceiling > 0 ? 100.0 * r.fps / r.ceiling : 0;
    state.counters["cpu_ms_per_frame_traced"] = r.cpuMsPerFrameTraced;
    Results().push_back(r);
}

// The row again without the trace, for the CPU time over the same stretch after the
// start as the traced run (see the header). False, with the reason, when it could
// not be measured.
bool MeasureCpu(RowResult &r, QString &why)
{
    QProcess quiet;
    QTemporaryDir quietDir;
    const QString quietConfig = quietDir.filePath(QStringLiteral("config"));
    if (!WriteSettings(quietConfig, r.row, r.load != 0)) {
        why = QStringLiteral("the settings file could not be written");
        return false;
    }
    const QString frameCost = quietDir.filePath(QStringLiteral("frame_cost.txt"));
    QElapsedTimer quietClock;
    quietClock.start();
    if (!StartProgram(quiet, quietDir, quietConfig, QString(), frameCost)) {
        why = QStringLiteral("the program did not start");
        return false;
    }
    // Long naps: a waker on the program's core would be measured with it.
    auto napUntil = [&](double t) {
        while (Seconds(quietClock) < t && quiet.state() == QProcess::Running)
            ::usleep(useconds_t(std::clamp((t - Seconds(quietClock)) * 1e6, 100.0, 20000.0)));
    };
    napUntil(r.t0);
    const double q0 = Seconds(quietClock), qcpu0 = CpuSeconds(quiet.processId());
    const qint64 m0 = MonotonicNs();
    napUntil(r.t1);
    const double q1 = Seconds(quietClock), qcpu1 = CpuSeconds(quiet.processId());
    const qint64 m1 = MonotonicNs();
    StopProgram(quiet);
    if (qcpu0 < 0 || qcpu1 < 0 || q1 <= q0) {
        why = QStringLiteral("the run without the trace ended early");
        return false;
    }
    const double draw = DrawMsPerFrame(frameCost, m0, m1);
    if (draw < 0) {
        why = QStringLiteral("the frame cost probe saw no frame drawn");
        return false;
    }
    // The traced run's frame rate stands for the frames of this stretch.
    const double perFrame = (qcpu1 - qcpu0) * 1000.0 / (r.fps * (q1 - q0));
    const double perTick = (qcpu1 - qcpu0) * 1000.0 / ((q1 - q0) / TickSeconds);
    if (r.cpuMsPerFrame < 0 || perFrame < r.cpuMsPerFrame) {
        r.cpuMsPerFrame = perFrame;
        r.cpuMsPerTick = perTick;
    }
    r.cpuMsPerFrameMax = std::max(r.cpuMsPerFrameMax, perFrame);
    r.drawMs = r.drawMs < 0 ? draw : std::min(r.drawMs, draw);
    r.drawMsMax = std::max(r.drawMsMax, draw);
    return true;
}

void Arguments(benchmark::internal::Benchmark *b)
{
    for (int load = 0; load <= 1; ++load)
        for (int row = 0; row < TimeBaseTable::Rows; ++row)
            b->Args({row, load});
}

} // namespace

BENCHMARK(BM_RunningFrameRate)->Apply(Arguments)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The runs without the trace go over all rows in passes, so that a stretch of
    // contention on the host weighs on one run of a row, not on all of them.
    bool asked = false;
    const int askedRuns = qEnvironmentVariableIntValue("KORVANE_FRAME_RATE_CPU_RUNS", &asked);
    const int cpuRuns = asked && askedRuns > 0 ? askedRuns : 3;
    for (RowResult &r : Results()) {
        r.cpuMsPerFrame = -1;
        r.cpuMeasured = r.measured;
    }
    for (int run = 0; run < cpuRuns; ++run) {
        std::fprintf(stderr, "CPU time: run %d of %d over the rows\n", run + 1, cpuRuns);
        for (RowResult &r : Results()) {
            QString why;
            if (r.cpuMeasured && !MeasureCpu(r, why)) {
                r.cpuMeasured = false;
                std::fprintf(stderr, "row %d load %d: %s\n", r.row, r.load, qPrintable(why));
            }
        }
    }

    bool pass = true, cheap = true;
    std::printf("\nload 0: four channels; load 1: also both math traces and two spectra. Tick %g ms.\n",
                TickSeconds * 1000);
    std::printf("cpu_ms and cpu_tick: the least of the runs without the driver trace, cpu_max the most;\n"
                "cpu_traced: per frame with the trace; draw_ms: the median wake that drew a frame (least of\n"
                "the runs), draw_max the most.\n");
    std::printf("%4s %4s %-10s %10s %8s %9s %9s %7s %8s %8s %8s %10s %8s %8s\n", "row", "load", "timebase",
                "record_ms", "fps", "ceiling", "physical", "%ceil", "cpu_ms", "cpu_tick", "cpu_max", "cpu_traced",
                "draw_ms", "draw_max");
    for (const RowResult &r : Results()) {
        const double pct = r.ceiling > 0 ? 100.0 * r.fps / r.ceiling : 0;
        const bool ok = r.measured && r.fps >= PassShare * r.ceiling;
        const bool drawOk = r.cpuMeasured && r.drawMs <= FrameCostLimitMs;
        pass = pass && ok;
        cheap = cheap && drawOk;
        std::printf("%4d %4d %-10s %10.3f %8.2f %9.2f %9.2f %7.1f %8.3f %8.3f %8.3f %10.3f %8.3f %8.3f%s%s\n", r.row,
                    r.load, TimeBaseTable::Row(r.row).text, r.recordS * 1000, r.fps, r.ceiling, r.physical, pct,
                    r.cpuMsPerFrame, r.cpuMsPerTick, r.cpuMsPerFrameMax, r.cpuMsPerFrameTraced, r.drawMs, r.drawMsMax,
                    ok ? "" : "  FAIL", drawOk ? "" : "  FAIL draw");
    }
    std::printf("%s: every row at %g %% or more of its tick ceiling\n", pass ? "PASS" : "FAIL", PassShare * 100);
    std::printf("%s: every row draws a frame in %g ms of CPU time or less\n", cheap ? "PASS" : "FAIL",
                FrameCostLimitMs);
    pass = pass && cheap;
    return pass ? 0 : 1;
}
