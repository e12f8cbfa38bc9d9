#pragma once
// A broken promise found by a fuzzer: say which, then abort so that libFuzzer
// saves the input.

#include <cstdio>
#include <cstdlib>

inline void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", promise);
        std::abort();
    }
}
