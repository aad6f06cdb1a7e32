// Loaded into the running program by bench_running_frame_rate (LD_PRELOAD), never
// by the program itself: it counts the frames the program draws, without the cost
// of the driver trace, so that the benchmark can divide the program's CPU time by
// them.
//
// A frame is drawn when the driver is asked for the sample period of the running
// capture right after a record was read: the redraw asks for it first (the driver
// trace marks frames the same way). The probe wraps the driver's read and
// sample-period operations as the program looks them up with dlsym, and the
// sample-depth one for the length of a record.
//
// A tick begins where it polls the master module's acquisition state, its first
// call to the driver once its event pass is done; other polls come within the
// tick's first milliseconds. At each tick's start the probe reads the process's
// CPU time (one system call a tick) and, when no frame was drawn since the previous
// start, adds the time since then to the waiting ticks.
//
// KORVANE_FRAME_COST_FILE names a file of at least one FrameCounter (the benchmark
// makes it); the probe maps it and updates the counter in place, so a frame costs
// the program no system call. Without the variable the probe only passes the calls
// on.
#include "frame_cost_probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using DlsymFn = void *(*)(void *, const char *);
using BlocksFn = int32_t (*)(int32_t, int32_t, float *, int32_t);
using IncrementalFn = int32_t (*)(int32_t, float *, int32_t, int32_t);
using RisFn = int32_t (*)(int32_t, float *, int32_t, float *, int32_t *, int32_t *);
using PeriodFn = float (*)(int32_t, float);
using DepthFn = int32_t (*)();
using StateFn = int32_t (*)(int32_t);

// Two polls further apart than this belong to two ticks (the tick is 10 ms; a tick's
// own polls come within its shot's 1 ms sleep).
constexpr int64_t TickGapNs = 5000000;

struct Probe {
    FrameCounter *counter = nullptr;
    bool readSeen = false;

    BlocksFn blocks = nullptr;
    IncrementalFn incremental = nullptr;
    RisFn ris = nullptr;
    PeriodFn period = nullptr;
    DepthFn depth = nullptr;
    StateFn state = nullptr;

    // The current tick: when and at what CPU time it began, and the frames by then.
    int64_t tickNs = 0, tickCpuNs = -1;
    uint64_t tickFrames = 0;

    Probe()
    {
        const char *path = std::getenv("KORVANE_FRAME_COST_FILE");
        if (!path || !*path)
            return;
        const int fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        void *page = ::mmap(nullptr, sizeof(FrameCounter), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (page != MAP_FAILED)
            counter = static_cast<FrameCounter *>(page);
    }

    // The counter's fields change between two steps of its sequence number, so
    // the reader can tell a torn read.
    template <typename Change>
    void Update(Change change)
    {
        FrameCounter &c = *counter;
        c.sequence.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        change(c);
        c.sequence.fetch_add(1, std::memory_order_release);
    }
};

Probe &TheProbe()
{
    static Probe probe;
    return probe;
}

int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int32_t State(int32_t ch)
{
    Probe &p = TheProbe();
    const int64_t now = MonotonicNs();
    if (now - p.tickNs >= TickGapNs) {
        const int64_t cpu = ProcessCpuNs();
        const uint64_t frames = p.counter->frames.load(std::memory_order_relaxed);
        if (p.tickCpuNs >= 0 && frames == p.tickFrames) {
            const int64_t spent = cpu - p.tickCpuNs;
            p.Update([&](FrameCounter &c) {
                c.waitingTicks.store(c.waitingTicks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                c.waitingTickCpuNs.store(c.waitingTickCpuNs.load(std::memory_order_relaxed) + spent,
                                         std::memory_order_relaxed);
            });
        }
        p.tickNs = now;
        p.tickCpuNs = cpu;
        p.tickFrames = frames;
    }
    return p.state(ch);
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
    const float result = p.period(current, periodAtStop);
    if (current == -1 && p.readSeen) {
        const int64_t now = MonotonicNs();
        p.Update([&](FrameCounter &c) {
            c.frames.store(c.frames.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            c.lastFrameNs.store(now, std::memory_order_relaxed);
            if (c.firstFrameNs.load(std::memory_order_relaxed) == 0)
                c.firstFrameNs.store(now, std::memory_order_relaxed);
            c.period.store(double(result), std::memory_order_relaxed);
        });
    }
    p.readSeen = false;
    return result;
}

int32_t Depth()
{
    Probe &p = TheProbe();
    const int32_t result = p.depth();
    p.Update([&](FrameCounter &c) { c.depth.store(result, std::memory_order_relaxed); });
    return result;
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

} // namespace

extern "C" {

// The program finds the driver's operations by name; the six the counter needs
// are handed out wrapped.
void *dlsym(void *handle, const char *name)
{
    void *f = RealDlsym()(handle, name);
    Probe &p = TheProbe();
    if (!f || !p.counter || std::strncmp(name, "KorvaneX7Drvr_", 14) != 0)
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
    if (std::strcmp(op, "GetSampleDepth") == 0)
        return HandOut(f, p.depth, &Depth);
    if (std::strcmp(op, "GetAcquistionState") == 0)
        return HandOut(f, p.state, &State);
    return f;
}

} // extern "C"
