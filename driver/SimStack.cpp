#include "SimStack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kx7sim {

namespace {

bool Contains(const std::vector<int> &v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

} // namespace

int64_t FirstTickAtOrAfter(double t, double period)
{
    if (!(t > -History<int>::kForever))
        return std::numeric_limits<int64_t>::min();
    if (!(t < History<int>::kForever))
        return std::numeric_limits<int64_t>::max();
    // The quotient may be off by one either way; the product decides, as it does for the samples.
    int64_t k = int64_t(std::ceil(t / period));
    while (double(k - 1) * period >= t)
        --k;
    while (double(k) * period < t)
        ++k;
    return k;
}

void Stack::Reset(const StackConfig &cfg)
{
    m_cfg = cfg;
    m_current.reset();
    m_epoch = std::chrono::steady_clock::now();
    clock = 50;
    decimation = 1;
    ris = false;
    demo = false;
    demoState = {};
    shotCounter = 0;
    m_rng = 0x2545F4914F6CDD1Dull ^ (cfg.seed * 0x9E3779B97F4A7C15ull);
    m_stackMasterIface = 0;
    m_trigMaster.Reset(0);
    for (int i = 1; i <= kMaxModules; ++i) {
        m_modules[i] = Module{};
        m_modules[i].cfg = cfg.modules[i];
        m_modules[i].noiseKey = Mix64(cfg.seed * 8 + uint64_t(i));
    }
}

double Stack::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_epoch).count();
}

int Stack::Enumerate(int32_t *port, int32_t *channel)
{
    // Enumeration finds the modules afresh, in their configured order, closed.
    for (int i = 1; i <= kMaxModules; ++i) {
        m_modules[i] = Module{};
        m_modules[i].cfg = m_cfg.modules[i];
        m_modules[i].noiseKey = Mix64(m_cfg.seed * 8 + uint64_t(i));
    }
    m_current.reset();
    m_stackMasterIface = 0;
    m_trigMaster.Reset(0);
    // A forced port and channel put the module on that port at that interface.
    if (port && channel && *port > 0 && *channel >= 1 && *channel <= kMaxModules) {
        for (int i = 1; i <= kMaxModules; ++i) {
            if (m_modules[i].cfg.present && m_modules[i].cfg.port == *port) {
                std::swap(m_modules[i], m_modules[*channel]);
                break;
            }
        }
    }
    int found = 0;
    for (int i = 1; i <= kMaxModules; ++i)
        found += m_modules[i].cfg.present ? 1 : 0;
    return found;
}

Module *Stack::At(int iface)
{
    if (iface < 1 || iface > kMaxModules || !m_modules[iface].cfg.present)
        return nullptr;
    return &m_modules[iface];
}

Module *Stack::OpenAt(int iface)
{
    Module *m = At(iface);
    return m && m->open ? m : nullptr;
}

int32_t Stack::OpenAndReset(int iface)
{
    Module *m = At(iface);
    // In demonstration mode the four channels are virtual and always open, whatever
    // becomes of a module that happens to sit at the interface.
    const int32_t virtualOpen = demo && iface >= 1 && iface <= kMaxModules ? -1 : 0;
    if (!m || m->cfg.openFail)
        return virtualOpen;
    const ModuleConfig cfg = m->cfg;
    const uint64_t key = m->noiseKey;
    *m = Module{};
    m->cfg = cfg;
    m->noiseKey = key;
    m->open = true;
    if (m_stackMasterIface == iface)
        m_stackMasterIface = 0;
    NoteTrigMaster();
    return -1;
}

void Stack::Close(int iface)
{
    Module *m = At(iface);
    if (!m)
        return;
    m->open = false;
    m->detectDrive = false;
    m->run.reset();
    m->stackMaster = false;
    m->trigMaster = false;
    if (m_stackMasterIface == iface)
        m_stackMasterIface = 0;
    NoteTrigMaster();
}

