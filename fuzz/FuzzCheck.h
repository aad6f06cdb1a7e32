// What the harnesses share: a check that names the broken promise before the abort that
// libFuzzer reports, and an application object made once for the whole process.
#pragma once

#include <cstdio>
#include <cstdlib>

#define Check(ok)                                                                                                    \
    do {                                                                                                             \
        if (!(ok)) {                                                                                                 \
            std::fprintf(stderr, "broken promise at line %d: %s\n", __LINE__, #ok);                                \
            std::abort();                                                                                            \
        }                                                                                                            \
    } while (false)

// Never destroyed: a toolkit torn down among libFuzzer's exit handlers crashes there
// (and the settings store, still registered with it, would be used after it).
template <class App>
App *KeepApplication(const char *name)
{
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(name), nullptr};
    return new App(argc, argv);
}
