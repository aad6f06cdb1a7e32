// Frames per second that the running program draws with four simulated modules at
// each of the 28 timebase rows, next to what the acquisition tick allows and the
// physical limit of the record, and the CPU time the user pays for them: the whole
// process's CPU time per drawn frame and per second, with the X server's beside it.
//
//   bench_running_frame_rate [--benchmark_filter=BM_RunningFrameRate/<row>/<load>/<x11>]
//
// Three loads per row: 0 = the four channels as the program starts, 1 = also both
// math traces (ch1 + ch2, ch1 - ch2) and two spectra (channel 1 and math trace 1),
// 2 = load 1 with the full-screen window open as well. Each on X11 (x11 = 1: a
// private Xvfb, 1920 x 1080 x 24, that the benchmark starts) and offscreen (0).
//
// KORVANE_FRAME_RATE_SECONDS sets the measuring time per run (default 3 s; it is
// stretched to four frames at the slow rows); KORVANE_FRAME_RATE_RUNS how many runs
// of each (default 3, in passes over all the selected rows, so that a stretch of
// contention on the host weighs on one run of a row, not on all of them);
// KORVANE_FRAME_RATE_CORE=N runs the program on core N only, and
// KORVANE_FRAME_RATE_X_CORE=M the X server on core M. KORVANE_FRAME_RATE_PROGRAM
// names another build of the program to measure (in its own program folder).
//
// What is measured. The real program runs unattended (automation mode, private
// settings holding the timebase and the load) with a probe loaded into it
// (frame_cost_probe, LD_PRELOAD), which counts the drawn frames in a shared page
// at no cost to the program. Once the program has drawn two frames and run for
// 0.6 s after the first (past the start-up and the first automatic trigger try),
// the run reads over its measuring time the CPU time of all the program's threads
// and of the X server's (/proc/<pid>/task/*/schedstat, nanoseconds) and the frames:
//  - fps: frames between the last frame before the start and the last before the
//    end, over the time between those two frames;
//  - cpu_s: the program's CPU time per second of the measuring time; cpu_frame:
//    cpu_s / fps, all of the process's CPU time per drawn frame, the waiting ticks,
//    the repaints between frames and the event loop included;
//  - x_s, x_frame: the same for the X server (X11 runs only);
//  - wait_tick, at the refresh rows where a frame takes 30 ticks or more: the
//    program's CPU time per tick that draws no frame. The probe marks each tick's
//    start at its poll of the acquisition state and reads the process's CPU time
//    there; a tick runs to the next tick's start, so what a frame leaves for the
//    event loop (other windows' repaints, the X server's replies) counts with the
//    frame's tick, not with the waiting ones.
// Each figure is the median of the runs, and the table shows the least and the
// most beside the main ones. The 1-minute load averages of the host during each
// pass are printed: on a shared host the same run reads up to twice the CPU time
// when other work contends for the physical core. So is what the host charges for
// a wake at those times (a process that only sleeps 10 ms at a time, and one that
// also writes to a sleeping reader on the X server's core at each wake): a tick
// that draws no frame costs at least that much, whatever the program does in it.
//
// What the tick machine allows (RunTimer: 10 ms, P; record time T; sample period p):
//  - RunTimer is a QTimer of 10 ms. Qt runs a timer of 20 ms or less as a precise
//    timer and due each timeout one whole interval after the previous due time,
//    not after the tick's end: the ticks keep a fixed grid and do not drift. A
//    tick that comes late does not delay the next; only a tick later than a whole
//    interval moves the grid on, which can only slow the frames.
//  - Refresh and repetitive sampling: the tick that starts a capture does so after
//    its grid time; the capture is complete T later at the earliest (later when it
//    waits for its trigger); the first tick whose state poll finds it complete
//    reads and draws it, and the tick after that starts the next. The tick that
//    started it reads it too when it completes within the shot's 1 ms sleep
//    (repetitive sampling takes five such shots and draws once a tick). A tick's
//    poll comes before the next grid time, so a frame spans n ticks with
//    n x P > T: at least floor(T / P) + 1. The ceiling is 1 / ((floor(T / P) + 1) P).
//    When every tick comes on its grid time and the sleep lasts 1 ms, a record
//    longer than the sleep is read one tick later than that (on_time below):
//    1 / ((floor(T / P) + 2) P), and 1 / P for a record within the sleep. A tick that
//    comes late can find an exact number of ticks' record complete one tick early,
//    so a row reads between the two.
//  - Roll mode: a tick redraws when more than 10 samples arrived since the last
//    redraw, that is when its poll comes more than 10 p after the previous one: at
//    least max(1, floor(10 p / P)) ticks apart (the ceiling), and ceil(11 p / P)
//    ticks apart when every tick is on time (on_time). Roll rows are measured
//    while the first record after start-up fills (at most 75 % of it), which is
//    drawn as its samples come; a later record waits for its trigger and brings
//    its pretrigger part at once, a pause that belongs to the trigger, not to the
//    tick.
// The physical limit is one frame per record, 1 / T.
//
// Verdicts, each on the median of the runs, and the process exits non-zero when
// one fails:
//  - pace: every row draws at 95 % or more of its on-time rate and no more than its
//    ceiling (a row above its ceiling is a fault of the measurement or the tick);
//  - frame cost on X11 at the 100-frames/s rows: load 0 at most 0.5 ms of program
//    CPU time per frame, load 1 at most 0.8 ms, load 2 at most 1.5 ms with the X
//    server's CPU time per frame at most half the program's;
//  - waiting ticks on X11: wait_tick at most 0.1 ms.
#include "PrivateX.h"
#include "TimeBaseTable.h"
#include "frame_cost_probe.h"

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
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/mman.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double TickSeconds = 0.010;
constexpr double ShotSleepSeconds = 0.001;
constexpr double PaceShare = 0.95;
// The frame-aligned rate is exact to the probe's clock; this much over the ceiling
// is still the ceiling.
constexpr double CeilingAllowance = 1.005;
constexpr double SettleSeconds = 0.6;
constexpr double RollShare = 0.75;
constexpr double FrameCostGoalMs[3] = {0.5, 0.8, 1.5};
constexpr double XShareGoal = 0.5;
constexpr double WaitingTickGoalMs = 0.1;
constexpr double WaitingRowTicks = 30;

