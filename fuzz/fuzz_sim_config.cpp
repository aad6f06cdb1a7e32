// libFuzzer harness: the KORVANEX7_SIM text of the simulated stack. Whatever the
// text, the stack has 0..4 modules, exactly the first `count` present, each with a
// name, a serial and a port 1..255, and an input of finite, non-negative frequency
// and amplitude and finite offset; a key that does not read keeps its default.
// The parser names each refused key on standard error: run with -close_fd_mask=2.
#include "FuzzCheck.h"

#include "SimStack.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kx7sim;

namespace {

bool SameSignal(const SignalSpec &a, const SignalSpec &b)
{
    return a.kind == b.kind && a.freq == b.freq && a.amp == b.amp && a.dc == b.dc;
}

void CheckConfig(const StackConfig &cfg)
{
    Check(cfg.count >= 0 && cfg.count <= kMaxModules);
    Check(!cfg.modules[0].present);
    for (int i = 1; i <= kMaxModules; ++i) {
        const ModuleConfig &m = cfg.modules[size_t(i)];
        Check(m.present == (i <= cfg.count));
        const SignalSpec &s = m.signal;
        if (!m.present)
            continue;
        Check(!m.serial.empty());
        Check(m.port >= 1 && m.port <= 255);
        Check(std::isfinite(s.freq) && std::isfinite(s.amp) && std::isfinite(s.dc));
        Check(s.freq >= 0 && s.amp >= 0);
        Check(s.kind == Kind::Sine || s.kind == Kind::Square || s.kind == Kind::Triangle || s.kind == Kind::Noise ||
              s.kind == Kind::Dc);
        // Neither a list separator nor a pair separator ends up inside a name.
        for (const std::string *t : {&m.name, &m.serial})
            Check(t->find(';') == std::string::npos && t->find(',') == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const StackConfig cfg = ParseConfig(text.c_str());
    CheckConfig(cfg);
    // The same text gives the same stack.
    const StackConfig again = ParseConfig(text.c_str());
    Check(again.count == cfg.count && again.seed == cfg.seed && again.detached == cfg.detached);
    for (int i = 1; i <= kMaxModules; ++i) {
        const ModuleConfig &m = cfg.modules[size_t(i)], &n = again.modules[size_t(i)];
        Check(m.name == n.name && m.serial == n.serial && m.port == n.port && SameSignal(m.signal, n.signal));
    }
    // A text of unknown keys only leaves the defaults: the pairs given first keep
    // what they set when unknown ones follow.
    const StackConfig padded = ParseConfig((text + ";zz_unknown=1;;=").c_str());
    Check(padded.count == cfg.count);
    for (int i = 1; i <= cfg.count; ++i)
        Check(SameSignal(padded.modules[size_t(i)].signal, cfg.modules[size_t(i)].signal));
    // A stack with no module text has no module.
    if (text.find_first_not_of(" \t") == std::string::npos || text.find('\0') == 0)
        Check(cfg.count == 0);
    // A module whose signal key is absent has its default input.
    for (int i = 1; i <= cfg.count; ++i)
        if (text.find("signal" + std::to_string(i)) == std::string::npos)
            Check(SameSignal(cfg.modules[size_t(i)].signal, DefaultSignal(i)));
    return 0;
}