void Stack::SetStackMaster(int iface, bool master)
{
    if (master) {
        m_stackMasterIface = iface;
        for (int i = 1; i <= kMaxModules; ++i)
            m_modules[i].stackMaster = false;
    } else if (m_stackMasterIface == iface) {
        m_stackMasterIface = 0;
    }
    if (Module *m = OpenAt(iface))
        m->stackMaster = master;
}

int32_t Stack::DetectLine(int iface)
{
    if (demo)
        return iface == m_stackMasterIface ? 1 : 0;
    const Module *m = OpenAt(iface);
    if (!m)
        return 0;
    if (m->cfg.outside) // not on the stack's line: only its own pull-up or its own drive
        return m->detectDrive ? (m->detectLevel != 0 ? 1 : 0) : 1;
    if (m_cfg.detached)
        return 0;
    // One open-collector line for the stack: low when any module drives it low.
    for (int i = 1; i <= kMaxModules; ++i) {
        const Module &k = m_modules[i];
        if (k.cfg.present && k.open && !k.cfg.outside && k.detectDrive && k.detectLevel == 0)
            return 0;
    }
    return 1;
}

double Stack::CurrentPeriod() const
{
    const double p = double(decimation) / (double(clock) * 1e6);
    return ris ? p / kRisFactor : p;
}

uint32_t Stack::NextRandom()
{
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 7;
    m_rng ^= m_rng << 17;
    return uint32_t(m_rng >> 16);
}

std::shared_ptr<Run> Stack::NewRun(int creator)
{
    auto r = std::make_shared<Run>();
    r->creator = creator;
    return r;
}

int64_t Stack::NowTick(const Run &run, double now) const { return int64_t(std::floor(now / run.period)); }

void Stack::Launch(Run &run, int starter, double now)
{
    const Module &m = m_modules[starter];
    run.started = true;
    run.period = CurrentPeriod();
    run.ris = ris;
    run.depth = kSampleDepth;
    const double pre = std::clamp(double(m.pretrig), 0.0, 1.0);
    run.trigIdx = int(std::nearbyint(pre * (run.depth - 1)));
    run.delaySamples = m.delaySec > 0 ? int64_t(std::llround(double(m.delaySec) / run.period)) : 0;
    run.norm = m.norm;
    run.k0 = int64_t(std::ceil(now / run.period));
    run.scanPos = run.k0 + run.trigIdx - 1;
    run.stretch = Run::Stretch{};
    run.havePrev = run.prevRight = run.armed = false;
    if (!run.norm) {
        run.resolved = true;
        run.triggered = false;
        run.rs = run.k0;
        run.shot = ++shotCounter;
    }
}

int Stack::CurrentTrigMaster() const
{
    for (int i = 1; i <= kMaxModules; ++i)
        if (m_modules[i].cfg.present && m_modules[i].open && m_modules[i].trigMaster)
            return i;
    return 0;
}

void Stack::NoteTrigMaster()
{
    const double now = Now();
    if (m_trigMaster.Set(now, CurrentTrigMaster()))
        m_trigMaster.Forget(OldestInUse(now));
}

void Stack::SetTrigMaster(int iface, bool master)
{
    Module *m = OpenAt(iface);
    if (!m)
        return;
    if (master)
        for (int i = 1; i <= kMaxModules; ++i)
            m_modules[i].trigMaster = false;
    m->trigMaster = master;
    NoteTrigMaster();
}

void Stack::SetFrontEnd(Module &m, const FrontEnd &fe)
{
    const double now = Now();
    if (m.fe.Set(now, fe))
        m.fe.Forget(OldestInUse(now));
}

void Stack::SetComparator(Module &m, const Comparator &c)
{
    const double now = Now();
    if (m.trig.Set(now, c))
        m.trig.Forget(OldestInUse(now));
}