const char *const LoadText[3] = {"four channels", "+ math, spectra", "+ full screen"};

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

double LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double Seconds(int64_t ns) { return double(ns) / 1e9; }

// What the tick machine allows, frames per second, from the record's sample period
// and length (see the header).
struct Pace {
    double ceiling = 0, onTime = 0, physical = 0;
};

Pace TickPace(TimeBaseMode mode, double period, double record)
{
    Pace p;
    // The driver hands the period out in single precision: a record of a whole
    // number of ticks is that number, not one less for the period's rounding.
    constexpr double Rounding = 1e-6;
    const double ticks = record / TickSeconds * (1 + Rounding);
    if (mode == TimeBaseMode::Roll) {
        const double samples = period / TickSeconds;
        p.ceiling = 1.0 / (std::max(1.0, std::floor(10.0 * samples * (1 + Rounding))) * TickSeconds);
        p.onTime = 1.0 / (std::ceil(11.0 * samples * (1 - Rounding)) * TickSeconds);
    } else {
        p.ceiling = 1.0 / ((std::floor(ticks) + 1.0) * TickSeconds);
        p.onTime = record <= ShotSleepSeconds * (1 + Rounding) ? 1.0 / TickSeconds : 1.0 / ((std::floor(ticks) + 2.0) * TickSeconds);
    }
    p.physical = record > 0 ? 1.0 / record : 0;
    return p;
}

// One run of one row, load and window system.
struct Run {
    bool ok = false;
    double fps = 0, cpuPerS = 0, xPerS = 0, period = 0, record = 0;
    // CPU time per tick that drew no frame, ms; negative when no such tick came.
    double waitTickMs = -1;
    int frames = 0;
};

