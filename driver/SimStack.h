// The simulated stack: configuration, modules, the shared sample clock and the
// captures. Internal to the driver library; the C exports wrap it.
#pragma once

#include "SimSignal.h"

#include <array>
#include <chrono>
#include <cstdint>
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

// One capture of the stack. Modules started together share it, so every trace of
// a record comes from the same instants of the shared sample clock.
struct Run {
    bool started = false; // false while the slaves wait for the trigger master's start
    double period = 0;    // seconds per record sample (the effective period in RIS)
    bool ris = false;
    int depth = kSampleDepth;
    int trigIdx = 0;
    int64_t delaySamples = 0;
    bool norm = false;
    int trigType = 3;
    float threshPct = 0;
    int creator = 0;
    std::vector<int> members;

    int64_t k0 = 0; // first clock tick at or after the start

    // Trigger search on the trigger master's samples.
    int64_t scanPos = 0;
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
    FrontEnd fe;
    int trigType = 3;
    float threshPct = 0;
    float pretrig = 0.5f;
    float delaySec = 0;
    bool norm = false;
    bool stackMaster = false;
    bool trigMaster = false;
    bool detectDrive = false;
    int detectLevel = 1;
    std::shared_ptr<Run> run;
    FrontEnd captureFe;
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
    int TriggerSource(const Run &run) const;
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
};

// Demonstration records in counts (position x may be fractional).
double DemoValue(int index, double x, double offset, int32_t phase);

} // namespace kx7sim