// The earliest instant a capture may still read or search: the settings in force
// since then must be kept.
double Stack::OldestInUse(double now) const
{
    // A capture started from now on may read a record's time back (the newest record a
    // waiting capture holds when it is ended).
    double oldest = now - double(kSampleDepth + 1) * CurrentPeriod();
    auto consider = [&](const std::shared_ptr<Run> &r) {
        if (!r || !r->started || r->period <= 0)
            return;
        // A capture still waiting reads its newest samples and searches on from scanPos.
        const int64_t first = r->resolved ? r->rs : std::min(r->scanPos, NowTick(*r, now) - r->depth);
        oldest = std::min(oldest, double(first - 1) * r->period);
    };
    consider(m_current);
    for (int i = 1; i <= kMaxModules; ++i)
        consider(m_modules[i].run);
    return oldest;
}

void Stack::Scan(Run &run, int64_t upTo)
{
    const int64_t kmin = run.k0 + run.trigIdx;
    int64_t k = run.scanPos;
    int budget = 1 << 16; // bounds one call (well under a millisecond); a search that falls behind continues at the next
    while (k <= upTo && budget > 0) {
        // The stretch of samples from k on that the same source, comparator and front end see.
        const double t = double(k) * run.period;
        const size_t mi = m_trigMaster.IndexAt(t);
        int src = m_trigMaster.Value(mi);
        if (src < 1 || src > kMaxModules || !m_modules[src].cfg.present || !m_modules[src].open)
            src = run.creator;
        if (src < 1 || src > kMaxModules || !m_modules[src].cfg.present || !m_modules[src].open)
            break;
        const Module &sm = m_modules[src];
        const size_t ci = sm.trig.IndexAt(t), fi = sm.fe.IndexAt(t);
        const double until = std::min({m_trigMaster.Until(mi), sm.trig.Until(ci), sm.fe.Until(fi)});
        const int64_t last = std::min(upTo, FirstTickAtOrAfter(until, run.period) - 1);
        // New settings start the comparator afresh: a trigger is a crossing of the signal
        // through the level under one setting, never a jump of the setting itself.
        const Run::Stretch stretch{src, m_trigMaster.From(mi), sm.trig.From(ci), sm.fe.From(fi)};
        if (!(stretch == run.stretch)) {
            run.stretch = stretch;
            run.havePrev = run.armed = false;
        }

        const Channel ch = MakeChannel(sm.cfg.signal, sm.fe.Value(fi), sm.noiseKey);
        const Comparator &cmp = sm.trig.Value(ci);
        const double level = double(cmp.threshPct) * 126.0 / 100.0;
        const bool up = cmp.type == 1 || cmp.type == 3;
        const bool edge = cmp.type >= 2;
        const double far = edge ? (up ? level - kEdgeHysteresis : level + kEdgeHysteresis) : level;
        int lo = 0, hi = 0;
        CountRange(ch, lo, hi);
        const bool possible = up ? (hi > level && lo <= far) : (lo < level && hi >= far);
        if (!possible) {
            // A level the signal never crosses never triggers; the search looks again
            // once a setting changes.
            run.havePrev = run.armed = false;
            k = last + 1;
            continue;
        }
        const double slopePerTick = MaxSlope(ch) * run.period;
        while (k <= last && budget-- > 0) {
            const double y = AnalogCounts(ch, double(k) * run.period);
            const int q = Quantise(y);
            const bool right = up ? q > level : q < level;
            bool fire = false;
            if (edge) {
                if (right && run.armed && k >= kmin)
                    fire = true;
                else if (right)
                    run.armed = false; // crossed during the pretrigger part: wait for the next edge
                else if (up ? q <= far : q >= far)
                    run.armed = true;
            } else {
                fire = right && run.havePrev && !run.prevRight && k >= kmin;
            }
            if (fire) {
                run.resolved = true;
                run.triggered = true;
                run.kT = k;
                run.rs = k - run.trigIdx + run.delaySamples;
                run.risPos = float(NextRandom() % 20000u) / 1000.0f;
                run.shot = ++shotCounter;
                run.scanPos = k + 1;
                return;
            }
            run.prevRight = right;
            run.havePrev = true;
            // Skip samples that cannot change which side of any threshold the signal is on,
            // within this stretch and up to now: a later setting may see them otherwise.
            int64_t step = 1;
            if (ch.kind == Kind::Square && ch.freq > 0) {
                const double tk = double(k) * run.period;
                const double nextEdge = (std::floor(2.0 * ch.freq * tk) + 1.0) / (2.0 * ch.freq);
                const double kEdge = std::ceil(nextEdge / run.period) - 2.0;
                if (kEdge > double(k + 1))
                    step = int64_t(std::min(kEdge - double(k), 1e15));
            } else if (ch.kind == Kind::Dc) {
                step = last - k + 1;
            } else if (slopePerTick > 0) {
                const double d = std::min(std::fabs(y - level), std::fabs(y - far)) - 1.0;
                if (d > slopePerTick)
                    step = int64_t(std::min(d / slopePerTick, 1e15));
            }
            k += std::min(step, last + 1 - k);
        }
    }
    run.scanPos = k;
}