// All runs of one row, load and window system.
struct Row {
    int row = 0, load = 0;
    bool x11 = false;
    std::vector<Run> runs;
    QString failure;
};

std::vector<Row> &Rows()
{
    static std::vector<Row> rows;
    return rows;
}

TestSupport::PrivateXServer *XServer(QString &error)
{
    static std::unique_ptr<TestSupport::PrivateXServer> server;
    static QString startError;
    if (!server && startError.isEmpty()) {
        auto s = std::make_unique<TestSupport::PrivateXServer>();
        if (s->Start(&startError))
            server = std::move(s);
    }
    error = startError;
    return server.get();
}

// The core a variable names, or -1.
int CoreOf(const char *variable)
{
    bool named = false;
    const int core = qEnvironmentVariableIntValue(variable, &named);
    return named && core >= 0 ? core : -1;
}

void PinToCore(int core)
{
    if (core < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

void PinTo(const char *variable) { PinToCore(CoreOf(variable)); }

// What the host charges for waking up, which no program can spend less on: the CPU
// time per wake, in microseconds, of a process (on the program's core) that only
// sleeps 10 ms at a time, and with `write` also sends 8 KB at each wake to a process
// (on the X server's core) asleep in a read, as a show wakes the X server. -1 when
// it could not be measured.
double HostWakeUs(bool write)
{
    constexpr int Wakes = 150;
    int result[2], link[2];
    if (::pipe(result) != 0)
        return -1;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, link) != 0) {
        ::close(result[0]);
        ::close(result[1]);
        return -1;
    }
    // Read before the forks: a child only makes system calls.
    const int programCore = CoreOf("KORVANE_FRAME_RATE_CORE"), xCore = CoreOf("KORVANE_FRAME_RATE_X_CORE");
    const pid_t reader = write ? ::fork() : 0;
    if (reader < 0) {
        // Without a reader the writes would fill the socket and never return.
        for (int fd : {result[0], result[1], link[0], link[1]})
            ::close(fd);
        return -1;
    }
    if (reader == 0 && write) {
        PinToCore(xCore);
        ::close(result[0]);
        ::close(result[1]);
        ::close(link[0]);
        static char sink[65536];
        while (::read(link[1], sink, sizeof sink) > 0) {
        }
        ::_exit(0);
    }
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        PinToCore(programCore);
        ::close(link[1]);
        static char block[8192];
        pollfd none{-1, 0, 0};
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        for (int i = 0; i < Wakes; ++i) {
            ::poll(&none, 1, 10);
            if (write && ::write(link[0], block, sizeof block) < 0)
                break;
        }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        const double us = (double(b.tv_sec - a.tv_sec) * 1e9 + double(b.tv_nsec - a.tv_nsec)) / 1e3 / Wakes;
        (void)!::write(result[1], &us, sizeof us);
        ::_exit(0);
    }
    ::close(result[1]);
    double us = -1;
    if (sleeper < 0 || ::read(result[0], &us, sizeof us) != sizeof us)
        us = -1;
    ::close(result[0]);
    ::close(link[0]);
    ::close(link[1]);
    if (sleeper > 0)
        ::waitpid(sleeper, nullptr, 0);
    if (reader > 0)
        ::waitpid(reader, nullptr, 0);
    return us;
}

struct HostWake {
    double wake = -1, wakeAndWrite = -1;
};
HostWake MeasureHostWake() { return {HostWakeUs(false), HostWakeUs(true)}; }

bool WriteSettings(const QString &config, int row, int load)
{
    QDir().mkpath(config + QStringLiteral("/KorvaneX7"));
    QFile ini(config + QStringLiteral("/KorvaneX7/KorvaneX7.ini"));
    QByteArray text = "[ScopeSettings]\nTimeBase=" + QByteArray::number(row) + "\n";
    if (load >= 2)
        text += "FullScreenTimeWindowOn=True\n";
    if (load >= 1)
        text += "[MathTabSettings]\nMathChannelEn1=1\nMathChannelEn2=1\nMath1ChannelB=1\nMath2Operator=1\n"
                "Math2ChannelB=1\nMath1FFT=True\n"
                "[Channel1Settings]\nChannelFFT=True\n";
    return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
}

