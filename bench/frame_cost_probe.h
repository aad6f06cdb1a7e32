// The frame counter that frame_cost_probe keeps in a file shared with the
// frame-rate benchmark: the probe writes it from inside the program, the benchmark
// maps the same file and reads it whenever it likes.
#pragma once

#include <atomic>
#include <cstdint>

struct FrameCounter {
    // Odd while the probe changes the fields below.
    std::atomic<uint64_t> sequence{0};
    std::atomic<uint64_t> frames{0};
    // CLOCK_MONOTONIC of the first and the latest frame, 0 before the first.
    std::atomic<int64_t> firstFrameNs{0}, lastFrameNs{0};
    // The sample period of the latest frame's record, seconds per sample, and the
    // record's length in samples.
    std::atomic<double> period{0};
    std::atomic<int32_t> depth{0};
    // The ticks since the probe started that drew no frame, and the process's CPU
    // time in them, nanoseconds. A tick runs from its poll of the acquisition state to
    // the next tick's: what a frame leaves for the event loop to do (repaints of other
    // windows, the X server's replies) falls in the frame's tick.
    std::atomic<uint64_t> waitingTicks{0};
    std::atomic<int64_t> waitingTickCpuNs{0};

    struct Snapshot {
        uint64_t frames = 0;
        int64_t firstFrameNs = 0, lastFrameNs = 0;
        double period = 0;
        int32_t depth = 0;
        uint64_t waitingTicks = 0;
        int64_t waitingTickCpuNs = 0;
    };
    // A consistent copy, taken between two changes.
    Snapshot Read() const
    {
        for (;;) {
            const uint64_t before = sequence.load(std::memory_order_acquire);
            Snapshot s;
            s.frames = frames.load(std::memory_order_relaxed);
            s.firstFrameNs = firstFrameNs.load(std::memory_order_relaxed);
            s.lastFrameNs = lastFrameNs.load(std::memory_order_relaxed);
            s.period = period.load(std::memory_order_relaxed);
            s.depth = depth.load(std::memory_order_relaxed);
            s.waitingTicks = waitingTicks.load(std::memory_order_relaxed);
            s.waitingTickCpuNs = waitingTickCpuNs.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence.load(std::memory_order_relaxed) == before)
                return s;
        }
    }
};

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "the counter is shared between two processes");
