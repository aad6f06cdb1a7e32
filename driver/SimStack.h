// The simulated stack: configuration, modules, the shared sample clock and the
// captures. Internal to the driver library; the C exports wrap it.
#pragma once

#include "SimSignal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kx7sim {

constexpr int kMaxModules = 4;
constexpr int kSampleDepth = 3000;
constexpr int kBlockStride = 3072;
constexpr int kRisFactor = 20;
constexpr int kEdgeHysteresis = 2; // counts the signal must first reach on the far side of an edge's level

// What KORVANEX7_SIM describes, per module as configured (position 1..4).
struct ModuleConfig {
    bool present = false;
    std::string name;
    std::string serial;
    int port = 0;
    bool openFail = false;
    bool outside = false;
    bool stuck = false;
    SignalSpec signal;
};

struct StackConfig {
    std::array<ModuleConfig, kMaxModules + 1> modules{}; // 1-based
    int count = 0;
    bool detached = false;
    uint64_t seed = 1;
};

// Parses KORVANEX7_SIM; each unknown key or malformed value gives one line on
// standard error naming the key, and that key keeps its default.
StackConfig ParseConfig(const char *text);
SignalSpec DefaultSignal(int module);

// A setting as it changes over time: each value holds from its moment (seconds on
// the stack's clock) until the next value's. A module digitises and compares every
// sample with the settings in force at the sample's instant, so a change reaches the
// samples taken after it and none taken before. The sample at record position x of a
// capture with period p is taken at x * p; the trigger search and the buffer reads
// decide which value a sample sees by that same product, so they always agree.
template <class T>
class History {
public:
    History() { Reset(T{}); }
    void Reset(const T &value) { m_items.assign(1, Item{-kForever, value}); }
    const T &Now() const { return m_items.back().value; }

    // Makes `value` the setting from time t on; sending the setting in force changes nothing.
    bool Set(double t, const T &value)
    {
        if (value == Now())
            return false;
        if (m_items.back().from >= t)
            m_items.back().value = value;
        else
            m_items.push_back(Item{t, value});
        return true;
    }

    // The value in force at time t, by index.
    size_t IndexAt(double t) const
    {
        const auto after = std::upper_bound(m_items.begin() + 1, m_items.end(), t,
                                            [](double x, const Item &i) { return x < i.from; });
        return size_t(after - m_items.begin()) - 1;
    }
    const T &Value(size_t i) const { return m_items[i].value; }
    double From(size_t i) const { return m_items[i].from; }
    double Until(size_t i) const { return i + 1 < m_items.size() ? m_items[i + 1].from : kForever; }

    // Forgets the values that gave way before time t, and all but the newest kKept.
    void Forget(double t)
    {
        const size_t keepFrom = std::max(IndexAt(t), m_items.size() > kKept ? m_items.size() - kKept : size_t(0));
        m_items.erase(m_items.begin(), m_items.begin() + std::ptrdiff_t(keepFrom));
    }

    static constexpr double kForever = std::numeric_limits<double>::infinity();

private:
    static constexpr size_t kKept = 1024;
    struct Item {
        double from;
        T value;
    };
    std::vector<Item> m_items;
};

// The first record position whose instant is at or after time t, at period p (see History).
int64_t FirstTickAtOrAfter(double t, double period);

// What a module's trigger comparator works with.
struct Comparator {
    int type = 3;         // 0 less than, 1 greater than, 2 falling edge, 3 rising edge
    float threshPct = 0;  // percent of 126 counts
    bool operator==(const Comparator &) const = default;
};

// One capture of the stack. Modules started together share it, so every trace of
// a record comes from the same instants of the shared sample clock. What a module
// latches when its capture starts is kept here; the trigger source, its comparator
// and the front ends are read from their histories at each sample's instant.
struct Run {
    bool started = false; // false while the slaves wait for the trigger master's start
    double period = 0;    // seconds per record sample (the effective period in RIS)
    bool ris = false;
    int depth = kSampleDepth;
    int trigIdx = 0;
    int64_t delaySamples = 0;
    bool norm = false;
    int creator = 0;
    std::vector<int> members;