// The probe's counter, in a file of the run's folder mapped here and in the program.
class SharedCounter {
public:
    bool Create(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool sized = ::ftruncate(fd, sizeof(FrameCounter)) == 0;
        void *page = sized ? ::mmap(nullptr, sizeof(FrameCounter), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        ::close(fd);
        if (page == MAP_FAILED)
            return false;
        m_counter = new (page) FrameCounter();
        return true;
    }
    ~SharedCounter()
    {
        if (m_counter)
            ::munmap(m_counter, sizeof(FrameCounter));
    }
    FrameCounter::Snapshot Read() const { return m_counter->Read(); }

private:
    FrameCounter *m_counter = nullptr;
};

// Starts the program for one row and load, with the probe counting its frames.
bool StartProgram(QProcess &p, const QTemporaryDir &dir, const QString &config, const QString &counter,
                  const QByteArray &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    }
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // The trigger channel's input must cross the trigger level at every row: the
    // simulator's own 50 kHz is a whole multiple of the sample rates of 10, 20 and
    // 40 ms/div and reads the same at every sample there, so no trigger would come
    // and auto mode's trigger tries would set the pace instead of the tick.
    env.insert(QStringLiteral("KORVANEX7_SIM"), QStringLiteral("modules=4;signal1=sine,51234,0.2,0"));
    env.remove(QStringLiteral("KORVANEX7_SIM_TRACE"));
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KORVANE_FRAME_COST_PROBE) +
                                                 (preload.isEmpty() ? QString() : QLatin1Char(':') + preload));
    env.insert(QStringLiteral("KORVANE_FRAME_COST_FILE"), counter);
    env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), dir.filePath(QStringLiteral("automation.txt")));
    env.remove(QStringLiteral("KORVANEX7_SCRIPT"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setChildProcessModifier([] {
        // A run stopped with Ctrl+C must not leave the program running on its own.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        PinTo("KORVANE_FRAME_RATE_CORE");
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

// Long naps: a waker on the program's core would be measured with it.
void NapUntil(const QProcess &p, int64_t untilNs)
{
    for (int64_t now = MonotonicNs(); now < untilNs && p.state() == QProcess::Running; now = MonotonicNs())
        ::usleep(useconds_t(std::clamp(double(untilNs - now) / 1e3, 100.0, 20000.0)));
}

// One run; false with the reason when it could not be measured.
bool MeasureRun(int rowIndex, int load, bool x11, Run &run, QString &why)
{
    const TimeBaseRow &row = TimeBaseTable::Row(rowIndex);
    QByteArray display;
    qint64 xPid = 0;
    if (x11) {
        const TestSupport::PrivateXServer *server = XServer(why);
        if (!server)
            return false;
        display = server->Display();
        xPid = server->ProcessId();
    }
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    SharedCounter counter;
    if (!WriteSettings(config, rowIndex, load) || !counter.Create(dir.filePath(QStringLiteral("frames")))) {
        why = QStringLiteral("the run's files could not be written");
        return false;
    }
    QProcess p;
    if (!StartProgram(p, dir, config, dir.filePath(QStringLiteral("frames")), display)) {
        why = QStringLiteral("the program did not start");
        return false;
    }
    const int64_t started = MonotonicNs();
    // Start-up, and the first records of the slowest refresh row.
    const int64_t startLimit = started + int64_t(60e9);
    FrameCounter::Snapshot s = counter.Read();
    while (p.state() == QProcess::Running && MonotonicNs() < startLimit &&
           (s.frames < 2 || MonotonicNs() - s.firstFrameNs < int64_t(SettleSeconds * 1e9))) {
        ::usleep(2000);
        s = counter.Read();
    }
    if (s.frames < 2 || p.state() != QProcess::Running) {
        StopProgram(p);
        why = QStringLiteral("the program drew fewer than two frames in a minute");
        return false;
    }
    run.period = s.period;
    run.record = s.period * s.depth;
    const Pace pace = TickPace(row.mode, run.period, run.record);
    const double seconds = std::max(0.5, qEnvironmentVariable("KORVANE_FRAME_RATE_SECONDS", QStringLiteral("3")).toDouble());
    const int64_t t0 = MonotonicNs();
    int64_t end = t0 + int64_t(std::max(seconds, 4.5 / std::max(1e-3, pace.onTime)) * 1e9);
    if (row.mode == TimeBaseMode::Roll)
        end = std::min(end, s.firstFrameNs + int64_t(RollShare * run.record * 1e9));
    const FrameCounter::Snapshot s0 = counter.Read();
    const double cpu0 = CpuSeconds(p.processId()), x0 = x11 ? CpuSeconds(xPid) : 0;
    NapUntil(p, end);
    const int64_t t1 = MonotonicNs();
    const FrameCounter::Snapshot s1 = counter.Read();
    const double cpu1 = CpuSeconds(p.processId()), x1 = x11 ? CpuSeconds(xPid) : 0;
    const bool running = p.state() == QProcess::Running;
    StopProgram(p);
    run.frames = int(s1.frames - s0.frames);
    if (!running || cpu0 < 0 || cpu1 < 0 || x0 < 0 || x1 < 0) {
        why = QStringLiteral("the program or the X server ended during the run");
        return false;
    }
    if (run.frames < 2 || s1.lastFrameNs <= s0.lastFrameNs) {
        why = QStringLiteral("too few frames were drawn to measure");
        return false;
    }
    run.fps = run.frames / Seconds(s1.lastFrameNs - s0.lastFrameNs);
    run.cpuPerS = (cpu1 - cpu0) * 1000 / Seconds(t1 - t0);
    run.xPerS = (x1 - x0) * 1000 / Seconds(t1 - t0);
    if (s1.waitingTicks > s0.waitingTicks)
        run.waitTickMs = double(s1.waitingTickCpuNs - s0.waitingTickCpuNs) / 1e6 / double(s1.waitingTicks - s0.waitingTicks);
    run.ok = true;
    return true;
}

// The middle of the values (the mean of the two middle ones for an even count).
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figure {
    double median = 0, least = 0, most = 0;
};

template <typename Of>
Figure Spread(const Row &r, Of of)
{
    std::vector<double> v;
    for (const Run &run : r.runs)
        if (run.ok)
            v.push_back(of(run));
    if (v.empty())
        return {};
    return {Median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

bool Measured(const Row &r)
{
    return r.failure.isEmpty() && std::any_of(r.runs.begin(), r.runs.end(), [](const Run &run) { return run.ok; });
}

void MeasureInto(Row &r)
{
    Run run;
    QString why;
    if (!MeasureRun(r.row, r.load, r.x11, run, why)) {
        r.failure = why;
        std::fprintf(stderr, "row %d load %d %s: %s\n", r.row, r.load, r.x11 ? "X11" : "offscreen", qPrintable(why));
    }
    r.runs.push_back(run);
}

void BM_RunningFrameRate(benchmark::State &state)
{
    Row r;
    r.row = int(state.range(0));
    r.load = int(state.range(1));
    r.x11 = state.range(2) != 0;
    for (auto _ : state)
        MeasureInto(r);
    const Run &run = r.runs.back();
    if (!run.ok) {
        state.SkipWithError(qPrintable(r.failure));
    } else {
        const Pace pace = TickPace(TimeBaseTable::Row(r.row).mode, run.period, run.record);
        state.SetIterationTime(std::max(1e-6, run.frames / std::max(1e-9, run.fps)));
        state.counters["frames_per_s"] = run.fps;
        state.counters["ceiling_fps"] = pace.ceiling;
        state.counters["cpu_ms_per_frame"] = run.cpuPerS / run.fps;
        state.counters["cpu_ms_per_s"] = run.cpuPerS;
        if (r.x11)
            state.counters["x_ms_per_frame"] = run.xPerS / run.fps;
        if (run.waitTickMs >= 0)
            state.counters["wait_tick_ms"] = run.waitTickMs;
    }
    state.SetLabel(TimeBaseTable::Row(r.row).text);
    Rows().push_back(r);
}

void Arguments(benchmark::internal::Benchmark *b)
{
    for (int x11 = 1; x11 >= 0; --x11)
        for (int load = 0; load <= 2; ++load)
            for (int row = 0; row < TimeBaseTable::Rows; ++row)
                b->Args({row, load, x11});
}

} // namespace

BENCHMARK(BM_RunningFrameRate)->Apply(Arguments)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The X server, on its own core when one is named.
    if (qEnvironmentVariableIsSet("KORVANE_FRAME_RATE_X_CORE")) {
        cpu_set_t mine;
        ::sched_getaffinity(0, sizeof mine, &mine);
        PinTo("KORVANE_FRAME_RATE_X_CORE");
        QString error;
        XServer(error);
        ::sched_setaffinity(0, sizeof mine, &mine);
    }
    std::vector<double> loads{LoadAverage()};
    std::vector<HostWake> wakes{MeasureHostWake()};
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    loads.push_back(LoadAverage());
    wakes.push_back(MeasureHostWake());

    bool asked = false;
    const int askedRuns = qEnvironmentVariableIntValue("KORVANE_FRAME_RATE_RUNS", &asked);
    const int runs = asked && askedRuns > 0 ? askedRuns : 3;
    for (int pass = 2; pass <= runs; ++pass) {
        std::fprintf(stderr, "run %d of %d over the rows (1-minute load %.2f)\n", pass, runs, LoadAverage());
        for (Row &r : Rows())
            if (r.failure.isEmpty())
                MeasureInto(r);
        loads.push_back(LoadAverage());
        wakes.push_back(MeasureHostWake());
    }

    bool paceOk = true, costOk = true, waitOk = true;
    std::printf("\nload 0: %s; 1: also both math traces and two spectra; 2: also the full-screen window. "
                "Tick %g ms.\n",
                LoadText[0], TickSeconds * 1000);
    std::printf("Median of %d run(s), least and most in brackets. fps: frames per second; ceiling: the most the tick\n"
                "machine can draw; on_time: what it draws when every tick is on time; physical: one frame per record.\n"
                "cpu: the program's CPU time (all threads), x: the X server's, in ms per drawn frame and per second;\n"
                "wait_tick: ms of the program's CPU time per tick that draws no frame (rows of 30 ticks a frame or more).\n",
                runs);
    std::printf("1-minute load average of the host: %.2f at the start", loads.front());
    for (size_t i = 1; i < loads.size(); ++i)
        std::printf(", %.2f after pass %zu", loads[i], i);
    std::printf(" (%ld processors)\n", sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("The host's own cost of a wake, us of CPU time: a process that only sleeps 10 ms at a time");
    for (size_t i = 0; i < wakes.size(); ++i)
        std::printf("%s%.0f", i ? ", " : " ", wakes[i].wake);
    std::printf("; with an 8 KB write that wakes a reader on the X server's core");
    for (size_t i = 0; i < wakes.size(); ++i)
        std::printf("%s%.0f", i ? ", " : " ", wakes[i].wakeAndWrite);
    std::printf(" (at the start and after each pass)\n");
    for (int x11 = 1; x11 >= 0; --x11) {
        std::printf("\n%s\n", x11 ? "X11 (private Xvfb, 1920 x 1080 x 24)" : "offscreen");
        std::printf("%3s %4s %-9s %9s %7s %15s %8s %8s %10s %6s %22s %7s %9s %7s %9s\n", "row", "load", "timebase",
                    "record_ms", "fps", "(fps range)", "ceiling", "on_time", "physical", "%ceil", "cpu_frame (range)",
                    "cpu_s", "x_frame", "x_s", "wait_tick");
        for (const Row &r : Rows()) {
            if (r.x11 != (x11 != 0))
                continue;
            const TimeBaseRow &tb = TimeBaseTable::Row(r.row);
            if (!Measured(r)) {
                std::printf("%3d %4d %-9s  not measured: %s  FAIL\n", r.row, r.load, tb.text, qPrintable(r.failure));
                paceOk = false;
                continue;
            }
            const Run &first = *std::find_if(r.runs.begin(), r.runs.end(), [](const Run &run) { return run.ok; });
            const Pace pace = TickPace(tb.mode, first.period, first.record);
            const Figure fps = Spread(r, [](const Run &run) { return run.fps; });
            const Figure cpuFrame = Spread(r, [](const Run &run) { return run.cpuPerS / run.fps; });
            const Figure cpuS = Spread(r, [](const Run &run) { return run.cpuPerS; });
            const Figure xFrame = Spread(r, [](const Run &run) { return run.xPerS / run.fps; });
            const Figure xS = Spread(r, [](const Run &run) { return run.xPerS; });
            QString marks;
            if (fps.median < PaceShare * pace.onTime || fps.median > CeilingAllowance * pace.ceiling) {
                marks += QStringLiteral("  FAIL pace");
                paceOk = false;
            }
            if (x11 && pace.onTime >= 1 / TickSeconds) {
                if (cpuFrame.median > FrameCostGoalMs[r.load]) {
                    marks += QStringLiteral("  FAIL cost");
                    costOk = false;
                }
                if (r.load == 2 && xFrame.median > XShareGoal * cpuFrame.median) {
                    marks += QStringLiteral("  FAIL x share");
                    costOk = false;
                }
            }
            char wait[16] = "-";
            const double ticksPerFrame = 1 / (pace.onTime * TickSeconds);
            if (tb.mode != TimeBaseMode::Roll && ticksPerFrame >= WaitingRowTicks) {
                const double ms = Spread(r, [](const Run &run) { return run.waitTickMs; }).median;
                std::snprintf(wait, sizeof wait, "%.3f", ms);
                if (x11 && ms > WaitingTickGoalMs) {
                    marks += QStringLiteral("  FAIL wait");
                    waitOk = false;
                }
            }
            char fpsRange[32], cpuRange[40];
            std::snprintf(fpsRange, sizeof fpsRange, "(%.2f-%.2f)", fps.least, fps.most);
            std::snprintf(cpuRange, sizeof cpuRange, "%.3f (%.3f-%.3f)", cpuFrame.median, cpuFrame.least,
                          cpuFrame.most);
            std::printf("%3d %4d %-9s %9.3f %7.2f %15s %8.2f %8.2f %10.2f %6.1f %22s %7.2f %9s %7s %9s%s\n", r.row,
                        r.load, tb.text, first.record * 1000, fps.median, fpsRange, pace.ceiling, pace.onTime,
                        pace.physical, 100 * fps.median / pace.ceiling, cpuRange, cpuS.median,
                        x11 ? qPrintable(QString::number(xFrame.median, 'f', 3)) : "-",
                        x11 ? qPrintable(QString::number(xS.median, 'f', 2)) : "-", wait, qPrintable(marks));
        }
    }
    std::printf("\n%s: every row at %g %% or more of its on-time rate and within its ceiling\n",
                paceOk ? "PASS" : "FAIL", PaceShare * 100);
    std::printf("%s: X11, 100-frames/s rows: program CPU per frame within %g / %g / %g ms (loads 0 / 1 / 2), the X "
                "server's within half the program's at load 2\n",
                costOk ? "PASS" : "FAIL", FrameCostGoalMs[0], FrameCostGoalMs[1], FrameCostGoalMs[2]);
    std::printf("%s: X11, a tick that draws no frame within %g ms of program CPU\n", waitOk ? "PASS" : "FAIL",
                WaitingTickGoalMs);
    return paceOk && costOk && waitOk ? 0 : 1;
}