void Stack::Advance(Run &run, double now)
{
    if (!run.started || run.resolved)
        return;
    Scan(run, NowTick(run, now));
}

void Stack::Force(Run &run, double now)
{
    if (!run.started)
        Launch(run, run.creator, now);
    Advance(run, now);
    if (run.resolved)
        return;
    // The capture ends at once with the newest record the converter holds, so the
    // caller can start the next capture at its next look instead of waiting a whole
    // record's time (120 s on the slowest row) for a record it is not going to read.
    const int64_t kNow = NowTick(run, now);
    run.resolved = true;
    run.triggered = false;
    run.rs = kNow - run.depth;
    run.shot = ++shotCounter;
}

void Stack::AbortCaptures()
{
    // A capture cannot go on at a sample clock other than the one it began with.
    const double now = Now();
    auto abort = [&](Run &r) {
        if (r.aborted)
            return;
        if (r.started && !r.resolved) {
            r.resolved = true;
            r.triggered = false;
            r.rs = NowTick(r, now) - r.depth;
            r.shot = ++shotCounter;
        }
        r.aborted = true;
    };
    if (m_current)
        abort(*m_current);
    for (int i = 1; i <= kMaxModules; ++i)
        if (m_modules[i].run)
            abort(*m_modules[i].run);
    m_current.reset();
}

Run *Stack::ViewRun(int iface)
{
    Module *m = OpenAt(iface);
    if (!m)
        return nullptr;
    if (m->stackMaster && m_current)
        return m_current.get();
    return m->run.get();
}

bool Stack::RunBusy(Run &run, double now)
{
    if (run.aborted)
        return false;
    if (!run.started)
        return true;
    Advance(run, now);
    if (!run.resolved)
        return true;
    return NowTick(run, now) < run.rs + run.depth;
}

void Stack::Start(int iface)
{
    Module *m = OpenAt(iface);
    if (!m)
        return;
    const double now = Now();
    const int tm = CurrentTrigMaster();
    // A module joins the capture its stack partners have just begun: one waiting for the
    // trigger master's start, or one under way that it is not part of yet.
    const bool joins = m_current && !Contains(m_current->members, iface) &&
                       (!m_current->started || RunBusy(*m_current, now));
    if (!joins)
        m_current = NewRun(iface);
    m_current->members.push_back(iface);
    m->run = m_current;
    // Slaves wait for the trigger master's start; without a trigger master every start launches.
    if (tm == 0 || tm == iface)
        Launch(*m_current, iface, now);
}

void Stack::End(int iface)
{
    Module *m = OpenAt(iface);
    if (!m || !m->run)
        return;
    Force(*m->run, Now());
}