    int64_t k0 = 0; // first clock tick at or after the start

    // Trigger search on the trigger source's samples. The comparator's memory of the
    // previous sample (and an edge's arming) holds within one stretch of unchanged
    // settings; `stretch` names the stretch it was gathered in.
    struct Stretch {
        int source = -1;
        double master = 0, comparator = 0, frontEnd = 0; // when each setting took effect
        bool operator==(const Stretch &) const = default;
    };
    int64_t scanPos = 0;
    Stretch stretch;
    bool havePrev = false;
    bool prevRight = false;
    bool armed = false;

    bool resolved = false;  // record start known
    bool triggered = false; // resolved by a trigger (not a free run)
    int64_t kT = 0;         // trigger tick
    int64_t rs = 0;         // record start tick
    float risPos = 0;
    uint32_t shot = 0;
    bool aborted = false; // the sample clock changed under it: complete, record as it stood
};

struct Module {
    ModuleConfig cfg;
    bool open = false;
    int led = 1;
    History<FrontEnd> fe;
    History<Comparator> trig;
    float pretrig = 0.5f;
    float delaySec = 0;
    bool norm = false;
    bool stackMaster = false;
    bool trigMaster = false;
    bool detectDrive = false;
    int detectLevel = 1;
    std::shared_ptr<Run> run;
    uint64_t noiseKey = 0;
};

struct DemoState {
    double offset = 0;
    int32_t phase = 0;
};

class Stack {
public:
    void Reset(const StackConfig &cfg);
    double Now() const;

    int Enumerate(int32_t *port, int32_t *channel);
    Module *At(int iface);     // present module at an interface, or null
    Module *OpenAt(int iface); // present and open, or null

    int32_t OpenAndReset(int iface);
    void Close(int iface);
    int32_t DetectLine(int iface);
    void SetStackMaster(int iface, bool master);

    // Timebase, one clock for the stack.
    int clock = 50;
    int decimation = 1;
    bool ris = false;
    double CurrentPeriod() const;
    // Ends every capture in progress (a new clock or decimation or RIS setting).
    void AbortCaptures();

    // Settings that reach the samples taken from now on (see History).
    void SetFrontEnd(Module &m, const FrontEnd &fe);
    void SetComparator(Module &m, const Comparator &c);
    void SetTrigMaster(int iface, bool master);

    void Start(int iface);
    void End(int iface);
    int32_t State(int iface);
    int32_t Triggered(int iface);
    int32_t SamplesSinceTrigger(int iface);
    void ReadBlock(int iface, float *out, int count);
    void ReadIncremental(int iface, float *out, int count, int first);
    void ReadRis(int iface, float *out, int count, float *pos, int32_t *tag, int32_t *skip);

    bool demo = false;
    std::array<DemoState, 4> demoState{};
    uint32_t shotCounter = 0;

private:
    std::shared_ptr<Run> NewRun(int creator);
    void Launch(Run &run, int starter, double now);
    void Advance(Run &run, double now);
    void Scan(Run &run, int64_t upTo);
    void Force(Run &run, double now);
    int CurrentTrigMaster() const;
    void NoteTrigMaster();
    double OldestInUse(double now) const;
    Run *ViewRun(int iface); // the run a query about this module is answered from
    bool RunBusy(Run &run, double now);
    int64_t NowTick(const Run &run, double now) const;
    void Render(const Module &m, double first, double step, double period, int count, float *out) const;
    uint32_t NextRandom();

    StackConfig m_cfg;
    std::array<Module, kMaxModules + 1> m_modules{}; // by interface, 1-based
    std::shared_ptr<Run> m_current;
    std::chrono::steady_clock::time_point m_epoch;
    uint64_t m_rng = 0x2545F4914F6CDD1Dull;
    int m_stackMasterIface = 0;
    History<int> m_trigMaster; // the trigger master's interface, 0 for none (each capture's creator then)
};

// Demonstration records in counts (position x may be fractional).
double DemoValue(int index, double x, double offset, int32_t phase);

} // namespace kx7sim
