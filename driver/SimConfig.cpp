/*
 * Turns a semicolon-separated list of key=value pairs into the StackConfig of the simulated stack.
 * ParseConfig first gathers the module count and the per-module lists in locals, because the keys
 * may come in any order and the number of modules is settled only after the last one, and then
 * fills modules 1..count from them. The small helpers split and convert strictly: a value is taken
 * whole or not at all. A rejected value produces a line on standard error and parsing goes on with
 * the next pair, so one bad key never stops the others.
 */
#include "SimStack.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kx7sim {

namespace {

// Strips blanks and tabs only; a text of nothing else makes both indexes meet and gives an empty
// string.
std::string Trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

// Empty items are kept, so positions stay meaningful: "a,,b" gives three items and an empty text
// gives one empty item.
std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        out.push_back(Trim(s.substr(start, p == std::string::npos ? std::string::npos : p - start)));
        if (p == std::string::npos)
            break;
        start = p + 1;
    }
    return out;
}

// Returns true only when the whole text is one decimal number, so "3x" fails. The empty text is
// refused first because strtoll would read it as 0 with nothing left over. errno is cleared
// beforehand since strtoll sets it on overflow but does not reset it.
bool ToLong(const std::string &s, long long &v)
{
    if (s.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}

bool ToDouble(const std::string &s, double &v)
{
    if (s.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    // As in the "C" locale: the host program may have set one with a decimal comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    v = strtod_l(s.c_str(), &end, c);
    // strtod also accepts "inf" and "nan"; the finite test keeps them out of the signal
    // arithmetic.
    return errno == 0 && end && *end == 0 && std::isfinite(v);
}

// A list of interface numbers 1..4.
bool ToIndexList(const std::string &s, std::vector<int> &out)
{
    // One bad item rejects the whole list, and so does a trailing comma: "1," yields an empty
    // second item. Callers pass a temporary list, so a partly filled result is dropped.
    out.clear();
    for (const std::string &item : Split(s, ',')) {
        long long v = 0;
        if (!ToLong(item, v) || v < 1 || v > kMaxModules)
            return false;
        out.push_back(int(v));
    }
    return true;
}

void Complain(const std::string &key, const std::string &value, const char *why)
{
    std::fprintf(stderr, "KORVANEX7_SIM: %s for key \"%s\" (\"%s\"); using its default\n", why, key.c_str(),
                 value.c_str());
    std::fflush(stderr);
}

} // namespace

// Module 4 alone has a dc part: it swings from 0 V to 0.1 V, so switching it to AC coupling
// visibly shifts its trace.
SignalSpec DefaultSignal(int module)
{
    // Four plainly different inputs that fit the most sensitive range (+-0.3 V at the input).
    switch (module) {
    case 1:
        return {Kind::Sine, 50000.0, 0.2, 0.0};
    case 2:
        return {Kind::Square, 20000.0, 0.1, 0.0};
    case 3:
        return {Kind::Triangle, 5000.0, 0.25, 0.0};
    default:
        return {Kind::Sine, 1000.0, 0.05, 0.05};
    }
}

// Null counts as empty text. When a key is repeated, the later valid value wins, while a malformed
// one leaves what was set before. Module numbers are 1-based here, whereas the names, serials and
// ports lists are 0-based.
StackConfig ParseConfig(const char *text)
{
    StackConfig cfg;
    int modules = 0;
    std::vector<std::string> names, serials;
    // Always four entries, one for each possible module; the assignment below overwrites just the
    // leading ones given, so ports=9 gives 9, 4, 5, 6 and indexing by module number stays in
    // range.
    std::vector<int> ports = {3, 4, 5, 6};
    std::vector<int> openFail, outside, stuck;
    std::array<SignalSpec, kMaxModules + 1> signals{};
    for (int i = 1; i <= kMaxModules; ++i)
        signals[size_t(i)] = DefaultSignal(i);

    const std::string all = text ? text : "";
    if (Trim(all).empty())
        return cfg; // no module at all

    for (const std::string &pair : Split(all, ';')) {
        // Skips the empty pieces left by a trailing or doubled semicolon.
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        // Without an '=' eq is npos and substr takes the whole piece, so the complaint below can
        // still name the key.
        const std::string key = Trim(pair.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Trim(pair.substr(eq + 1));
        if (eq == std::string::npos) {
            Complain(key, value, "missing '=' and value");
            continue;
        }
        long long n = 0;
        if (key == "modules") {
            if (ToLong(value, n) && n >= 0 && n <= kMaxModules)
                modules = int(n);
            else
                Complain(key, value, "malformed value (a number 1..4 expected)");
        } else if (key == "names" || key == "serials") {
            std::vector<std::string> list = Split(value, ',');
            if (list.size() > size_t(kMaxModules))
                Complain(key, value, "malformed value (at most four entries expected)");
            else
                (key == "names" ? names : serials) = list;
        } else if (key == "ports") {
            std::vector<int> list;
            bool ok = true;
            for (const std::string &item : Split(value, ',')) {
                if (!ToLong(item, n) || n < 1 || n > 255)
                    ok = false;
                else
                    list.push_back(int(n));
            }
            if (!ok || list.size() > size_t(kMaxModules)) {
                Complain(key, value, "malformed value (up to four port numbers 1..255 expected)");
            } else {
                // Copied only after the entire list has passed, so a malformed list changes no
                // port. The size check above keeps i within the four entries.
                for (size_t i = 0; i < list.size(); ++i)
                    ports[i] = list[i];
            }
        } else if (key == "open_fail" || key == "outside" || key == "stuck") {
            std::vector<int> list;
            if (!ToIndexList(value, list))
                Complain(key, value, "malformed value (interface numbers 1..4 expected)");
            else
                (key == "open_fail" ? openFail : key == "outside" ? outside : stuck) = list;
        } else if (key == "detached") {
            if (ToLong(value, n) && (n == 0 || n == 1))
                cfg.detached = n == 1;
            else
                Complain(key, value, "malformed value (0 or 1 expected)");
        } else if (key == "seed") {
            if (ToLong(value, n))
                cfg.seed = uint64_t(n);
            else
                Complain(key, value, "malformed value (a whole number expected)");
        } else if (key.size() == 7 && key.compare(0, 6, "signal") == 0 && key[6] >= '1' && key[6] <= '4') {
            const int idx = key[6] - '0';
            const std::vector<std::string> f = Split(value, ',');
            SignalSpec s;
            // All four fields are required for every kind, dc and noise included. The && chain
            // below relies on this: f[1] to f[3] are read only when ok is still true.
            bool ok = f.size() == 4;
            if (ok) {
                if (f[0] == "sine")
                    s.kind = Kind::Sine;
                else if (f[0] == "square")
                    s.kind = Kind::Square;
                else if (f[0] == "triangle")
                    s.kind = Kind::Triangle;
                else if (f[0] == "noise")
                    s.kind = Kind::Noise;
                else if (f[0] == "dc")
                    s.kind = Kind::Dc;
                else
                    ok = false;
            }
            ok = ok && ToDouble(f[1], s.freq) && ToDouble(f[2], s.amp) && ToDouble(f[3], s.dc) && s.freq >= 0 &&
                 s.amp >= 0;
            if (ok)
                signals[size_t(idx)] = s;
            else
                Complain(key, value,
                         "malformed value (kind,frequency_Hz,amplitude_Vpk,dc_V with kind sine, square, "
                         "triangle, noise or dc expected)");
        } else {
            std::fprintf(stderr, "KORVANEX7_SIM: unknown key \"%s\" ignored\n", key.c_str());
            std::fflush(stderr);
        }
    }

    // A names list can raise the module count but not lower it: modules=1 with names=a,b gives two
    // modules, and modules=3 with names=a gives three, the last two called "KorvaneX7".
    cfg.count = std::max<int>(modules, int(names.size()));
    for (int i = 1; i <= cfg.count; ++i) {
        ModuleConfig &m = cfg.modules[size_t(i)];
        m.present = true;
        m.name = size_t(i) <= names.size() ? names[size_t(i - 1)] : "KorvaneX7";
        // An empty serial entry falls back to the generated one, KX7-20411 for module 1, so
        // serials=,X sets the second alone. An empty name entry, by contrast, is kept as an empty
        // name.
        if (size_t(i) <= serials.size() && !serials[size_t(i - 1)].empty())
            m.serial = serials[size_t(i - 1)];
        else
            m.serial = "KX7-" + std::to_string(20410 + i);
        m.port = ports[size_t(i - 1)];
        m.signal = signals[size_t(i)];
    }
    // These lists may name a module above count; its flag is then set, but this does not make the
    // module present.
    for (int i : openFail)
        cfg.modules[size_t(i)].openFail = true;
    for (int i : outside)
        cfg.modules[size_t(i)].outside = true;
    for (int i : stuck)
        cfg.modules[size_t(i)].stuck = true;
    return cfg;
}

} // namespace kx7sim