int32_t Stack::State(int iface)
{
    if (demo)
        return 0;
    Module *m = OpenAt(iface);
    if (!m)
        return 0;
    Run *r = ViewRun(iface);
    if (!r)
        return 0;
    bool stuck = false;
    for (int i : r->members)
        if ((i == iface || m->stackMaster) && m_modules[i].open && m_modules[i].cfg.stuck)
            stuck = true;
    const double now = Now();
    if (!RunBusy(*r, now))
        return stuck ? 1 : 0;
    // 1 while waiting for the pretrigger part or the trigger, 2 while taking the rest
    if (!r->resolved)
        return 1;
    return NowTick(*r, now) >= r->rs + r->trigIdx ? 2 : 1;
}

int32_t Stack::Triggered(int iface)
{
    if (demo)
        return -1;
    Run *r = ViewRun(iface);
    if (!r || !r->started)
        return 0;
    const double now = Now();
    Advance(*r, now);
    if (!r->resolved)
        return 0;
    const int64_t tick = NowTick(*r, now);
    if (r->triggered)
        return tick >= r->kT ? -1 : 0;
    return tick >= r->rs + r->trigIdx ? -1 : 0;
}

int32_t Stack::SamplesSinceTrigger(int iface)
{
    if (demo)
        return kSampleDepth;
    Run *r = ViewRun(iface);
    if (!r || !r->started)
        return 0;
    const double now = Now();
    Advance(*r, now);
    if (!r->resolved)
        return 0;
    const int64_t n = NowTick(*r, now) - r->rs + 1;
    return int32_t(std::clamp<int64_t>(n, 0, r->depth));
}

// Wider vectors where the processor has them; the arithmetic (no fused multiply-adds)
// gives the same results either way.
template <Kind K>
__attribute__((target_clones("avx2", "default"))) static void RenderKind(const Channel &ch, double first, double step, double period, int from, int to, float *out)
{
    Channel c = ch;
    c.kind = K;
    for (int j = from; j < to; ++j)
        out[j] = float(QuantiseD(AnalogCounts(c, (first + double(j) * step) * period)));
}

static void RenderSpan(const Channel &ch, double first, double step, double period, int from, int to, float *out)
{
    // One loop per wave kind, so the per-sample work carries no dispatch.
    switch (ch.kind) {
    case Kind::Sine:
        RenderKind<Kind::Sine>(ch, first, step, period, from, to, out);
        break;
    case Kind::Square:
        RenderKind<Kind::Square>(ch, first, step, period, from, to, out);
        break;
    case Kind::Triangle:
        RenderKind<Kind::Triangle>(ch, first, step, period, from, to, out);
        break;
    case Kind::Noise:
        RenderKind<Kind::Noise>(ch, first, step, period, from, to, out);
        break;
    case Kind::Dc:
        RenderKind<Kind::Dc>(ch, first, step, period, from, to, out);
        break;
    }
}

void Stack::Render(const Module &m, double first, double step, double period, int count, float *out) const
{
    // Samples at positions first + j x step, each digitised with the front end in force at its instant.
    int j = 0;
    while (j < count) {
        const size_t i = m.fe.IndexAt((first + double(j) * step) * period);
        const double until = m.fe.Until(i);
        int end = count;
        if (until < History<FrontEnd>::kForever) {
            const double guess = std::ceil((until / period - first) / step);
            end = int(std::clamp(guess, double(j + 1), double(count)));
            while (end > j + 1 && (first + double(end - 1) * step) * period >= until)
                --end;
            while (end < count && (first + double(end) * step) * period < until)
                ++end;
        }
        RenderSpan(MakeChannel(m.cfg.signal, m.fe.Value(i), m.noiseKey), first, step, period, j, end, out);
        j = end;
    }
}

