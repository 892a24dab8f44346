#pragma once
// LOGVANE_VECTOR_LEVELS before a kernel builds it for the baseline and for
// the AVX2 and AVX-512 levels; the loader picks the best the processor has.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LOGVANE_VECTOR_LEVELS __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define LOGVANE_VECTOR_LEVELS
#endif
