// Loaded into the running program by bench_running_frame_rate (LD_PRELOAD), never
// by the program itself: it splits the program's CPU time into the wakes of its
// event loop and marks the wakes that drew a frame, so that the cost of a displayed
// frame can be told apart from the ticks that only wait for a record.
//
// A wake runs from the event loop's return out of a wait of 0.5 ms or more to the
// start of the next such wait. The frame's redraw (the tick that reads the records
// and draws them, and the repaint it asks for) runs within one wake, well inside
// the 10 ms between ticks. A wake drew a frame when the driver was asked for the
// sample period of the running capture right after a record was read: the redraw
// asks for it first (the driver trace marks frames the same way).
//
// KORVANE_FRAME_COST_FILE names the file; each wake appends a line
//   <start, CLOCK_MONOTONIC ns> <CPU time of the process, ns> <frames drawn>
// Without the variable the probe only passes the calls on. The lines are written a
// buffer at a time, and the rest when the process ends: the program ends its close
// with _Exit, which runs no exit handlers, so that call is taken too.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using PollFn = int (*)(pollfd *, nfds_t, int);
using PpollFn = int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *);
using DlsymFn = void *(*)(void *, const char *);
using BlocksFn = int32_t (*)(int32_t, int32_t, float *, int32_t);
using IncrementalFn = int32_t (*)(int32_t, float *, int32_t, int32_t);
using RisFn = int32_t (*)(int32_t, float *, int32_t, float *, int32_t *, int32_t *);
using PeriodFn = float (*)(int32_t, float);

constexpr int64_t SleepNs = 500000;

int64_t Now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Probe {
    int fd = -1;
    bool on = false;
    bool readSeen = false;
    int frames = 0;
    int64_t wakeStart = 0, wakeCpu = 0;
    char buffer[8192];
    size_t used = 0;

    BlocksFn blocks = nullptr;
    IncrementalFn incremental = nullptr;
    RisFn ris = nullptr;
    PeriodFn period = nullptr;

    Probe()
    {
        const char *path = std::getenv("KORVANE_FRAME_COST_FILE");
        if (path && *path)
            fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        on = fd >= 0;
        wakeStart = Now(CLOCK_MONOTONIC);
        wakeCpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    }
    ~Probe() { Flush(); }

    void Flush()
    {
        size_t done = 0;
        while (fd >= 0 && done < used) {
            const ssize_t n = ::write(fd, buffer + done, used - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        used = 0;
    }

    // One wait of the event loop on the main thread: a wait that slept ends the wake
    // before it, and the next wake starts with it.
    template <typename Wait>
    int Around(Wait wait)
    {
        const int64_t cpu = Now(CLOCK_PROCESS_CPUTIME_ID), start = Now(CLOCK_MONOTONIC);
        const int result = wait();
        const int64_t end = Now(CLOCK_MONOTONIC);
        if (end - start >= SleepNs) {
            if (sizeof buffer - used < 64)
                Flush();
            const int n = std::snprintf(buffer + used, sizeof buffer - used, "%lld %lld %d\n",
                                        static_cast<long long>(wakeStart), static_cast<long long>(cpu - wakeCpu),
                                        frames);
            if (n > 0)
                used += size_t(n);
            wakeStart = end;
            wakeCpu = cpu;
            frames = 0;
        }
        return result;
    }
};

Probe &TheProbe()
{
    static Probe probe;
    return probe;
}

bool OnMainThread()
{
    static thread_local const bool main = ::gettid() == ::getpid();
    return main;
}

int32_t Blocks(int32_t first, int32_t last, float *buffer, int32_t mode)
{
    TheProbe().readSeen = true;
    return TheProbe().blocks(first, last, buffer, mode);
}

int32_t Incremental(int32_t ch, float *buffer, int32_t count, int32_t first)
{
    TheProbe().readSeen = true;
    return TheProbe().incremental(ch, buffer, count, first);
}

int32_t Ris(int32_t ch, float *buffer, int32_t count, float *position, int32_t *tag, int32_t *skip)
{
    TheProbe().readSeen = true;
    return TheProbe().ris(ch, buffer, count, position, tag, skip);
}

float Period(int32_t current, float periodAtStop)
{
    Probe &p = TheProbe();
    if (current == -1 && p.readSeen)
        ++p.frames;
    p.readSeen = false;
    return p.period(current, periodAtStop);
}

DlsymFn RealDlsym()
{
    static const DlsymFn real = [] {
        void *f = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (!f)
            f = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        return reinterpret_cast<DlsymFn>(f);
    }();
    return real;
}

// The driver's operation is kept for the wrapper to call, and the wrapper goes to
// the program in its place.
template <typename Fn>
void *HandOut(void *real, Fn &kept, Fn wrapper)
{
    kept = reinterpret_cast<Fn>(real);
    return reinterpret_cast<void *>(wrapper);
}

// The process ends through the C library's exit call of that name, after the
// wakes still in the buffer are written.
[[noreturn]] void FlushAndExit(const char *name, int status)
{
    TheProbe().Flush();
    reinterpret_cast<void (*)(int)>(RealDlsym()(RTLD_NEXT, name))(status);
    __builtin_unreachable();
}

} // namespace

extern "C" {

[[noreturn]] void _Exit(int status) noexcept { FlushAndExit("_Exit", status); }

[[noreturn]] void _exit(int status) noexcept { FlushAndExit("_exit", status); }

// The program finds the driver's operations by name; the four that mark a frame
// are handed out wrapped.
void *dlsym(void *handle, const char *name)
{
    void *f = RealDlsym()(handle, name);
    Probe &p = TheProbe();
    if (!f || !p.on || std::strncmp(name, "KorvaneX7Drvr_", 14) != 0)
        return f;
    const char *op = name + 14;
    if (std::strcmp(op, "GetBufferBlocksMultiChan") == 0)
        return HandOut(f, p.blocks, &Blocks);
    if (std::strcmp(op, "GetBufferIncremental") == 0)
        return HandOut(f, p.incremental, &Incremental);
    if (std::strcmp(op, "GetBufferRIS") == 0)
        return HandOut(f, p.ris, &Ris);
    if (std::strcmp(op, "GetSamplePeriod") == 0)
        return HandOut(f, p.period, &Period);
    return f;
}

int poll(pollfd *fds, nfds_t n, int timeout)
{
    static const PollFn real = reinterpret_cast<PollFn>(RealDlsym()(RTLD_NEXT, "poll"));
    if (timeout == 0 || !OnMainThread() || !TheProbe().on)
        return real(fds, n, timeout);
    return TheProbe().Around([&] { return real(fds, n, timeout); });
}

int ppoll(pollfd *fds, nfds_t n, const timespec *timeout, const sigset_t *mask)
{
    static const PpollFn real = reinterpret_cast<PpollFn>(RealDlsym()(RTLD_NEXT, "ppoll"));
    if ((timeout && timeout->tv_sec == 0 && timeout->tv_nsec == 0) || !OnMainThread() || !TheProbe().on)
        return real(fds, n, timeout, mask);
    return TheProbe().Around([&] { return real(fds, n, timeout, mask); });
}

} // extern "C"