void Stack::ReadBlock(int iface, float *out, int count)
{
    if (demo) {
        const DemoState &d = demoState[size_t(std::clamp(iface - 1, 0, 3))];
        for (int j = 0; j < count; ++j)
            out[j] = float(DemoValue(iface - 1, j, d.offset, d.phase));
        return;
    }
    Module *m = OpenAt(iface);
    if (!m || !m->run || !m->run->started) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    Run &r = *m->run;
    const double now = Now();
    Advance(r, now);
    // Before the record is fixed the module holds the newest samples.
    const double first = r.resolved ? double(r.rs) : double(NowTick(r, now) - r.depth);
    Render(*m, first, 1.0, r.period, count, out);
}

void Stack::ReadIncremental(int iface, float *out, int count, int first)
{
    if (first < 0 || count <= 0 || first > kSampleDepth)
        return;
    const int end = int(std::min<int64_t>(int64_t(first) + count, kSampleDepth + 1));
    if (demo) {
        const DemoState &d = demoState[size_t(std::clamp(iface - 1, 0, 3))];
        for (int j = first; j < end; ++j)
            out[j] = float(DemoValue(iface - 1, j, d.offset, d.phase));
        return;
    }
    Module *m = OpenAt(iface);
    if (!m || !m->run || !m->run->started) {
        std::fill(out + first, out + end, 0.0f);
        return;
    }
    Run &r = *m->run;
    const double now = Now();
    Advance(r, now);
    const double start = r.resolved ? double(r.rs) : double(NowTick(r, now) - r.depth);
    Render(*m, start + first, 1.0, r.period, end - first, out + first);
}

void Stack::ReadRis(int iface, float *out, int count, float *pos, int32_t *tag, int32_t *skip)
{
    count = std::clamp(count, 0, kSampleDepth / kRisFactor);
    float p = 0;
    int32_t t = 0;
    int32_t s = -1;
    if (demo) {
        const DemoState &d = demoState[size_t(std::clamp(iface - 1, 0, 3))];
        p = float(NextRandom() % 20000u) / 1000.0f;
        for (int i = 0; i < count; ++i)
            out[i] = float(DemoValue(iface - 1, double(p) + kRisFactor * i, d.offset, d.phase));
        t = int32_t(++shotCounter);
        s = 0;
    } else if (Module *m = OpenAt(iface); m && m->run && m->run->started) {
        Run &r = *m->run;
        const double now = Now();
        Advance(r, now);
        const double start = r.resolved ? double(r.rs) : double(NowTick(r, now) - r.depth);
        if (r.resolved && r.triggered && r.ris) {
            // The shot's clock phase against the trigger places its samples on the grid.
            p = r.risPos;
            s = 0;
        }
        Render(*m, start + double(p), double(kRisFactor), r.period, count, out);
        t = int32_t(r.shot);
    } else {
        std::fill(out, out + count, 0.0f);
    }
    if (pos)
        *pos = p;
    if (tag)
        *tag = t;
    if (skip)
        *skip = s;
}

double DemoValue(int index, double x, double offset, int32_t phase)
{
    const double ph = double(phase);
    double v = 0;
    auto frac = [](double a) { return a - std::floor(a); };
    switch (index) {
    case 0: // sine, three cycles a record, drifting left
        v = 60.0 * Sin2Pi(frac((x + ph) / 1000.0));
        break;
    case 1: // square, four cycles a record, drifting right slowly
        v = frac((x - 0.5 * ph) / 750.0) < 0.5 ? 40.0 : -40.0;
        break;
    case 2: // triangle, two cycles a record
        v = 90.0 * (4.0 * std::fabs(frac((x + 2.0 * ph) / 1500.0 + 0.75) - 0.5) - 1.0);
        break;
    default: // amplitude-modulated sine
        v = 50.0 * Sin2Pi(frac((x - ph) / 150.0)) * (0.6 + 0.4 * Sin2Pi(frac((x + 0.25 * ph) / 3000.0)));
        break;
    }
    return double(Quantise(v + offset));
}

} // namespace kx7sim
