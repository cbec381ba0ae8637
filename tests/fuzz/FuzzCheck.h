#pragma once
#include <cstdio>
#include <cstdlib>

// A broken property must stop the fuzzer with the input that broke it, also
// in a build where assert() is compiled out.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
